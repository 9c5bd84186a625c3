// Running a job's items on the printer from the console, for set and for each unit of a
// batch: the port channel, which Ctrl+C may cancel while the run lasts, and the transcript.
#pragma once

#include <vector>

#include "core/setting_run.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/command_line.h"
#include "win/catalog_load.h"

namespace qdr {

// Sends `items` over the command's port at its baud rate, as Set does, with the transcript on
// standard output when asked for (the passwords of `collected` masked). The caller tells the
// Ctrl+C policy where the run begins and ends. Returns the run's record.
RunRecord RunOnConsole(const SettingCatalog& items, const std::vector<cli::Collected>& collected,
                       const cli::CommandLine& command, StatusSink& sink, CatalogMessageSink catalogMessages);

}  // namespace qdr
