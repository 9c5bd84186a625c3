#include "core/check.h"

#include <string>

#include "core/decimal.h"
#include "core/rules.h"
#include "core/split.h"

namespace hbt {
namespace {

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

CheckLine Line(std::u16string name, CheckStatus status, std::u16string detail) {
    return {std::move(name), status, std::move(detail)};
}

std::u16string PrintersText(const std::vector<PrinterOnPort>& printers) {
    if (printers.empty()) return u"none";
    std::u16string text;
    for (const PrinterOnPort& printer : printers) {
        if (!text.empty()) text += u"; ";
        text += Quoted(printer.name) + u" on " + printer.port;
    }
    return text;
}

std::u16string PackageProblem(const PackageVerdict& verdict, const std::u16string& root) {
    switch (verdict.state) {
    case PackageFileState::kMissing:
        return u"missing " + verdict.file + u" in " + root;
    case PackageFileState::kChanged:
        return u"changed " + verdict.file + u" in " + root + u": its SHA-256 is not the listed one";
    case PackageFileState::kUnreadable:
        return u"cannot read " + verdict.file + u" in " + root + u": error " +
               common::Decimal(static_cast<int>(verdict.error));
    case PackageFileState::kUnlisted:
        return verdict.file + u" is not in the installer's list of files";
    case PackageFileState::kListDamaged:
        return u"the installer's list of files is damaged: " + verdict.file;
    case PackageFileState::kMatches:
        break;
    }
    return u"";
}

CheckLine PlatformLine(const CheckFacts& facts) {
    const InstallPlatform platform = InstallPlatformFromArchitecture(facts.processorArchitecture);
    const PlatformInfo& info = PlatformOf(platform);
    std::u16string detail;
    switch (platform) {
    case kPlatformX86:
        detail = u"x86";
        break;
    case kPlatformX64:
        detail = u"x64";
        break;
    case kPlatformIa64:
        detail = u"ia64";
        break;
    case kPlatformOther:
        detail = u"processor architecture " + common::Decimal(facts.processorArchitecture) + u", installed as x86";
        break;
    }
    detail += u" (" + std::u16string(info.environment) + u"), ";
    detail += facts.wow64 ? u"a 32-bit program under WoW64" : u"not under WoW64";
    return Line(u"platform", platform == kPlatformOther ? CheckStatus::kWarn : CheckStatus::kOk, detail);
}

CheckLine PlanLine(const CheckFacts& facts, Action action, Plan plan) {
    const std::u16string& driver = facts.driverName;
    const std::vector<PrinterOnPort> printers = facts.printers ? *facts.printers : std::vector<PrinterOnPort>{};
    switch (plan) {
    case Plan::kInstall: {
        std::u16string name = driver;
        const int copy = CopyNumberFromNames(facts.printerNames, driver);
        if (copy > 0) name = WithCopySuffix(driver, copy).value_or(driver);
        return Line(u"plan", CheckStatus::kOk,
                    u"install: printer " + Quoted(name) + u" of driver " + Quoted(driver) + u" on " +
                        UsbPortName(*facts.usbPort));
    }
    case Plan::kAsk:
        return Line(u"plan", CheckStatus::kWarn,
                    u"ask: " + common::Decimal(static_cast<long long>(printers.size())) +
                        u" printer(s) of the driver exist; a run asks whether to add another or remove them "
                        u"(/add or /remove answers it)");
    case Plan::kRepair: {
        std::u16string moved;
        for (const PrinterOnPort& printer : PrintersToRepoint(printers, *facts.usbPort))
            moved += (moved.empty() ? u"" : u", ") + Quoted(printer.name) + u" from " + printer.port;
        return Line(u"plan", CheckStatus::kOk, u"repair: " + moved + u" to " + UsbPortName(*facts.usbPort));
    }
    case Plan::kRemove:
        return Line(u"plan", CheckStatus::kOk,
                    u"remove: " + common::Decimal(static_cast<long long>(printers.size())) +
                        u" printer(s), the driver " + Quoted(driver) +
                        u", the port monitor unless another printer uses it");
    case Plan::kNothing:
        break;
    }
    std::u16string why;
    if (!facts.printers) why = u"the printers cannot be listed";
    else if (action == Action::kRemove) why = u"no printer of the driver to remove";
    else if (!facts.usbPort) why = u"no printer is connected";
    else if (action == Action::kRepair && printers.empty()) why = u"no printer of the driver to repair";
    else why = u"the printers of the driver already use " + UsbPortName(*facts.usbPort);
    return Line(u"plan", CheckStatus::kFail, u"nothing: " + why);
}

}  // namespace

CheckReport MakeCheckReport(const CheckFacts& facts, Action action) {
    CheckReport report;
    std::vector<CheckLine>& lines = report.lines;

    if (!facts.elevated) lines.push_back(Line(u"admin", CheckStatus::kWarn, u"unknown: " + facts.elevationProblem));
    else if (*facts.elevated) lines.push_back(Line(u"admin", CheckStatus::kOk, u"elevated"));
    else lines.push_back(Line(u"admin", CheckStatus::kFail, u"not elevated: run HBTInstaller as administrator"));

    if (!facts.spoolerRunning)
        lines.push_back(Line(u"spooler", CheckStatus::kWarn, u"unknown: " + facts.spoolerProblem));
    else if (*facts.spoolerRunning) lines.push_back(Line(u"spooler", CheckStatus::kOk, u"running"));
    else lines.push_back(Line(u"spooler", CheckStatus::kFail, u"not running: start the Print Spooler service"));

    lines.push_back(PlatformLine(facts));

    // Removal needs neither the package nor the printer, unless the program carries the list of
    // the package's files: then every run refuses a package that is not as listed.
    const CheckStatus needed = action == Action::kRemove ? CheckStatus::kWarn : CheckStatus::kFail;
    if (facts.packageVerdict && !facts.packageVerdict->ok())
        lines.push_back(Line(u"package", CheckStatus::kFail, PackageProblem(*facts.packageVerdict, facts.packageRoot)));
    else if (!facts.firstMissingFile.empty())
        lines.push_back(Line(u"package", needed, u"missing " + facts.firstMissingFile + u" in " + facts.packageRoot));
    else if (facts.packageVerdict)
        lines.push_back(Line(u"package", CheckStatus::kOk,
                             u"complete in " + facts.packageRoot + u", " +
                                 common::Decimal(static_cast<long long>(facts.packageVerdict->filesChecked)) +
                                 u" files as the installer's list gives them"));
    else lines.push_back(Line(u"package", CheckStatus::kOk, u"complete in " + facts.packageRoot));

    // A file in use that is not the package's is replaced at the next restart: the run
    // installs, and its exit code says that a restart finishes it.
    for (const CheckFacts::HeldCopy& held : facts.heldDifferingCopies)
        lines.push_back(Line(u"in use", CheckStatus::kWarn,
                             held.target + u" differs from the package's " + held.file +
                                 u" and is held open: a run replaces it at the next restart (exit code 3010)"));

    if (facts.usbPort) lines.push_back(Line(u"printer", CheckStatus::kOk, UsbPortName(*facts.usbPort)));
    else
        lines.push_back(Line(u"printer", action == Action::kRemove ? CheckStatus::kOk : CheckStatus::kFail,
                             u"none connected (" + std::u16string(kPrinterUsbId) + u")"));

    if (facts.printers) lines.push_back(Line(u"printers", CheckStatus::kOk, PrintersText(*facts.printers)));
    else lines.push_back(Line(u"printers", CheckStatus::kFail, u"cannot be listed: " + facts.printersProblem));

    const std::u16string monitor = Quoted(kMonitorName);
    if (!facts.monitorRegistered) lines.push_back(Line(u"monitor", CheckStatus::kWarn, monitor + u": unknown"));
    else
        lines.push_back(Line(u"monitor", CheckStatus::kOk,
                             monitor + (*facts.monitorRegistered ? u" registered" : u" not registered")));

    const std::u16string driver = Quoted(facts.driverName) + u" for " +
                                  PlatformOf(InstallPlatformFromArchitecture(facts.processorArchitecture)).environment;
    if (!facts.driverRegistered) lines.push_back(Line(u"driver", CheckStatus::kWarn, driver + u": unknown"));
    else
        lines.push_back(Line(u"driver", CheckStatus::kOk,
                             driver + (*facts.driverRegistered ? u" registered" : u" not registered")));

    report.plan = facts.printers ? PlanFor(action, *facts.printers, facts.usbPort) : Plan::kNothing;
    lines.push_back(PlanLine(facts, action, report.plan));

    bool blocked = report.plan == Plan::kAsk || report.plan == Plan::kNothing;
    for (const CheckLine& line : lines) blocked = blocked || line.status == CheckStatus::kFail;
    report.exitCode = blocked ? 1 : 0;
    return report;
}

std::u16string FormatCheckLine(const CheckLine& line) {
    const char16_t* status = line.status == CheckStatus::kOk     ? u"ok"
                             : line.status == CheckStatus::kWarn ? u"warn"
                                                                 : u"fail";
    std::u16string detail = line.detail;
    for (char16_t& c : detail)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return line.name + u"\t" + status + u"\t" + detail;
}

std::vector<std::u16string> MissingPackageFiles(int platform,
                                                const std::function<bool(const std::u16string&)>& exists) {
    const std::u16string platformFolder = u"driver" + std::u16string(PlatformOf(platform).subFolder);
    const std::u16string copiedFolders[] = {u"data", u"driver\\depends", platformFolder};
    // Where each file is looked for first, and named when it is missing.
    struct Expected {
        std::u16string folder, name;
        bool anyCopiedFolder;
    };
    std::vector<Expected> files = {{u"data", u"config.ini", false}};
    for (const std::u16string& name : common::SplitList<char16_t>(kDataFiles, u','))
        files.push_back({u"data", name, true});
    for (const char16_t* name : {u"UNIDRV.DLL", u"UNIDRVUI.DLL", u"UNIDRV.HLP", u"UNIRES.DLL"})
        files.push_back({u"driver\\depends", name, true});
    for (const std::u16string& name : common::SplitList<char16_t>(kPluginFiles, u','))
        files.push_back({platformFolder, name, true});
    for (const std::u16string& name : common::SplitList<char16_t>(kSystemFiles, u','))
        files.push_back({platformFolder, name, false});

    std::vector<std::u16string> missing;
    for (const Expected& file : files) {
        bool found = exists(file.folder + u"\\" + file.name);
        if (file.anyCopiedFolder)
            for (const std::u16string& folder : copiedFolders) found = found || exists(folder + u"\\" + file.name);
        if (!found) missing.push_back(file.folder + u"\\" + file.name);
    }
    return missing;
}

std::u16string FirstMissingPackageFile(int platform, const std::function<bool(const std::u16string&)>& exists) {
    const std::vector<std::u16string> missing = MissingPackageFiles(platform, exists);
    return missing.empty() ? u"" : missing.front();
}

}  // namespace hbt
