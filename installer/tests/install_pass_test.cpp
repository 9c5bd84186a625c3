// The installation pass over a scripted machine: which steps run in which order, what each
// failure shows, what the duplicate-printer answers do, and what /remove and /repair do.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/install_pass.h"
#include "core/rules.h"
#include "narrow.h"

namespace hbt {
namespace {

using test::Narrow;

// Records every call as one line; a step listed in `failures` (by its first word) fails with
// that error.
class ScriptedSystem : public InstallSystem {
public:
    std::u16string root = u"C:\\pkg";
    std::u16string driverName = u"P";
    std::vector<PrinterOnPort> printersOfDriver;
    std::vector<std::u16string> printerNames;
    std::vector<std::u16string> monitorUsers;
    bool hasDriverDirectory = true;
    std::optional<PackageVerdict> packageVerdict;  // none: a program without the list of files
    std::map<std::string, unsigned long> failures;
    // A copy whose call holds the first text finds the second, an installed file, held open.
    std::vector<std::pair<std::string, std::u16string>> held;
    // The file a failing copy names.
    std::u16string failedFile;
    std::vector<std::string> calls;

    std::u16string PackageRoot() override { return root; }
    std::optional<PackageVerdict> CheckPackage(int platform) override {
        if (packageVerdict) calls.push_back("check " + std::to_string(platform));
        return packageVerdict;
    }
    std::u16string ReadDriverName(const std::u16string& configFile) override {
        calls.push_back("read " + Narrow(configFile));
        return driverName;
    }
    Result<std::vector<PrinterOnPort>> DriverPrinters(const std::u16string& name) override {
        return Step("printers " + Narrow(name), printersOfDriver);
    }
    Status DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi&) override {
        return Step("delete " + Narrow(name) + " " + std::to_string(platform));
    }
    Result<std::u16string> DriverDirectory(int platform) override {
        calls.push_back("directory " + std::to_string(platform));
        if (!hasDriverDirectory) return common::Failed(u"GetPrinterDriverDirectoryW", 1801);
        return std::u16string(u"C:\\spool\\x64");
    }
    Status MakeFolder(const std::u16string& path) override { return Step("folder " + Narrow(path)); }
    Status CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target, bool sub,
                           CopyReport& report) override {
        return Copied(Step("copy " + Narrow(source) + (sub ? "+sub" : "") + " -> " + Narrow(target) + " " +
                           std::to_string(platform)),
                      report);
    }
    Status CopySystemFiles(int platform, const std::u16string& source, CopyReport& report) override {
        return Copied(Step("system " + Narrow(source) + " " + std::to_string(platform)), report);
    }
    Status RegisterMonitor(int platform) override { return Step("monitor " + std::to_string(platform)); }
    Status RegisterDriver(const std::u16string& data, const std::u16string& plugins, int platform,
                          const std::u16string& name) override {
        return Step("driver " + Narrow(data) + " " + Narrow(plugins) + " " + std::to_string(platform) + " " +
                    Narrow(name));
    }
    Result<std::vector<std::u16string>> PrinterNames() override { return Step("names", printerNames); }
    Status CreatePrinter(const std::u16string& printer, const std::u16string& driver,
                         const std::u16string& port) override {
        return Step("printer " + Narrow(printer) + " " + Narrow(driver) + " " + Narrow(port));
    }
    Status MakeDefaultPrinter(const std::u16string& printer) override { return Step("default " + Narrow(printer)); }
    Status RemovePrinter(const std::u16string& printer) override { return Step("unprinter " + Narrow(printer)); }
    Status RemoveDriver(const std::u16string& name, int platform) override {
        return Step("undriver " + Narrow(name) + " " + std::to_string(platform));
    }
    Result<std::vector<std::u16string>> MonitorUsers(int platform) override {
        return Step("users " + std::to_string(platform), monitorUsers);
    }
    Status RemoveMonitor(int platform) override { return Step("unmonitor " + std::to_string(platform)); }
    Status RemoveSystemFiles(int platform, std::u16string& failedPath) override {
        failedPath = u"C:\\windows\\system32\\QDRPJLMON.dll";
        return Step("unsystem " + std::to_string(platform));
    }
    Status SetPrinterPort(const std::u16string& printer, const std::u16string& port) override {
        return Step("port " + Narrow(printer) + " " + Narrow(port));
    }
    void Note(std::u16string_view what, std::u16string_view detail) override {
        calls.push_back("note " + Narrow(std::u16string(what)) + " " + Narrow(std::u16string(detail)));
    }

protected:
    // What the copy just recorded left in `report`.
    Status Copied(const Status& status, CopyReport& report) {
        if (!status) report.failedFile = failedFile;
        for (const auto& [when, file] : held)
            if (status && calls.back().find(when) != std::string::npos) report.replacedAtRestart.push_back(file);
        return status;
    }
    // Records `call`; fails it with the error `failures` holds for its first word.
    Status Step(const std::string& call) {
        calls.push_back(call);
        const std::string verb = call.substr(0, call.find(' '));
        const auto failure = failures.find(verb);
        if (failure == failures.end()) return common::Succeeded();
        return common::Failed(std::u16string(verb.begin(), verb.end()), failure->second);
    }
    template <typename T>
    Result<T> Step(const std::string& call, const T& value) {
        const Status status = Step(call);
        if (!status) return status;
        return value;
    }
};

