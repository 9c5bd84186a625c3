// Running a job's items on the printer from the console for set: the channel stack of the unit
// module (which Ctrl+C may cancel while the run lasts, with the transcript when asked for) over
// a port channel.
#pragma once

#include <vector>

#include "core/setting_run.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/command_line.h"

namespace qdr {

// Sends `items` over the command's port at its baud rate, as Set does, with the transcript
// among the status lines when asked for (the passwords of `collected` masked), and ends with
// "设置结束！". `catalog` gives the setting-mode commands. The caller tells the Ctrl+C policy
// where the run begins and ends. Returns the run's record.
RunRecord RunOnConsole(const SettingCatalog& items, const std::vector<cli::Collected>& collected,
                       const cli::CommandLine& command, StatusSink& sink, const SettingCatalog& catalog);

}  // namespace qdr
