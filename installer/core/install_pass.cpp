#include "core/install_pass.h"

#include "core/decimal.h"
#include "core/rules.h"

namespace hbt {
namespace {

bool IsUsbPort(const std::u16string& port) { return port.size() > 3 && port.compare(0, 3, u"USB") == 0; }

std::u16string PlanName(Plan plan) {
    switch (plan) {
    case Plan::kInstall:
        return u"install";
    case Plan::kAsk:
        return u"ask";
    case Plan::kRepair:
        return u"repair";
    case Plan::kRemove:
        return u"remove";
    case Plan::kNothing:
        break;
    }
    return u"nothing";
}

class Pass {
public:
    Pass(InstallSystem& system, InstallerUi& ui, const InstallRequest& request)
        : system_(system), ui_(ui), request_(request), chinese_(request.chinese), platform_(request.platform) {}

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
    InstallResult NothingToDo(const MessageText& message) {
        ui_.ShowMessage(message);
        return Done(InstallOutcome::kNothingDone);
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

    // The package's files into the driver directory and the system folder; on failure the
    // failed message has been shown and `failure` holds the result.
    bool CopyPackage(InstallResult& failure);
    InstallResult Install();
    InstallResult Remove(const std::vector<PrinterOnPort>& printers);
    InstallResult Repair(const std::vector<PrinterOnPort>& printers);

    InstallSystem& system_;
    InstallerUi& ui_;
    const InstallRequest& request_;
    bool chinese_;
    int platform_;
    std::u16string root_;
    InstallResult result_;
};

InstallResult Pass::Run() {
    // The package root; a package that is not as the program's list gives it changes nothing,
    // whatever the run was asked to do (config.ini names the driver that even /remove acts on).
    root_ = system_.PackageRoot();
    if (const std::optional<PackageVerdict> verdict = system_.CheckPackage(platform_)) {
        if (!verdict->ok()) {
            system_.Note(u"package", u"refused: " + verdict->file);
            ui_.ShowMessage(PackageRefusedMessage(chinese_, *verdict));
            result_.result = 0;
            result_.outcome = InstallOutcome::kFailed;
            return result_;
        }
        system_.Note(u"package", common::Decimal(static_cast<long long>(verdict->filesChecked)) + u" files as listed");
    }

    // The driver name.
    const std::u16string config = root_ + u"\\data\\config.ini";
    result_.driverName = PathFits(config) ? system_.ReadDriverName(config) : u"0";

    // The printers of the driver decide what the run does. Only a printer that AddPrinterW
    // made counts: a driver or monitor left by an earlier run that failed is nothing installed.
    const std::optional<std::vector<PrinterOnPort>> printers = system_.DriverPrinters(result_.driverName);
    if (!printers) return Fail(kEnumPrintersFailure);
    const Plan plan = PlanFor(request_.action, *printers, request_.usbPort);
    system_.Note(u"plan", PlanName(plan));

    switch (plan) {
    case Plan::kNothing:
        if (!request_.usbPort && request_.action != Action::kRemove) return NothingToDo(NoPrinterMessage(chinese_));
        if (request_.action == Action::kRemove) return NothingToDo(NothingToRemoveMessage(chinese_));
        return NothingToDo(NothingToRepairMessage(chinese_));
    case Plan::kRemove:
        return Remove(*printers);
    case Plan::kRepair:
        return Repair(*printers);
    case Plan::kAsk:
        switch (ui_.AskDuplicate(static_cast<int>(printers->size()))) {
        case PromptAnswer::kExit:
            return Done(InstallOutcome::kNothingDone);
        case PromptAnswer::kDelete:
            if (!system_.DeleteDriverPrinters(result_.driverName, platform_, ui_)) return Fail(u"");
            ui_.ShowMessage(RemovedMessage(chinese_));
            return Done(InstallOutcome::kRemoved);
        case PromptAnswer::kAdd:
            break;
        }
        return Install();
    case Plan::kInstall:
        break;
    }
    return Install();
}

bool Pass::CopyPackage(InstallResult& failure) {
    // The driver directory of the platform the driver is registered for. Without it the files
    // would have nowhere to go, so its failure stops the first copy.
    const std::optional<std::u16string> driverDirectory = system_.DriverDirectory(platform_);
    if (!driverDirectory || !system_.MakeFolder(*driverDirectory)) {
        failure = Fail(kCopyDriverFileError);
        return false;
    }
    unsigned long error = 0;
    if (!CopyFolder(root_ + u"\\driver\\depends", *driverDirectory, false, error)) {
        failure = FailWith(kCopyDriverFileError, error);
        return false;
    }
    const std::u16string driverFolder = root_ + u"\\driver";
    if (!system_.CopySystemFiles(platform_, driverFolder)) {
        failure = Fail(kCopySystemFileError);
        return false;
    }
    if (!CopyFolder(driverFolder, *driverDirectory, true, error) ||
        !CopyFolder(root_ + u"\\data", *driverDirectory, false, error)) {
        failure = FailWith(kCopyConfigFileError, error);
        return false;
    }
    return true;
}

InstallResult Pass::Install() {
    const std::u16string& driverName = result_.driverName;
    InstallResult failure;
    if (!CopyPackage(failure)) return failure;

    // The port monitor; one that is already there is fine.
    if (!system_.RegisterMonitor(platform_)) {
        const unsigned long error = system_.LastError();
        if (error != kErrorMonitorAlreadyInstalled) return FailWith(kMonitorFailure, error);
        system_.Note(u"monitor", u"already installed");
    }

    // The driver.
    if (!system_.RegisterDriver(kDataFiles, kPluginFiles, platform_, driverName)) return Fail(kAddDriverFailure);

    // The printer's name: the driver name, with a copy suffix when printers hold it.
    const std::optional<std::vector<std::u16string>> names = system_.PrinterNames();
    if (!names) return Fail(kAddPrinterFailure);
    const int copyNumber = CopyNumberFromNames(*names, driverName);
    if (copyNumber < 0) return FailWith(kAddPrinterFailure, kErrorInvalidPrinterName);
    result_.printerName = driverName;
    if (copyNumber > 0) {
        const std::optional<std::u16string> suffixed = WithCopySuffix(driverName, copyNumber);
        if (!suffixed) return FailWith(kAddPrinterFailure, kErrorInvalidPrinterName);
        result_.printerName = *suffixed;
    }

    // The printer on the USB port.
    if (!system_.CreatePrinter(result_.printerName, driverName, UsbPortName(*request_.usbPort)))
        return Fail(kAddPrinterFailure);

    // The default printer. A printer of the driver stands for a finished installation (the
    // next run asks about it instead of installing), so one that cannot be made the default
    // is taken away again and the run fails, to be finished by the next one.
    if (!system_.MakeDefaultPrinter(result_.printerName)) {
        const unsigned long error = system_.LastError();
        system_.RemovePrinter(result_.printerName);
        return FailWith(kSetDefaultFailure, error);
    }

    ui_.ShowMessage(InstalledMessage(chinese_, result_.printerName));
    return Done(InstallOutcome::kInstalled);
}

InstallResult Pass::Remove(const std::vector<PrinterOnPort>& printers) {
    const std::u16string& driverName = result_.driverName;
    std::u16string leftOver, notes;
    auto leave = [&](const std::u16string& item, unsigned long error) {
        if (!leftOver.empty()) leftOver += u"\r\n";
        leftOver += NotRemovedLine(chinese_, item, error);
    };
    // The printers, then the driver; whatever refuses is named, the rest still goes.
    bool printerLeft = false;
    for (const PrinterOnPort& printer : printers) {
        if (system_.RemovePrinter(printer.name)) continue;
        leave(PrinterItem(chinese_, printer.name), system_.LastError());
        printerLeft = true;
    }
    if (!system_.RemoveDriver(driverName, platform_)) leave(DriverItem(chinese_, driverName), system_.LastError());

    // The monitor, unless a printer still uses it (one of the driver's that stayed, named above,
    // or another driver's); then the files in the system folder, which belong to it.
    if (!printerLeft) {
        const std::optional<std::vector<std::u16string>> users = system_.MonitorUsers(platform_);
        if (!users) {
            leave(MonitorItem(chinese_, kMonitorName), system_.LastError());
        } else if (!users->empty()) {
            notes = MonitorKeptLine(chinese_, kMonitorName, users->front());
        } else if (!system_.RemoveMonitor(platform_)) {
            leave(MonitorItem(chinese_, kMonitorName), system_.LastError());
        } else {
            std::u16string failedPath;
            if (!system_.RemoveSystemFiles(platform_, failedPath))
                leave(FileItem(chinese_, failedPath), system_.LastError());
        }
    }

    if (!leftOver.empty()) {
        ui_.ShowMessage(LeftOverMessage(chinese_, notes.empty() ? leftOver : leftOver + u"\r\n" + notes));
        result_.result = 0;
        result_.outcome = InstallOutcome::kLeftOver;
        return result_;
    }
    ui_.ShowMessage(RemovedMessageWith(chinese_, notes));
    return Done(InstallOutcome::kRemoved);
}

InstallResult Pass::Repair(const std::vector<PrinterOnPort>& printers) {
    const std::u16string port = UsbPortName(*request_.usbPort);
    for (const PrinterOnPort& printer : PrintersToRepoint(printers, *request_.usbPort))
        if (!system_.SetPrinterPort(printer.name, port)) return Fail(kSetPortFailure);
    InstallResult failure;
    if (!CopyPackage(failure)) return failure;
    ui_.ShowMessage(RepairedMessage(chinese_, port));
    return Done(InstallOutcome::kRepaired);
}

}  // namespace

std::vector<PrinterOnPort> PrintersToRepoint(const std::vector<PrinterOnPort>& printers, int usbPort) {
    const std::u16string port = UsbPortName(usbPort);
    std::vector<PrinterOnPort> moved;
    for (const PrinterOnPort& printer : printers)
        if (IsUsbPort(printer.port) && printer.port != port) moved.push_back(printer);
    return moved;
}

Plan PlanFor(Action action, const std::vector<PrinterOnPort>& printers, std::optional<int> usbPort) {
    if (action == Action::kRemove) return printers.empty() ? Plan::kNothing : Plan::kRemove;
    if (!usbPort) return Plan::kNothing;
    switch (action) {
    case Action::kPlain:
        return printers.empty() ? Plan::kInstall : Plan::kAsk;
    case Action::kAdd:
        return Plan::kInstall;
    case Action::kRepair:
        return PrintersToRepoint(printers, *usbPort).empty() ? Plan::kNothing : Plan::kRepair;
    case Action::kRemove:
        break;
    }
    return Plan::kNothing;
}

InstallResult RunInstallPass(InstallSystem& system, InstallerUi& ui, const InstallRequest& request) {
    return Pass(system, ui, request).Run();
}

}  // namespace hbt