class ScriptedUi : public InstallerUi {
public:
    PromptAnswer answer = PromptAnswer::kExit;
    std::vector<int> prompts;
    std::vector<MessageText> messages;

    PromptAnswer AskDuplicate(int count) override {
        prompts.push_back(count);
        return answer;
    }
    void ShowMessage(const MessageText& message) override { messages.push_back(message); }
    void ShowSystemError(const std::u16string&) override {}
};

InstallRequest Request(Action action = Action::kPlain, std::optional<int> port = 3, bool chinese = true,
                       int platform = kPlatformX64) {
    InstallRequest request;
    request.action = action;
    request.usbPort = port;
    request.chinese = chinese;
    request.platform = platform;
    return request;
}

class InstallPassTest : public ::testing::Test {
protected:
    InstallResult Run(const InstallRequest& request = Request()) { return RunInstallPass(system, ui, request); }
    ScriptedSystem system;
    ScriptedUi ui;
};

// What a developer's build, which carries no list of the package's files, notes first.
const char kNoList[] = "note package not checked: this build has no list";

// A fresh installation's steps after the package check.
const std::vector<std::string> kFreshInstall = {
    "read C:\\pkg\\data\\config.ini",
    "printers P",
    "note plan install",
    "directory 1",
    "folder C:\\spool\\x64",
    "copy C:\\pkg\\driver\\depends -> C:\\spool\\x64 1",
    "system C:\\pkg\\driver 1",
    "copy C:\\pkg\\driver+sub -> C:\\spool\\x64 1",
    "copy C:\\pkg\\data -> C:\\spool\\x64 1",
    "monitor 1",
    "driver QDRPrinter.gpd,QDRPrinter.ini QDRDriverUI.dll,QDRDriverUNI.dll 1 P",
    "names",
    "printer P P USB003",
    "default P",
};

TEST_F(InstallPassTest, FreshInstallRunsEveryStepAndNamesThePrinterAfterTheDriver) {
    const InstallResult result = Run();
    std::vector<std::string> expected = {kNoList};
    expected.insert(expected.end(), kFreshInstall.begin(), kFreshInstall.end());
    EXPECT_EQ(system.calls, expected);
    EXPECT_TRUE(ui.prompts.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机安装成功，打印机名称为: P");
    EXPECT_EQ(result.result, 1);
    EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(result.printerName, u"P");
}

TEST_F(InstallPassTest, APackageAsListedInstallsAsBefore) {
    system.packageVerdict = PackageVerdict{PackageFileState::kMatches, u"", 0, 15};
    const InstallResult result = Run();
    std::vector<std::string> expected = {"check 1", "note package 15 files as listed"};
    expected.insert(expected.end(), kFreshInstall.begin(), kFreshInstall.end());
    EXPECT_EQ(system.calls, expected);
    EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
}

TEST_F(InstallPassTest, APackageNotAsListedChangesNothingWhateverTheRunWasAskedFor) {
    for (const Action action : {Action::kPlain, Action::kAdd, Action::kRemove, Action::kRepair}) {
        ScriptedSystem machine;
        machine.printersOfDriver = {{u"P", u"USB005"}};
        machine.packageVerdict = PackageVerdict{PackageFileState::kChanged, u"data\\config.ini", 0, 0};
        ScriptedUi user;
        const InstallResult result = RunInstallPass(machine, user, Request(action));
        EXPECT_EQ(machine.calls, (std::vector<std::string>{"check 1", "note package refused: data\\config.ini"}));
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, PackageRefusedMessage(true, *machine.packageVerdict).text);
        EXPECT_EQ(result.outcome, InstallOutcome::kFailed);
        EXPECT_EQ(result.result, 0);
    }
}

