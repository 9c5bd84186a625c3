#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"

namespace hbt {
namespace {

TEST(CommandLine, SwitchesAndTheirErrors) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool quiet;
        bool check;
        Action action;
        std::optional<std::u16string> log;
        bool valid;
    };
    const Case cases[] = {
        {{}, false, false, Action::kPlain, std::nullopt, true},
        {{u"whatever"}, false, false, Action::kPlain, std::nullopt, true},  // the windows ignore it
        {{u"/add"}, false, false, Action::kAdd, std::nullopt, true},        // the windows take it too
        {{u"/remove"}, false, false, Action::kRemove, std::nullopt, true},
        {{u"/quiet"}, true, false, Action::kPlain, std::nullopt, true},
        {{u"/QUIET", u"/Add"}, true, false, Action::kAdd, std::nullopt, true},
        {{u"-quiet", u"-remove"}, true, false, Action::kRemove, std::nullopt, true},
        {{u"/remove", u"/quiet"}, true, false, Action::kRemove, std::nullopt, true},
        {{u"/quiet", u"/add", u"/add"}, true, false, Action::kAdd, std::nullopt, true},
        {{u"/quiet", u"/repair"}, true, false, Action::kRepair, std::nullopt, true},
        {{u"/check"}, false, true, Action::kPlain, std::nullopt, true},
        {{u"/check", u"/quiet", u"/repair"}, true, true, Action::kRepair, std::nullopt, true},
        {{u"/log", u"C:\\logs\\hbt.log", u"/quiet"}, true, false, Action::kPlain, u"C:\\logs\\hbt.log", true},
        {{u"/quiet", u"/LOG", u"/quiet"}, true, false, Action::kPlain, u"/quiet", true},  // the file name as given
        {{u"/quiet", u"/add", u"/remove"}, true, false, Action::kAdd, std::nullopt, false},
        {{u"/repair", u"/remove"}, false, false, Action::kPlain, std::nullopt, false},
        {{u"/quiet", u"/delete"}, true, false, Action::kPlain, std::nullopt, false},
        {{u"/quiet", u"quiet"}, true, false, Action::kPlain, std::nullopt, false},
        {{u"/quiet", u"/log"}, true, false, Action::kPlain, std::nullopt, false},
        {{u"/log"}, false, false, Action::kPlain, std::nullopt, false},
        {{u"/log", u"a", u"/log", u"b"}, false, false, Action::kPlain, std::nullopt, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.quiet, c.quiet) << "case " << n;
        EXPECT_EQ(line.error.empty(), c.valid) << "case " << n;
        if (c.valid) {
            EXPECT_EQ(line.check, c.check) << "case " << n;
            EXPECT_EQ(line.action, c.action) << "case " << n;
            EXPECT_EQ(line.logFile, c.log) << "case " << n;
        }
        ++n;
    }
}

TEST(CommandLine, ExitCodeOfEachOutcome) {
    struct Case {
        InstallOutcome outcome;
        int plain, withAFileInUse;
    };
    const Case cases[] = {
        {InstallOutcome::kInstalled, 0, 3010}, {InstallOutcome::kRemoved, 0, 0}, {InstallOutcome::kRepaired, 0, 3010},
        {InstallOutcome::kNothingDone, 1, 1},  {InstallOutcome::kFailed, 2, 2},  {InstallOutcome::kLeftOver, 2, 2},
    };
    for (const Case& c : cases) {
        InstallResult result;
        result.outcome = c.outcome;
        EXPECT_EQ(ExitCodeOf(result), c.plain);
        result.replacedAtRestart = {u"C:\\Windows\\system32\\QDRPJLMON.dll"};
        EXPECT_EQ(ExitCodeOf(result), c.withAFileInUse);
    }
}

}  // namespace
}  // namespace hbt
