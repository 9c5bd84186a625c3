// The preflight (/check): what the installer finds on the machine and what a run would do, one
// line per check, "name<TAB>ok|warn|fail<TAB>detail", and its exit code. It changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/install_pass.h"
#include "core/package_list.h"

namespace hbt {

enum class CheckStatus { kOk, kWarn, kFail };

struct CheckLine {
    std::u16string name;
    CheckStatus status = CheckStatus::kOk;
    std::u16string detail;
};

// What the Windows layer found. An empty optional is a fact that could not be read; the
// matching `...Problem` text says why.
struct CheckFacts {
    std::optional<bool> elevated;
    std::u16string elevationProblem;
    std::optional<bool> spoolerRunning;
    std::u16string spoolerProblem;
    int processorArchitecture = 0;  // SYSTEM_INFO's, of the native system
    bool wow64 = false;             // a 32-bit program on 64-bit Windows
    std::u16string packageRoot;
    std::u16string firstMissingFile;  // relative to the package root; empty: all there
    // The package against the list built into the program; none: the program carries no list.
    std::optional<PackageVerdict> packageVerdict;
    // Installed copies of the checked package's files that differ from the verified file and
    // that a run cannot replace now, because something (the spooler) holds them open: the run
    // replaces them at the next restart.
    struct HeldCopy {
        std::u16string target;  // the installed copy
        std::u16string file;    // the package's file, relative to its root
    };
    std::vector<HeldCopy> heldDifferingCopies;
    std::optional<int> usbPort;  // none: no printer connected
    std::u16string driverName;
    std::optional<std::vector<PrinterOnPort>> printers;  // of the driver
    std::vector<std::u16string> printerNames;            // every local printer's
    std::u16string printersProblem;
    std::optional<bool> monitorRegistered;
    std::optional<bool> driverRegistered;
};

struct CheckReport {
    std::vector<CheckLine> lines;
    Plan plan = Plan::kNothing;
    // 0 when the run would install, repair or remove and nothing blocks it; else 1.
    int exitCode = 1;
};

CheckReport MakeCheckReport(const CheckFacts& facts, Action action);

// "name<TAB>status<TAB>detail".
std::u16string FormatCheckLine(const CheckLine& line);

// The package's files, relative to its root, for `platform`, that `exists` does not find, in
// the order of the installer's lists; each named where it is looked for first. The files of
// the driver directory may sit in any of the folders copied there (data, driver\depends, the
// platform's folder); config.ini must be in data, the system-folder files in the platform's
// folder.
std::vector<std::u16string> MissingPackageFiles(int platform, const std::function<bool(const std::u16string&)>& exists);
// The first of them, or empty when all are there.
std::u16string FirstMissingPackageFile(int platform, const std::function<bool(const std::u16string&)>& exists);

}  // namespace hbt