TEST_F(InstallPassTest, AddGivesTheNextCopyNameThroughThePromptOrTheSwitch) {
    struct Case {
        std::vector<std::u16string> names;
        Action action;
        std::string printer;
    };
    const Case cases[] = {
        {{u"P"}, Action::kPlain, "printer P(Copy 1) P USB012"},
        {{u"P", u"P(Copy 1)"}, Action::kPlain, "printer P(Copy 2) P USB012"},
        // Never a name that is taken: with Copy 1 and Copy 2 in any order, Copy 3.
        {{u"P", u"P(Copy 1)", u"P(Copy 2)"}, Action::kAdd, "printer P(Copy 3) P USB012"},
        {{u"P(Copy 2)", u"P", u"P(Copy 1)"}, Action::kAdd, "printer P(Copy 3) P USB012"},
        {{u"P Office"}, Action::kPlain, "printer P(Copy 1) P USB012"},
    };
    for (const Case& c : cases) {
        ScriptedSystem machine;
        machine.printersOfDriver = {{u"P", u"USB012"}};
        machine.printerNames = c.names;
        ScriptedUi user;
        user.answer = PromptAnswer::kAdd;
        const InstallResult result = RunInstallPass(machine, user, Request(c.action, 12, false, kPlatformX86));
        EXPECT_EQ(user.prompts, c.action == Action::kPlain ? std::vector<int>{1} : std::vector<int>{});
        ASSERT_GE(machine.calls.size(), 2u);
        EXPECT_EQ(machine.calls[machine.calls.size() - 2], c.printer);
        EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(Narrow(user.messages[0].text),
                  "Congratulations, the printer is installed successfully, the printer name is: " +
                      c.printer.substr(8, c.printer.find(" P ") - 8));
    }
}

TEST_F(InstallPassTest, ExitAnswerChangesAndShowsNothing) {
    system.printersOfDriver = {{u"P", u"USB003"}, {u"P(Copy 1)", u"USB003"}};
    const InstallResult result = Run();
    EXPECT_EQ(ui.prompts, std::vector<int>{2});
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{kNoList, "read C:\\pkg\\data\\config.ini", "printers P", "note plan ask"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(result.result, 1);
    EXPECT_EQ(result.outcome, InstallOutcome::kNothingDone);
}

TEST_F(InstallPassTest, DeleteAnswerRemovesAndStops) {
    system.printersOfDriver = {{u"P", u"USB003"}};
    ui.answer = PromptAnswer::kDelete;
    const InstallResult removed = Run(Request(Action::kPlain, 3, true, kPlatformIa64));
    EXPECT_EQ(system.calls.back(), "delete P 2");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机删除成功");
    EXPECT_EQ(removed.outcome, InstallOutcome::kRemoved);
    EXPECT_EQ(removed.result, 1);

    ScriptedSystem failing;
    failing.printersOfDriver = {{u"P", u"USB003"}};
    failing.failures["delete"] = 5;
    ScriptedUi user;
    user.answer = PromptAnswer::kDelete;
    const InstallResult failed = RunInstallPass(failing, user, Request(Action::kPlain, 3, false));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, u", error no:5") << "an empty step description";
    EXPECT_EQ(user.messages[0].caption, u"error");
    EXPECT_EQ(failed.outcome, InstallOutcome::kFailed);
    EXPECT_EQ(failed.result, 0);
    EXPECT_EQ(failing.calls.back(), "delete P 1");
}

