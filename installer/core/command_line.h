// The installer's command line. Without arguments the windows run; the switches work with the
// windows and in the quiet mode for unattended deployment alike:
//   /quiet                    no window: the messages go to standard output
//   /add | /remove | /repair  what to do (the plain run installs, or asks when printers of the
//                             driver exist)
//   /check                    a preflight that changes nothing
//   /log FILE                 where the run's log is appended
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/install_pass.h"

namespace hbt {

struct CommandLine {
    bool quiet = false;
    bool check = false;
    Action action = Action::kPlain;
    std::optional<std::u16string> logFile;
    // Empty when the command line is valid, else what is wrong with it.
    std::u16string error;
};

// `arguments` without the program name. Switches start with "/" or "-" and ignore case.
// Without /quiet, arguments that are no switch are ignored, as they always were; with /quiet
// they are an error.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

constexpr char16_t kUsage[] = u"usage: HBTInstaller.exe [/quiet] [/check] [/add | /remove | /repair] [/log FILE]";

// Exit codes, of the quiet mode and the windows alike.
constexpr int kExitDone = 0;         // installed, removed or repaired; /check: the run would do it
constexpr int kExitNothingDone = 1;  // nothing to do, no printer connected, the question left
                                     // unanswered; /check: something blocks the run
constexpr int kExitFailed = 2;       // a step failed, something was left after /remove, or the
                                     // command line was wrong
// Installed or repaired, but files in use are replaced at the next restart:
// ERROR_SUCCESS_REBOOT_REQUIRED, which msiexec, Intune, winget and Configuration Manager read as
// "installed, restart needed".
constexpr int kExitRestartNeeded = 3010;

int ExitCodeOf(const InstallResult& result);

}  // namespace hbt
