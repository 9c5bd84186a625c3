#include "core/install_pass.h"

#include "core/rules.h"

namespace hbt {
namespace {

class Pass {
public:
    Pass(InstallSystem& system, InstallerUi& ui, bool chinese, int platform, int usbPort)
        : system_(system), ui_(ui), chinese_(chinese), platform_(platform), usbPort_(usbPort) {}

    InstallResult Run();

private:
    InstallResult Fail(std::u16string_view step) { return FailWith(step, system_.LastError()); }
    InstallResult FailWith(std::u16string_view step, unsigned long error) {
        ui_.ShowMessage(FailedMessage(chinese_, step, error));
        result_.result = 0;
        result_.outcome = InstallOutcome::kFailed;
        return result_;
    }
    InstallResult Done(InstallOutcome outcome) {
        result_.result = 1;
        result_.outcome = outcome;
        return result_;
    }
    // A folder copy; a folder path too long for the system fails the step as the system would.
    bool CopyFolder(const std::u16string& source, const std::u16string& target, bool subFolder, unsigned long& error) {
        const std::u16string full = subFolder ? source + PlatformOf(platform_).subFolder : source;
        if (!PathFits(full) || !PathFits(target)) {
            error = kErrorFilenameTooLong;
            return false;
        }
        if (system_.CopyFolderFiles(platform_, source, target, subFolder)) return true;
        error = system_.LastError();
        return false;
    }

    InstallSystem& system_;
    InstallerUi& ui_;
    bool chinese_;
    int platform_;
    int usbPort_;
    InstallResult result_;
};

InstallResult Pass::Run() {
    // 1. The package root and the driver name.
    const std::u16string root = system_.CurrentDirectory();
    const std::u16string config = root + u"\\data\\config.ini";
    result_.driverName = PathFits(config) ? system_.ReadDriverName(config) : u"0";
    const std::u16string& driverName = result_.driverName;

    // 2. Printers of the driver already there: ask what to do.
    const int count = system_.CountDriverPrinters(driverName);
    if (count > 0) {
        switch (ui_.AskDuplicate(count)) {
        case PromptAnswer::kExit:
            return Done(InstallOutcome::kNothingDone);
        case PromptAnswer::kDelete:
            if (!system_.DeleteDriverPrinters(driverName, platform_, ui_)) return Fail(u"");
            ui_.ShowMessage(RemovedMessage(chinese_));
            return Done(InstallOutcome::kRemoved);
        case PromptAnswer::kAdd:
            break;
        }
    }

    // 3. The driver directory of the platform the driver is registered for. Without it the
    // files would have nowhere to go, so its failure stops the first copy.
    const std::optional<std::u16string> driverDirectory = system_.DriverDirectory(platform_);
    if (!driverDirectory) return Fail(kCopyDriverFileError);

    // 4 to 7. The package's files.
    unsigned long error = 0;
    if (!CopyFolder(root + u"\\driver\\depends", *driverDirectory, false, error))
        return FailWith(kCopyDriverFileError, error);
    const std::u16string driverFolder = root + u"\\driver";
    if (!system_.CopySystemFiles(platform_, driverFolder)) return Fail(kCopySystemFileError);
    if (!CopyFolder(driverFolder, *driverDirectory, true, error)) return FailWith(kCopyConfigFileError, error);
    if (!CopyFolder(root + u"\\data", *driverDirectory, false, error)) return FailWith(kCopyConfigFileError, error);

    // 8. The port monitor; one that is already there is fine.
    if (!system_.RegisterMonitor(platform_)) {
        error = system_.LastError();
        if (error != kErrorMonitorAlreadyInstalled) return FailWith(kMonitorFailure, error);
    }

    // 9. The driver.
    if (!system_.RegisterDriver(kDataFiles, kPluginFiles, platform_, driverName)) return Fail(kAddDriverFailure);

    // 10. The printer's name: the driver name, with a copy suffix when printers hold it.
    const int copyNumber = CopyNumberFromNames(system_.PrinterNames(), driverName);
    if (copyNumber < 0) return FailWith(kAddPrinterFailure, kErrorInvalidPrinterName);
    result_.printerName = driverName;
    if (copyNumber > 0) {
        const std::optional<std::u16string> suffixed = WithCopySuffix(driverName, copyNumber);
        if (!suffixed) return FailWith(kAddPrinterFailure, kErrorInvalidPrinterName);
        result_.printerName = *suffixed;
    }

    // 11. The printer on the USB port.
    if (!system_.CreatePrinter(result_.printerName, driverName, UsbPortName(usbPort_))) return Fail(kAddPrinterFailure);

    // 12. The default printer; a refusal does not undo the installation.
    system_.MakeDefaultPrinter(result_.printerName);

    // 13.
    ui_.ShowMessage(InstalledMessage(chinese_, result_.printerName));
    return Done(InstallOutcome::kInstalled);
}

}  // namespace

InstallResult RunInstallPass(InstallSystem& system, InstallerUi& ui, bool chinese, int platform, int usbPort) {
    return Pass(system, ui, chinese, platform, usbPort).Run();
}

}  // namespace hbt
