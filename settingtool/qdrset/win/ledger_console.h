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
#include "station/audit_log.h"
#include "station/numbering.h"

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

// A run of units (set --batch --ledger) on its line's database: the numbers from the line's
// leases, and the record that sends every row on once the local log (`local`) holds it. Its
// end gives up the numbers left and uploads what is left, while the database answers.
class LineUnits {
public:
    virtual ~LineUnits() = default;
    virtual station::UnitNumbering& Numbering() = 0;
    virtual station::AuditRecord& Record() = 0;
    // Ends the run whose exit code is `code`, and returns it.
    virtual int Finish(int code) = 0;
};
// Null with `error` (exit code 2) when the run cannot start: see OpenStationLedger. The log
// (command.logPath) has been opened for the run, its interrupted units marked.
std::unique_ptr<LineUnits> OpenLineUnits(const cli::CommandLine& command, station::AuditRecord& local,
                                         std::u16string& error);

// A station's client of its line's database for `command` (set --batch --ledger): the state
// beside the log (LOG.ledger, made when missing), the log's complete rows, and the first
// contact made. Lines for the operator go to `say`. Null with `error` (the run does not start,
// exit code 2) for a state that cannot be opened or is refused, or a database that refuses the
// station; a database that cannot be reached is no refusal: the client tries again.
std::unique_ptr<cli::Ledger> OpenStationLedger(const cli::CommandLine& command, const std::vector<cli::LogRow>& logRows,
                                               cli::Ledger::Say say, std::u16string& error);

}  // namespace qdr