TEST_F(InstallPassTest, EachFailingStepShowsItsTextAndStopsThere) {
    struct Case {
        std::string verb;        // the step that fails
        std::string whenSource;  // only the copy whose call holds this text fails ("" any)
        unsigned long error;
        std::u16string text;
        std::string lastCall;  // the call the pass ends with
    };
    const Case cases[] = {
        {"printers", "", 1722, u"Enum printers failure, 错误号:1722", "printers P"},
        {"folder", "", 5, u"copy driver file error, 错误号:5", "folder C:\\spool\\x64"},
        {"copy", "depends", 3, u"copy driver file error, 错误号:3",
         "copy C:\\pkg\\driver\\depends -> C:\\spool\\x64 1"},
        {"system", "", 2, u"copy system32 file error, 错误号:2", "system C:\\pkg\\driver 1"},
        {"copy", "+sub", 2, u"copy config file error, 错误号:2", "copy C:\\pkg\\driver+sub -> C:\\spool\\x64 1"},
        {"copy", "\\data", 32, u"copy config file error, 错误号:32", "copy C:\\pkg\\data -> C:\\spool\\x64 1"},
        {"monitor", "", 126, u"Install local monoitor failure, 错误号:126", "monitor 1"},
        {"driver", "", 1797, u"Add print driver failure, 错误号:1797",
         "driver QDRPrinter.gpd,QDRPrinter.ini QDRDriverUI.dll,QDRDriverUNI.dll 1 P"},
        {"names", "", 1722, u"Add printer failure, 错误号:1722", "names"},
        {"printer", "", 1796, u"Add printer failure, 错误号:1796", "printer P P USB003"},
        // A printer that cannot be made the default is taken away again: only a finished
        // installation leaves a printer of the driver behind.
        {"default", "", 1801, u"Set default printer failure, 错误号:1801", "unprinter P"},
    };
    for (const Case& c : cases) {
        // Only the named copy fails: the others succeed through a wrapper around the script.
        struct OneCopyFails : ScriptedSystem {
            std::string when;
            Status CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target, bool sub,
                                   CopyReport& report) override {
                const Status copied = ScriptedSystem::CopyFolderFiles(platform, source, target, sub, report);
                if (calls.back().find(when) == std::string::npos) return common::Succeeded();
                return copied;
            }
        } machine;
        machine.when = c.whenSource;
        machine.failures[c.verb] = c.error;
        ScriptedUi user;
        const InstallResult result = RunInstallPass(machine, user, Request());
        ASSERT_EQ(user.messages.size(), 1u) << c.verb << c.whenSource;
        EXPECT_EQ(user.messages[0].text, c.text);
        EXPECT_EQ(user.messages[0].caption, u"错误");
        EXPECT_EQ(machine.calls.back(), c.lastCall) << c.verb << c.whenSource;
        EXPECT_EQ(result.outcome, InstallOutcome::kFailed);
        EXPECT_EQ(result.result, 0);
    }
}

