#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"

namespace hbt {
namespace {

TEST(CommandLine, QuietSwitchesAndTheirErrors) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool quiet;
        std::optional<PromptAnswer> answer;
        bool valid;
    };
    const Case cases[] = {
        {{}, false, std::nullopt, true},
        {{u"/add"}, false, std::nullopt, true},  // without /quiet the windows ask
        {{u"whatever"}, false, std::nullopt, true},
        {{u"/quiet"}, true, std::nullopt, true},
        {{u"/QUIET", u"/Add"}, true, PromptAnswer::kAdd, true},
        {{u"-quiet", u"-remove"}, true, PromptAnswer::kDelete, true},
        {{u"/remove", u"/quiet"}, true, PromptAnswer::kDelete, true},
        {{u"/quiet", u"/add", u"/add"}, true, PromptAnswer::kAdd, true},
        {{u"/quiet", u"/add", u"/remove"}, true, PromptAnswer::kAdd, false},
        {{u"/quiet", u"/delete"}, true, std::nullopt, false},
        {{u"/quiet", u"quiet"}, true, std::nullopt, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.quiet, c.quiet) << "case " << n;
        EXPECT_EQ(line.error.empty(), c.valid) << "case " << n;
        if (c.valid) {
            EXPECT_EQ(line.answer, c.answer) << "case " << n;
        }
        ++n;
    }
}

TEST(CommandLine, ExitCodeOfEachOutcome) {
    EXPECT_EQ(QuietExitCode(InstallOutcome::kInstalled), 0);
    EXPECT_EQ(QuietExitCode(InstallOutcome::kRemoved), 0);
    EXPECT_EQ(QuietExitCode(InstallOutcome::kNothingDone), 1);
    EXPECT_EQ(QuietExitCode(InstallOutcome::kFailed), 2);
}

}  // namespace
}  // namespace hbt
