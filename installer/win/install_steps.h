// The installation's steps against the print spooler and the file system, through the table of
// system calls. Each returns its result: success, or the system error code with the call that
// failed (common/core/status.h); each system call is written to the log.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/check.h"
#include "core/install_pass.h"
#include "core/profile_text.h"
#include "core/status.h"
#include "win/package_check.h"

namespace hbt {

using common::Result;
using common::Status;

// Section "Company", key "Name" of config.ini's bytes, read as GetPrivateProfileStringW reads
// the file (core/profile_text.h); "0" when there is none. At most kNameChars - 1 characters.
std::wstring DriverNameFromConfig(std::string_view bytes);

// The same of the file `configFile`, read once by its path (a package without a checked list);
// "0" when it cannot be read.
std::wstring ReadDriverName(const std::wstring& configFile);

// The system's conversions of a profile file's bytes: its ANSI code page, and UTF-8.
ProfileDecoders SystemProfileDecoders();

struct LocalPrinter {
    std::wstring name, port, driver;
};
// The local printers (level 2), in enumeration order.
Result<std::vector<LocalPrinter>> LocalPrinters();

// The local printers whose driver is exactly `driverName`, with their ports.
Result<std::vector<PrinterOnPort>> DriverPrinters(const std::wstring& driverName);

// Deletes every local printer of `driverName`, then the driver of the platform's
// environment. A refused deletion shows the system's text for it through `ui` and stops.
Status DeleteDriverPrinters(const std::wstring& driverName, int platform, InstallerUi& ui);

// The spooler's printer-driver directory for the platform's environment.
Result<std::wstring> PrinterDriverDirectory(int platform);

// Makes `path` when it does not exist yet.
Status MakeFolder(const std::wstring& path);

// Copies every file (not sub-folder) of `source` (plus the platform's sub-folder when
// asked) into `target`, overwriting, each as CopyIntoPlace copies (win/file_copy.h): a target
// in use that differs is replaced at the next restart and named in `report`. A listing that
// fails before its end fails the step. For a package without a checked list.
Status CopyFolderFiles(int platform, const std::wstring& source, const std::wstring& target, bool platformSubFolder,
                       CopyReport& report);

// The same from the checked package: every listed file directly in `source` (relative to the
// package root, plus the platform's sub-folder when asked), read from the file the check
// holds open.
Status CopyCheckedFolder(const CheckedPackage& checked, int platform, const std::u16string& source,
                         const std::wstring& target, bool platformSubFolder, CopyReport& report);

// Copies the port monitor from the platform folder of `source` into the system folder, in the
// same way. With `checked`, `source` is relative to the package root and the monitor is read
// from the file the check holds open.
Status CopySystemFiles(int platform, const std::wstring& source, CopyReport& report,
                       const CheckedPackage* checked = nullptr);

// The installed copies of the checked package's files (in the driver directory and the system
// folder) that differ from the verified files and that the system would not let a run replace
// now: a run replaces them at the next restart.
// Reading only: a copy is opened for writing without being changed, to tell whether it is held.
std::vector<CheckFacts::HeldCopy> HeldDifferingCopies(const CheckedPackage& checked, int platform);

// Adds the port monitor for the platform's environment.
Status RegisterMonitor(int platform);

// Registers the driver (level 3, version 3, the universal printer driver with the given data
// files and plug-ins) for the platform's environment.
Status RegisterDriver(const std::wstring& dataList, const std::wstring& pluginList, int platform,
                      const std::wstring& driverName);

// Names of the local printers, in enumeration order.
Result<std::vector<std::wstring>> LocalPrinterNames();

// Adds the local printer `printerName` of `driverName` on `portName`.
Status CreatePrinter(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& portName);

Status MakeDefaultPrinter(const std::wstring& printerName);

// Deletes the local printer `printerName`.
Status DeletePrinterNamed(const std::wstring& printerName);

// Removes the driver of the platform's environment; a driver that is not there counts as
// removed.
Status RemoveDriver(const std::wstring& driverName, int platform);

// The local printers whose driver (for the platform's environment) names the port monitor.
Result<std::vector<std::wstring>> MonitorUsers(int platform);

// Whether the port monitor, or the driver for the platform's environment, is registered.
Result<bool> MonitorRegistered();
Result<bool> DriverRegistered(const std::wstring& driverName, int platform);

// Removes the port monitor; one that is not there counts as removed.
Status RemoveMonitor(int platform);

// Deletes the files CopySystemFiles put into the system folder; a file that is not there
// counts as deleted. On a refusal, `failedPath` names the file.
Status RemoveSystemFiles(int platform, std::wstring& failedPath);

// Points the printer at `portName`, keeping its other settings (SetPrinterW level 2).
Status SetPrinterPort(const std::wstring& printerName, const std::wstring& portName);

}  // namespace hbt