TEST_F(InstallPassTest, FilesInUseAreNamedAndARestartFinishesTheInstallationOrRepair) {
    system.held = {{"system", u"C:\\Windows\\system32\\QDRPJLMON.dll"}, {"+sub", u"C:\\spool\\x64\\QDRDriverUI.dll"}};
    const InstallResult installed = Run(Request(Action::kPlain, 3, false));
    EXPECT_EQ(installed.outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(installed.replacedAtRestart, (std::vector<std::u16string>{u"C:\\Windows\\system32\\QDRPJLMON.dll",
                                                                        u"C:\\spool\\x64\\QDRDriverUI.dll"}));
    EXPECT_EQ(ExitCodeOf(installed), 3010);
    // Every step ran, and the log names each file.
    EXPECT_EQ(system.calls.back(), "default P");
    EXPECT_NE(std::find(system.calls.begin(), system.calls.end(),
                        "note replaced at the next restart C:\\spool\\x64\\QDRDriverUI.dll"),
              system.calls.end());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              u"Congratulations, the printer is installed successfully, the printer name is: P\r\n"
              u"These files are in use: restart Windows to finish the installation:\r\n"
              u"C:\\Windows\\system32\\QDRPJLMON.dll\r\nC:\\spool\\x64\\QDRDriverUI.dll");

    ScriptedSystem moved;
    moved.printersOfDriver = {{u"P", u"USB005"}};
    moved.held = {{"\\data", u"C:\\spool\\x64\\QDRPrinter.gpd"}};
    ScriptedUi user;
    const InstallResult repaired = RunInstallPass(moved, user, Request(Action::kRepair, 3));
    EXPECT_EQ(repaired.outcome, InstallOutcome::kRepaired);
    EXPECT_EQ(ExitCodeOf(repaired), 3010);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text,
              u"恭喜，打印机修复成功，端口为: USB003\r\n"
              u"以下文件正在使用，重新启动 Windows 后安装才完成:\r\nC:\\spool\\x64\\QDRPrinter.gpd");

    // A step that fails after a file was held ends as a failure.
    ScriptedSystem failing;
    failing.held = {{"system", u"C:\\Windows\\system32\\QDRPJLMON.dll"}};
    failing.failures["driver"] = 1797;
    ScriptedUi told;
    EXPECT_EQ(ExitCodeOf(RunInstallPass(failing, told, Request())), 2);
}

TEST_F(InstallPassTest, ACopyThatCannotWriteItsFileNamesIt) {
    system.failures["system"] = 5;
    system.failedFile = u"C:\\Windows\\system32\\QDRPJLMON.dll";
    EXPECT_EQ(Run(Request(Action::kPlain, 3, false)).outcome, InstallOutcome::kFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              u"copy system32 file error, error no:5\r\nfile: C:\\Windows\\system32\\QDRPJLMON.dll");
}

TEST_F(InstallPassTest, MonitorAlreadyInstalledDoesNotStopTheInstallation) {
    system.failures["monitor"] = kErrorMonitorAlreadyInstalled;
    EXPECT_EQ(Run().outcome, InstallOutcome::kInstalled);
    std::vector<std::string> expected = {kNoList};
    expected.insert(expected.end(), kFreshInstall.begin(), kFreshInstall.end());
    expected.insert(std::find(expected.begin(), expected.end(), "monitor 1") + 1, "note monitor already installed");
    EXPECT_EQ(system.calls, expected);
}

TEST_F(InstallPassTest, MissingDriverDirectoryStopsBeforeAnyCopy) {
    system.hasDriverDirectory = false;
    EXPECT_EQ(Run().outcome, InstallOutcome::kFailed);
    EXPECT_EQ(system.calls.back(), "directory 1");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"copy driver file error, 错误号:1801");
}

TEST_F(InstallPassTest, TooLongPathsAndNamesFailTheirStepInsteadOfBeingCut) {
    // A package root so long that its folders no longer fit in MAX_PATH: config.ini cannot
    // be read (the name stays "0") and the first copy fails.
    system.root = u"C:\\" + std::u16string(245, u'd');
    system.driverName = u"0";
    EXPECT_EQ(Run().outcome, InstallOutcome::kFailed);
    EXPECT_EQ(system.calls, (std::vector<std::string>{kNoList, "printers 0", "note plan install", "directory 1",
                                                      "folder C:\\spool\\x64"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"copy driver file error, 错误号:206");

    // A driver name that leaves no room for the copy suffix, and a copy number that would
    // overflow: the printer step fails.
    for (const auto& names : {std::vector<std::u16string>{std::u16string(255, u'N')},
                              std::vector<std::u16string>{std::u16string(255, u'N') + u"(Copy 2147483647)"}}) {
        ScriptedSystem machine;
        machine.driverName = std::u16string(255, u'N');
        machine.printersOfDriver = {{machine.driverName, u"USB003"}};
        machine.printerNames = names;
        ScriptedUi user;
        user.answer = PromptAnswer::kAdd;
        EXPECT_EQ(RunInstallPass(machine, user, Request(Action::kPlain, 3, false)).outcome, InstallOutcome::kFailed);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, u"Add printer failure, error no:1801");
        EXPECT_EQ(machine.calls.back(), "names") << "no printer was created";
    }
}

TEST_F(InstallPassTest, WithoutAConnectedPrinterOnlyRemovalRuns) {
    for (Action action : {Action::kPlain, Action::kAdd, Action::kRepair}) {
        ScriptedSystem machine;
        machine.printersOfDriver = {{u"P", u"USB003"}};
        ScriptedUi user;
        EXPECT_EQ(RunInstallPass(machine, user, Request(action, std::nullopt, false)).outcome,
                  InstallOutcome::kNothingDone);
        EXPECT_EQ(machine.calls.back(), "note plan nothing");
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, u"Please insert the printer");
    }
    system.printersOfDriver = {{u"P", u"USB003"}};
    EXPECT_EQ(Run(Request(Action::kRemove, std::nullopt)).outcome, InstallOutcome::kRemoved);
}

