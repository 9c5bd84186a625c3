// The installation pass: read the driver name, settle the duplicate-printer question, copy
// the package, register monitor and driver, create the printer on its USB port, make it the
// default, and report the outcome. The machine is reached only through InstallSystem and
// the user only through InstallerUi, so the pass is the same for the windows, the quiet
// mode and the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/platform.h"

namespace hbt {

enum class PromptAnswer { kAdd, kDelete, kExit };

enum class InstallOutcome {
    kInstalled,    // a printer was created
    kRemoved,      // the printers of the driver and the driver were removed
    kNothingDone,  // the prompt was left with exit
    kFailed,       // a step failed and its message was shown
};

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

// The steps of the pass as the machine carries them out. Each failing step leaves its
// system error code for LastError.
class InstallSystem {
public:
    virtual ~InstallSystem() = default;
    // The process's current directory, the package's root.
    virtual std::u16string CurrentDirectory() = 0;
    // Section "Company", key "Name" of the ini file, default "0", at most kNameChars - 1
    // characters.
    virtual std::u16string ReadDriverName(const std::u16string& configFile) = 0;
    virtual int CountDriverPrinters(const std::u16string& driverName) = 0;
    virtual bool DeleteDriverPrinters(const std::u16string& driverName, int platform, InstallerUi& ui) = 0;
    virtual std::optional<std::u16string> DriverDirectory(int platform) = 0;
    virtual bool CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                                 bool platformSubFolder) = 0;
    virtual bool CopySystemFiles(int platform, const std::u16string& source) = 0;
    virtual bool RegisterMonitor(int platform) = 0;
    virtual bool RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList, int platform,
                                const std::u16string& driverName) = 0;
    // The local printers' names in enumeration order.
    virtual std::vector<std::u16string> PrinterNames() = 0;
    virtual bool CreatePrinter(const std::u16string& printerName, const std::u16string& driverName,
                               const std::u16string& portName) = 0;
    virtual void MakeDefaultPrinter(const std::u16string& printerName) = 0;
    virtual unsigned long LastError() = 0;
};

struct InstallResult {
    int result = 0;  // 1 installed, removed or left by exit; else the failed step's result
    InstallOutcome outcome = InstallOutcome::kFailed;
    std::u16string driverName;   // as read from config.ini
    std::u16string printerName;  // the driver name with its copy suffix, once known
};

InstallResult RunInstallPass(InstallSystem& system, InstallerUi& ui, bool chinese, int platform, int usbPort);

// The data files and plug-ins the driver is registered with.
constexpr char16_t kDataFiles[] = u"QDRPrinter.gpd,QDRPrinter.ini";
constexpr char16_t kPluginFiles[] = u"QDRDriverUI.dll,QDRDriverUNI.dll";

}  // namespace hbt
