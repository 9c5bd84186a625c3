// qdrset set --batch --ports in a console: one worker thread a port, each with its own port
// channel that Ctrl+C can cancel, around the portable station.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qdrset/core/batch.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/command_line.h"
#include "qdrset/core/station.h"
#include "win/catalog_load.h"

namespace qdr {

// What the batch's console gives the station: standard input line by line, and the local time.
struct StationConsole {
    std::function<cli::StationHost::Input(std::u16string& line, uint32_t ms)> waitForLine;
    std::function<std::u16string()> now;
};

// Runs the station that the command line describes from unit `start` (or with the numbers of
// `numbers`, when given), its rows to `append` (none without a log); returns its exit code. The caller has claimed the
// Ctrl+C presses.
int RunConsoleStation(const cli::CommandLine& command, const std::vector<cli::JobEntry>& job,
                      CatalogMessageSink catalogMessages, int64_t start, const cli::AuditAppend& append,
                      const StationConsole& console, cli::UnitNumbers* numbers);

}  // namespace qdr
