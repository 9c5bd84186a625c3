// The installer's command line: none for the windows, or the quiet mode for unattended
// deployment, "/quiet [/add | /remove]", with its exit codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/install_pass.h"

namespace hbt {

struct CommandLine {
    bool quiet = false;
    // The answer to the duplicate-printer prompt; none leaves the installed printers alone.
    std::optional<PromptAnswer> answer;
    // Empty when the command line is valid, else what is wrong with it.
    std::u16string error;
};

// `arguments` without the program name. Switches start with "/" or "-" and ignore case.
// Without /quiet the windows run and other arguments are ignored, as they always were.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

constexpr char16_t kUsage[] = u"usage: HBTInstaller.exe [/quiet [/add | /remove]]";

// Exit codes of a quiet run.
constexpr int kExitDone = 0;         // a printer was installed or removed
constexpr int kExitNothingDone = 1;  // no printer connected, or the prompt left unanswered
constexpr int kExitFailed = 2;       // a step failed (or the command line was wrong)

int QuietExitCode(InstallOutcome outcome);

}  // namespace hbt
