// The line's database from qdrset: the ledger commands on the console, and the store a station
// takes its numbers from and uploads its rows to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qdrset/core/command_line.h"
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

}  // namespace qdr
