// The line's database from qdrset: the ledger commands on the console, and the store a station
// takes its numbers from and uploads its rows to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrset/core/command_line.h"
#include "qdrset/core/ledger.h"
#include "qdrset/core/line_store.h"

namespace qdr {

// The line's database at `connection` through ODBC; it connects on its first call.
std::unique_ptr<cli::LineStore> OpenLineStore(const std::u16string& connection);

// Seconds since 1970 (UTC) as local ISO 8601 time with its offset.
std::u16string LocalIsoTime(int64_t seconds);
// Now, in seconds since 1970 (UTC).
int64_t UnixSecondsNow();

// qdrset ledger init|status|export; returns the exit code.
int RunLedgerCommand(const cli::CommandLine& command);

// The name a station has on its line unless --station gives one: the computer's name.
std::u16string ComputerName();

// A station's client of its line's database for `command` (set --batch --ledger): the state
// beside the log (LOG.ledger, made when missing), the log's complete rows, and the first
// contact made. Lines for the operator go to `say`. Null with `error` (the run does not start,
// exit code 2) for a state that cannot be opened or is refused, or a database that refuses the
// station; a database that cannot be reached is no refusal: the client tries again.
std::unique_ptr<cli::Ledger> OpenStationLedger(const cli::CommandLine& command, const std::vector<cli::LogRow>& logRows,
                                               cli::Ledger::Say say, std::u16string& error);

}  // namespace qdr