TEST_F(InstallPassTest, RemoveNeverInstalls) {
    // No printer of the driver: say so, change nothing, exit 1. A driver or monitor left by an
    // earlier run is nothing installed.
    for (bool chinese : {true, false}) {
        ScriptedSystem machine;
        ScriptedUi user;
        const InstallResult result = RunInstallPass(machine, user, Request(Action::kRemove, 3, chinese));
        EXPECT_EQ(result.outcome, InstallOutcome::kNothingDone);
        EXPECT_EQ(machine.calls, (std::vector<std::string>{kNoList, "read C:\\pkg\\data\\config.ini", "printers P",
                                                           "note plan nothing"}));
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, chinese ? u"没有可删除的该驱动打印机" : u"no printer of the driver to remove");
    }
}

TEST_F(InstallPassTest, RemoveTakesPrintersDriverMonitorAndSystemFiles) {
    system.printersOfDriver = {{u"P", u"USB003"}, {u"P(Copy 1)", u"USB005"}};
    const InstallResult result = Run(Request(Action::kRemove, 3, false));
    EXPECT_EQ(system.calls, (std::vector<std::string>{kNoList, "read C:\\pkg\\data\\config.ini", "printers P",
                                                      "note plan remove", "unprinter P", "unprinter P(Copy 1)",
                                                      "undriver P 1", "users 1", "unmonitor 1", "unsystem 1"}));
    EXPECT_EQ(result.outcome, InstallOutcome::kRemoved);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"Congratulations, printer deleted successfully");
}

TEST_F(InstallPassTest, RemoveNamesWhatStaysAndStillRemovesTheRest) {
    struct Case {
        std::map<std::string, unsigned long> failures;
        std::vector<std::u16string> monitorUsers;
        InstallOutcome outcome;
        std::u16string text;
        std::string lastCall;
    };
    const Case cases[] = {
        // The printer that stays keeps the monitor in use: the monitor and its file stay too.
        {{{"unprinter", 5}},
         {},
         InstallOutcome::kLeftOver,
         u"printer \"P\" not removed: access denied, error no:5",
         "undriver P 1"},
        {{{"undriver", 3001}},
         {},
         InstallOutcome::kLeftOver,
         u"driver \"P\" not removed: in use, error no:3001",
         "unsystem 1"},
        // Another driver's printer uses the monitor: it stays, and so does its file.
        {{},
         {u"Office"},
         InstallOutcome::kRemoved,
         u"Congratulations, printer deleted successfully\r\nport monitor \"QDR PJL Monitor\" kept: printer \"Office\" "
         u"uses it",
         "users 1"},
        {{{"unmonitor", 1722}},
         {},
         InstallOutcome::kLeftOver,
         u"port monitor \"QDR PJL Monitor\" not removed: failed, error no:1722",
         "unmonitor 1"},
        {{{"unsystem", 32}},
         {},
         InstallOutcome::kLeftOver,
         u"file C:\\windows\\system32\\QDRPJLMON.dll not removed: in use, error no:32",
         "unsystem 1"},
    };
    for (const Case& c : cases) {
        ScriptedSystem machine;
        machine.printersOfDriver = {{u"P", u"USB003"}};
        machine.failures = c.failures;
        machine.monitorUsers = c.monitorUsers;
        ScriptedUi user;
        const InstallResult result = RunInstallPass(machine, user, Request(Action::kRemove, 3, false));
        EXPECT_EQ(result.outcome, c.outcome) << Narrow(c.text);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, c.text);
        EXPECT_EQ(machine.calls.back(), c.lastCall) << Narrow(c.text);
        // The driver is always tried, whatever happened to the printers.
        EXPECT_NE(std::find(machine.calls.begin(), machine.calls.end(), "undriver P 1"), machine.calls.end());
    }
}

