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
    InstallResult Fail(std::u16string_view step, const common::Status& status) { return FailWith(step, status.error); }
    InstallResult FailWith(std::u16string_view step, unsigned long error, std::u16string_view file = {}) {
        ui_.ShowMessage(FailedMessage(chinese_, step, error, file));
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
    common::Status CopyFolder(const std::u16string& source, const std::u16string& target, bool subFolder,
                              CopyReport& report) {
        const std::u16string full = subFolder ? source + PlatformOf(platform_).subFolder : source;
        if (!PathFits(full) || !PathFits(target)) return common::Failed(u"FindFirstFileW", kErrorFilenameTooLong);
        return system_.CopyFolderFiles(platform_, source, target, subFolder, report);
    }
    // The outcome's message, and what a restart finishes.
    void ShowDone(MessageText message) {
        if (result_.restartNeeded()) message.text += u"\r\n" + RestartNeededLines(chinese_, result_.replacedAtRestart);
        ui_.ShowMessage(message);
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
    } else {
        system_.Note(u"package", u"not checked: this build has no list");
    }

    // The driver name.
    result_.driverName = PackageDriverName(system_, root_);

    // The printers of the driver decide what the run does. Only a printer that AddPrinterW
    // made counts: a driver or monitor left by an earlier run that failed is nothing installed.
    const common::Result<std::vector<PrinterOnPort>> printers = system_.DriverPrinters(result_.driverName);
    if (!printers) return Fail(kEnumPrintersFailure, printers.status());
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
            if (const common::Status deleted = system_.DeleteDriverPrinters(result_.driverName, platform_, ui_);
                !deleted)
                return Fail(u"", deleted);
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
    const common::Result<std::u16string> driverDirectory = system_.DriverDirectory(platform_);
    if (!driverDirectory) {
        failure = Fail(kCopyDriverFileError, driverDirectory.status());
        return false;
    }
    if (const common::Status made = system_.MakeFolder(*driverDirectory); !made) {
        failure = Fail(kCopyDriverFileError, made);
        return false;
    }
    CopyReport report;
    // A copy that failed names the file it could not read or write.
    const auto failed = [&](std::u16string_view step, const common::Status& copied) {
        failure = FailWith(step, copied.error, report.failedFile);
        return false;
    };
    if (const common::Status copied = CopyFolder(root_ + u"\\driver\\depends", *driverDirectory, false, report);
        !copied)
        return failed(kCopyDriverFileError, copied);
    const std::u16string driverFolder = root_ + u"\\driver";
    if (const common::Status copied = system_.CopySystemFiles(platform_, driverFolder, report); !copied)
        return failed(kCopySystemFileError, copied);
    for (const auto& [source, subFolder] : {std::pair{driverFolder, true}, std::pair{root_ + u"\\data", false}}) {
        if (const common::Status copied = CopyFolder(source, *driverDirectory, subFolder, report); !copied)
            return failed(kCopyConfigFileError, copied);
    }
    // Files held open wait beside their targets: a restart finishes the installation.
    for (const std::u16string& file : report.replacedAtRestart) system_.Note(u"replaced at the next restart", file);
    result_.replacedAtRestart = report.replacedAtRestart;
    return true;
}

InstallResult Pass::Install() {
    const std::u16string& driverName = result_.driverName;
    InstallResult failure;
    if (!CopyPackage(failure)) return failure;

    // The port monitor; one that is already there is fine.
    if (const common::Status registered = system_.RegisterMonitor(platform_); !registered) {
        if (registered.error != kErrorMonitorAlreadyInstalled) return Fail(kMonitorFailure, registered);
        system_.Note(u"monitor", u"already installed");
    }

    // The driver.
    if (const common::Status registered = system_.RegisterDriver(kDataFiles, kPluginFiles, platform_, driverName);
        !registered)
        return Fail(kAddDriverFailure, registered);

    // The printer's name: the driver name, with a copy suffix when printers hold it.
    const common::Result<std::vector<std::u16string>> names = system_.PrinterNames();
    if (!names) return Fail(kAddPrinterFailure, names.status());
    const int copyNumber = CopyNumberFromNames(*names, driverName);
    if (copyNumber < 0) return FailWith(kAddPrinterFailure, kErrorInvalidPrinterName);
    result_.printerName = driverName;
    if (copyNumber > 0) {
        const std::optional<std::u16string> suffixed = WithCopySuffix(driverName, copyNumber);
        if (!suffixed) return FailWith(kAddPrinterFailure, kErrorInvalidPrinterName);
        result_.printerName = *suffixed;
    }

    // The printer on the USB port.
    if (const common::Status created =
            system_.CreatePrinter(result_.printerName, driverName, UsbPortName(*request_.usbPort));
        !created)
        return Fail(kAddPrinterFailure, created);

    // The default printer. A printer of the driver stands for a finished installation (the
    // next run asks about it instead of installing), so one that cannot be made the default
    // is taken away again and the run fails, to be finished by the next one.
    if (const common::Status made = system_.MakeDefaultPrinter(result_.printerName); !made) {
        system_.RemovePrinter(result_.printerName);
        return Fail(kSetDefaultFailure, made);
    }

    ShowDone(InstalledMessage(chinese_, result_.printerName));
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
        const common::Status removed = system_.RemovePrinter(printer.name);
        if (removed) continue;
        leave(PrinterItem(chinese_, printer.name), removed.error);
        printerLeft = true;
    }
    if (const common::Status removed = system_.RemoveDriver(driverName, platform_); !removed)
        leave(DriverItem(chinese_, driverName), removed.error);

    // The monitor, unless a printer still uses it (one of the driver's that stayed, named above,
    // or another driver's); then the files in the system folder, which belong to it.
    if (!printerLeft) {
        const common::Result<std::vector<std::u16string>> users = system_.MonitorUsers(platform_);
        if (!users) {
            leave(MonitorItem(chinese_, kMonitorName), users.status().error);
        } else if (!users->empty()) {
            notes = MonitorKeptLine(chinese_, kMonitorName, users->front());
        } else if (const common::Status removed = system_.RemoveMonitor(platform_); !removed) {
            leave(MonitorItem(chinese_, kMonitorName), removed.error);
        } else {
            std::u16string failedPath;
            if (const common::Status deleted = system_.RemoveSystemFiles(platform_, failedPath); !deleted)
                leave(FileItem(chinese_, failedPath), deleted.error);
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
        if (const common::Status moved = system_.SetPrinterPort(printer.name, port); !moved)
            return Fail(kSetPortFailure, moved);
    InstallResult failure;
    if (!CopyPackage(failure)) return failure;
    ShowDone(RepairedMessage(chinese_, port));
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

std::u16string PackageDriverName(InstallSystem& system, const std::u16string& packageRoot) {
    const std::u16string config = packageRoot + u"\\data\\config.ini";
    return PathFits(config) ? system.ReadDriverName(config) : u"0";
}

InstallResult RunInstallPass(InstallSystem& system, InstallerUi& ui, const InstallRequest& request) {
    return Pass(system, ui, request).Run();
}

}  // namespace hbt
