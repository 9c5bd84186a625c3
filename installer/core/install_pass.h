// The installation pass: read the driver name, find the printers of the driver, and then do
// what the run asks: install (copy the package, register monitor and driver, create the printer
// on its USB port, make it the default), settle the duplicate-printer question, remove the
// driver completely, or point its printers at the port the printer now sits on. The machine is
// reached only through InstallSystem and the user only through InstallerUi, so the pass is the
// same for the windows, the quiet mode and the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/package_list.h"
#include "core/platform.h"
#include "core/status.h"

namespace hbt {

// What a run was asked to do: the plain run installs, or asks when printers of the driver exist;
// /add and /remove answer that question beforehand; /repair moves the printers to the port the
// printer is connected to now.
enum class Action { kPlain, kAdd, kRemove, kRepair };

enum class PromptAnswer { kAdd, kDelete, kExit };

enum class InstallOutcome {
    kInstalled,    // a printer was created
    kRemoved,      // the printers of the driver and the driver were removed (and what /remove takes)
    kRepaired,     // printers of the driver were pointed at the printer's port
    kNothingDone,  // nothing to do, no printer connected, or the prompt was left with exit
    kFailed,       // a step failed and its message was shown
    kLeftOver,     // /remove could not remove everything; what is left was named
};

// What a run would do now, on the machine as it is.
enum class Plan { kInstall, kAsk, kRepair, kRemove, kNothing };

struct PrinterOnPort {
    std::u16string name, port;
};

// What the copies of a step came to besides their status: the installed files that something
// holds open, whose replacement by the package's file waits beside them for the next restart,
// and the target a failed copy could not write.
struct CopyReport {
    std::vector<std::u16string> replacedAtRestart;
    std::u16string failedFile;
};

// The plan of a run asked for `action`, where `printers` are the printers of the driver and the
// printer is connected on USB port `usbPort` (none: not connected). Only /remove does without
// the printer.
Plan PlanFor(Action action, const std::vector<PrinterOnPort>& printers, std::optional<int> usbPort);

// The printers of the driver that /repair points at `usbPort`: those on another USB port.
std::vector<PrinterOnPort> PrintersToRepoint(const std::vector<PrinterOnPort>& printers, int usbPort);

class InstallerUi {
public:
    virtual ~InstallerUi() = default;
    // The duplicate-printer prompt, with the number of printers of the driver.
    virtual PromptAnswer AskDuplicate(int count) = 0;
    // An outcome message, owned by the installer window.
    virtual void ShowMessage(const MessageText& message) = 0;
    // A system error text in the ownerless "ERROR" box.
    virtual void ShowSystemError(const std::u16string& text) = 0;
};

// The steps of the pass as the machine carries them out. Each returns its result: success, or
// the system's error code and the call that failed.
class InstallSystem {
public:
    using Status = common::Status;
    template <typename T>
    using Result = common::Result<T>;

    virtual ~InstallSystem() = default;
    // The folder that holds the package: the one the program itself sits in.
    virtual std::u16string PackageRoot() = 0;
    // The package against the list of its files built into the program, for `platform`;
    // nothing when the program carries no list. The files stay as checked until the pass ends.
    virtual std::optional<PackageVerdict> CheckPackage(int platform) = 0;
    // Section "Company", key "Name" of the ini file, default "0", at most kNameChars - 1
    // characters.
    virtual std::u16string ReadDriverName(const std::u16string& configFile) = 0;
    // The local printers whose driver is `driverName`, with their ports.
    virtual Result<std::vector<PrinterOnPort>> DriverPrinters(const std::u16string& driverName) = 0;
    // The duplicate prompt's delete: every printer of the driver, then the driver; it stops at
    // the first refusal and shows the system's text for it.
    virtual Status DeleteDriverPrinters(const std::u16string& driverName, int platform, InstallerUi& ui) = 0;
    virtual Result<std::u16string> DriverDirectory(int platform) = 0;
    // Makes the folder when it is missing.
    virtual Status MakeFolder(const std::u16string& path) = 0;
    // The copies: every file of the folder, or the files of the system folder. A file in use
    // that differs is replaced at the next restart (named in `report`); the step goes on.
    virtual Status CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                                   bool platformSubFolder, CopyReport& report) = 0;
    virtual Status CopySystemFiles(int platform, const std::u16string& source, CopyReport& report) = 0;
    virtual Status RegisterMonitor(int platform) = 0;
    virtual Status RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList, int platform,
                                  const std::u16string& driverName) = 0;
    // The local printers' names in enumeration order.
    virtual Result<std::vector<std::u16string>> PrinterNames() = 0;
    virtual Status CreatePrinter(const std::u16string& printerName, const std::u16string& driverName,
                                 const std::u16string& portName) = 0;
    virtual Status MakeDefaultPrinter(const std::u16string& printerName) = 0;
    virtual Status RemovePrinter(const std::u16string& printerName) = 0;
    virtual Status RemoveDriver(const std::u16string& driverName, int platform) = 0;
    // The local printers whose driver names the port monitor.
    virtual Result<std::vector<std::u16string>> MonitorUsers(int platform) = 0;
    virtual Status RemoveMonitor(int platform) = 0;
    // Deletes the files the installation copied into the system folder; on a refusal, the path
    // of the file that stays in `failedPath`.
    virtual Status RemoveSystemFiles(int platform, std::u16string& failedPath) = 0;
    // Points the printer at `portName` (its other settings kept).
    virtual Status SetPrinterPort(const std::u16string& printerName, const std::u16string& portName) = 0;
    // A decision of the pass, for the log.
    virtual void Note(std::u16string_view what, std::u16string_view detail) = 0;
};

// The driver name of the package in `packageRoot`: what its data\config.ini names, or "0"
// when that file's path does not fit in MAX_PATH.
std::u16string PackageDriverName(InstallSystem& system, const std::u16string& packageRoot);

struct InstallRequest {
    Action action = Action::kPlain;
    bool chinese = true;
    int platform = kPlatformX86;
    std::optional<int> usbPort;  // the connected printer's USB port; none: not connected
};

struct InstallResult {
    int result = 0;  // 1 installed, removed, repaired or left by exit; else the failed step's result
    InstallOutcome outcome = InstallOutcome::kFailed;
    std::u16string driverName;   // as read from config.ini
    std::u16string printerName;  // the driver name with its copy suffix, once known
    // Installed files held open whose replacement waits for the next restart: the installation
    // (or repair) is complete once Windows restarts.
    std::vector<std::u16string> replacedAtRestart;
    bool restartNeeded() const { return !replacedAtRestart.empty(); }
};

InstallResult RunInstallPass(InstallSystem& system, InstallerUi& ui, const InstallRequest& request);

// The data files and plug-ins the driver is registered with, the port monitor and the files
// that go into the system folder.
constexpr char16_t kDataFiles[] = u"QDRPrinter.gpd,QDRPrinter.ini";
constexpr char16_t kPluginFiles[] = u"QDRDriverUI.dll,QDRDriverUNI.dll";
constexpr char16_t kMonitorName[] = u"QDR PJL Monitor";
constexpr char16_t kMonitorDll[] = u"QDRPJLMON.dll";
constexpr char16_t kSystemFiles[] = u"QDRPJLMON.dll";
// The configuration file that names the driver, relative to the package root.
constexpr char16_t kConfigFile[] = u"data\\config.ini";

}  // namespace hbt