TEST_F(InstallPassTest, RepairPointsMovedPrintersAtThePrintersPortAndRefreshesTheFiles) {
    system.printersOfDriver = {{u"P", u"USB003"}, {u"P(Copy 1)", u"USB005"}, {u"P(Copy 2)", u"LPT1:"}};
    const InstallResult result = Run(Request(Action::kRepair, 5, true));
    EXPECT_EQ(result.outcome, InstallOutcome::kRepaired);
    const std::vector<std::string> expected = {
        kNoList,
        "read C:\\pkg\\data\\config.ini",
        "printers P",
        "note plan repair",
        "port P USB005",  // the one on another USB port; not the one on USB005 nor the LPT one
        "directory 1",
        "folder C:\\spool\\x64",
        "copy C:\\pkg\\driver\\depends -> C:\\spool\\x64 1",
        "system C:\\pkg\\driver 1",
        "copy C:\\pkg\\driver+sub -> C:\\spool\\x64 1",
        "copy C:\\pkg\\data -> C:\\spool\\x64 1",
    };
    EXPECT_EQ(system.calls, expected);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机修复成功，端口为: USB005");

    // Nothing to repair: no printer of the driver, or all on the printer's port already.
    for (const auto& printers : {std::vector<PrinterOnPort>{}, std::vector<PrinterOnPort>{{u"P", u"USB005"}}}) {
        ScriptedSystem machine;
        machine.printersOfDriver = printers;
        ScriptedUi user;
        EXPECT_EQ(RunInstallPass(machine, user, Request(Action::kRepair, 5, false)).outcome,
                  InstallOutcome::kNothingDone);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, u"no printer of the driver to repair");
        EXPECT_EQ(machine.calls.back(), "note plan nothing");
    }

    ScriptedSystem refusing;
    refusing.printersOfDriver = {{u"P", u"USB003"}};
    refusing.failures["port"] = 5;
    ScriptedUi user;
    EXPECT_EQ(RunInstallPass(refusing, user, Request(Action::kRepair, 5, false)).outcome, InstallOutcome::kFailed);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, u"Set printer port failure, error no:5");
}

TEST(Plan, WhatEachActionDoesOnEachMachine) {
    const std::vector<PrinterOnPort> none, onPort3 = {{u"P", u"USB003"}};
    struct Case {
        Action action;
        const std::vector<PrinterOnPort>* printers;
        std::optional<int> port;
        Plan plan;
    };
    const Case cases[] = {
        {Action::kPlain, &none, 3, Plan::kInstall},
        {Action::kPlain, &onPort3, 3, Plan::kAsk},
        {Action::kPlain, &none, std::nullopt, Plan::kNothing},
        {Action::kAdd, &onPort3, 3, Plan::kInstall},
        {Action::kAdd, &none, std::nullopt, Plan::kNothing},
        {Action::kRemove, &none, 3, Plan::kNothing},
        {Action::kRemove, &onPort3, std::nullopt, Plan::kRemove},
        {Action::kRepair, &onPort3, 3, Plan::kNothing},
        {Action::kRepair, &onPort3, 5, Plan::kRepair},
        {Action::kRepair, &none, 5, Plan::kNothing},
        {Action::kRepair, &onPort3, std::nullopt, Plan::kNothing},
    };
    int n = 0;
    for (const Case& c : cases) EXPECT_EQ(PlanFor(c.action, *c.printers, c.port), c.plan) << "case " << n++;
}

}  // namespace
}  // namespace hbt
