// The installation pass over a scripted machine: which steps run in which order, what each
// failure shows, and what the duplicate-printer answers do.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/install_pass.h"
#include "core/rules.h"

namespace hbt {
namespace {

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Records every call as one line; a step listed in `failures` fails with that error.
class ScriptedSystem : public InstallSystem {
public:
    std::u16string root = u"C:\\pkg";
    std::u16string driverName = u"P";
    int printersOfDriver = 0;
    std::vector<std::u16string> printerNames;
    bool hasDriverDirectory = true;
    std::map<std::string, unsigned long> failures;
    std::vector<std::string> calls;

    std::u16string CurrentDirectory() override { return root; }
    std::u16string ReadDriverName(const std::u16string& configFile) override {
        calls.push_back("read " + Narrow(configFile));
        return driverName;
    }
    int CountDriverPrinters(const std::u16string& name) override {
        calls.push_back("count " + Narrow(name));
        return printersOfDriver;
    }
    bool DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi&) override {
        return Step("delete " + Narrow(name) + " " + std::to_string(platform));
    }
    std::optional<std::u16string> DriverDirectory(int platform) override {
        calls.push_back("directory " + std::to_string(platform));
        if (!hasDriverDirectory) {
            error_ = 1801;
            return std::nullopt;
        }
        return u"C:\\spool\\x64";
    }
    bool CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target, bool sub) override {
        return Step("copy " + Narrow(source) + (sub ? "+sub" : "") + " -> " + Narrow(target) + " " + std::to_string(platform));
    }
    bool CopySystemFiles(int platform, const std::u16string& source) override {
        return Step("system " + Narrow(source) + " " + std::to_string(platform));
    }
    bool RegisterMonitor(int platform) override { return Step("monitor " + std::to_string(platform)); }
    bool RegisterDriver(const std::u16string& data, const std::u16string& plugins, int platform,
                        const std::u16string& name) override {
        return Step("driver " + Narrow(data) + " " + Narrow(plugins) + " " + std::to_string(platform) + " " + Narrow(name));
    }
    std::vector<std::u16string> PrinterNames() override { return printerNames; }
    bool CreatePrinter(const std::u16string& printer, const std::u16string& driver, const std::u16string& port) override {
        return Step("printer " + Narrow(printer) + " " + Narrow(driver) + " " + Narrow(port));
    }
    void MakeDefaultPrinter(const std::u16string& printer) override { calls.push_back("default " + Narrow(printer)); }
    unsigned long LastError() override { return error_; }

private:
    bool Step(const std::string& call) {
        calls.push_back(call);
        const std::string verb = call.substr(0, call.find(' '));
        const auto failure = failures.find(verb);
        if (failure == failures.end()) return true;
        error_ = failure->second;
        return false;
    }
    unsigned long error_ = 0;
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

class InstallPassTest : public ::testing::Test {
protected:
    InstallResult Run(bool chinese = true, int platform = kPlatformX64, int port = 3) {
        return RunInstallPass(system, ui, chinese, platform, port);
    }
    ScriptedSystem system;
    ScriptedUi ui;
};

const std::vector<std::string> kFreshInstall = {
    "read C:\\pkg\\data\\config.ini",
    "count P",
    "directory 1",
    "copy C:\\pkg\\driver\\depends -> C:\\spool\\x64 1",
    "system C:\\pkg\\driver 1",
    "copy C:\\pkg\\driver+sub -> C:\\spool\\x64 1",
    "copy C:\\pkg\\data -> C:\\spool\\x64 1",
    "monitor 1",
    "driver QDRPrinter.gpd,QDRPrinter.ini QDRDriverUI.dll,QDRDriverUNI.dll 1 P",
    "printer P P USB003",
    "default P",
};

TEST_F(InstallPassTest, FreshInstallRunsEveryStepAndNamesThePrinterAfterTheDriver) {
    const InstallResult result = Run();
    EXPECT_EQ(system.calls, kFreshInstall);
    EXPECT_TRUE(ui.prompts.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机安装成功，打印机名称为: P");
    EXPECT_EQ(result.result, 1);
    EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(result.printerName, u"P");
}

TEST_F(InstallPassTest, AddAnswerGivesTheNextCopyName) {
    struct Case {
        std::vector<std::u16string> names;
        std::string printer;
    };
    const Case cases[] = {
        {{u"P"}, "printer P(Copy 1) P USB012"},
        {{u"P", u"P(Copy 1)"}, "printer P(Copy 2) P USB012"},
        {{u"P Office"}, "printer P(Copy 1) P USB012"},
    };
    for (const Case& c : cases) {
        ScriptedSystem machine;
        machine.printersOfDriver = 1;
        machine.printerNames = c.names;
        ScriptedUi user;
        user.answer = PromptAnswer::kAdd;
        const InstallResult result = RunInstallPass(machine, user, false, kPlatformX86, 12);
        EXPECT_EQ(user.prompts, std::vector<int>{1});
        ASSERT_GE(machine.calls.size(), 2u);
        EXPECT_EQ(machine.calls[machine.calls.size() - 2], c.printer);
        EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(Narrow(user.messages[0].text),
                  "Congratulations, the printer is installed successfully, the printer name is: " + c.printer.substr(8, c.printer.find(" P ") - 8));
    }
}

TEST_F(InstallPassTest, ExitAnswerChangesAndShowsNothing) {
    system.printersOfDriver = 2;
    const InstallResult result = Run();
    EXPECT_EQ(ui.prompts, std::vector<int>{2});
    EXPECT_EQ(system.calls, (std::vector<std::string>{"read C:\\pkg\\data\\config.ini", "count P"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(result.result, 1);
    EXPECT_EQ(result.outcome, InstallOutcome::kNothingDone);
}

TEST_F(InstallPassTest, DeleteAnswerRemovesAndStops) {
    system.printersOfDriver = 1;
    ui.answer = PromptAnswer::kDelete;
    const InstallResult removed = Run(true, kPlatformIa64);
    EXPECT_EQ(system.calls.back(), "delete P 2");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机删除成功");
    EXPECT_EQ(removed.outcome, InstallOutcome::kRemoved);
    EXPECT_EQ(removed.result, 1);

    ScriptedSystem failing;
    failing.printersOfDriver = 1;
    failing.failures["delete"] = 5;
    ScriptedUi user;
    user.answer = PromptAnswer::kDelete;
    const InstallResult failed = RunInstallPass(failing, user, false, kPlatformX64, 3);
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
        size_t callsMade;        // calls up to and including the failing one
    };
    const Case cases[] = {
        {"copy", "depends", 3, u"copy driver file error, 错误号:3", 4},
        {"system", "", 2, u"copy system32 file error, 错误号:2", 5},
        {"copy", "+sub", 2, u"copy config file error, 错误号:2", 6},
        {"copy", "\\data", 32, u"copy config file error, 错误号:32", 7},
        {"monitor", "", 126, u"Install local monoitor failure, 错误号:126", 8},
        {"driver", "", 1797, u"Add print driver failure, 错误号:1797", 9},
        {"printer", "", 1796, u"Add printer failure, 错误号:1796", 10},
    };
    for (const Case& c : cases) {
        // Only the named copy fails: the others succeed through a wrapper around the script.
        struct OneCopyFails : ScriptedSystem {
            std::string when;
            unsigned long code = 0;
            bool CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                                 bool sub) override {
                const bool ok = ScriptedSystem::CopyFolderFiles(platform, source, target, sub);
                if (calls.back().find(when) == std::string::npos) return true;
                return ok;
            }
        } machine;
        machine.when = c.whenSource;
        machine.failures[c.verb] = c.error;
        ScriptedUi user;
        const InstallResult result = RunInstallPass(machine, user, true, kPlatformX64, 3);
        ASSERT_EQ(user.messages.size(), 1u) << c.verb << c.whenSource;
        EXPECT_EQ(user.messages[0].text, c.text);
        EXPECT_EQ(user.messages[0].caption, u"错误");
        EXPECT_EQ(machine.calls.size(), c.callsMade) << c.verb << c.whenSource;
        EXPECT_EQ(result.outcome, InstallOutcome::kFailed);
        EXPECT_EQ(result.result, 0);
    }
}

TEST_F(InstallPassTest, MonitorAlreadyInstalledDoesNotStopTheInstallation) {
    system.failures["monitor"] = kErrorMonitorAlreadyInstalled;
    EXPECT_EQ(Run().outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(system.calls, kFreshInstall);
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
    EXPECT_EQ(system.calls, (std::vector<std::string>{"count 0", "directory 1"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"copy driver file error, 错误号:206");

    // A driver name that leaves no room for the copy suffix, and a copy number that would
    // overflow: the printer step fails.
    for (const auto& names : {std::vector<std::u16string>{std::u16string(255, u'N')},
                              std::vector<std::u16string>{std::u16string(255, u'N') + u"(Copy 2147483647)"}}) {
        ScriptedSystem machine;
        machine.driverName = std::u16string(255, u'N');
        machine.printersOfDriver = 1;
        machine.printerNames = names;
        ScriptedUi user;
        user.answer = PromptAnswer::kAdd;
        EXPECT_EQ(RunInstallPass(machine, user, false, kPlatformX64, 3).outcome, InstallOutcome::kFailed);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, u"Add printer failure, error no:1801");
        EXPECT_EQ(machine.calls.back().substr(0, 6), "driver") << "no printer was created";
    }
}

}  // namespace
}  // namespace hbt
