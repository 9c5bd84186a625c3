// The line's database from a station, for both hosts of the station (qdrset's console and the
// settings tool's station window): the store over ODBC, the state beside the log, the station's
// client of its line (station/ledger.h), and the numbering and record seams of a run on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "station/audit_log.h"
#include "station/ledger.h"
#include "station/line_store.h"
#include "station/numbering.h"

namespace qdr {

// The line's database at `connection` through ODBC; it connects on its first call.
std::unique_ptr<station::LineStore> OpenLineStore(const std::u16string& connection);

// Seconds since 1970 (UTC) as local ISO 8601 time with its offset.
std::u16string LocalIsoTime(int64_t seconds);
// Now, in seconds since 1970 (UTC).
int64_t UnixSecondsNow();

// The name a station has on its line unless one is given: the computer's name.
std::u16string ComputerName();

// A station's run on its line, as its command line gives it (--ledger, --line, --station,
// --lease, --count, --log).
struct LineOptions {
    std::u16string connection;  // an ODBC connection string
    std::u16string line;
    std::u16string station;  // empty: the computer's name
    int64_t leaseSize = 0;   // 0: the default
    int64_t count = 0;       // this station's units in the run; 0: no end
    std::u16string profileSha256;
    std::u16string logPath;  // the audit log, which the run has opened
};

// A run of units on its line's database: the numbers from the line's leases, and the record
// that sends every row on once the local log holds it. Its end gives up the numbers left and
// uploads what is left, while the database answers.
class LineUnits {
public:
    virtual ~LineUnits() = default;
    virtual station::UnitNumbering& Numbering() = 0;
    virtual station::AuditRecord& Record() = 0;
    // Ends the run whose exit code is `code`, and returns it.
    virtual int Finish(int code) = 0;
};
// Null with `error` (the run does not start, exit code 2) when the run cannot start: see
// OpenStationLedger. The log (options.logPath) has been opened for the run, its interrupted
// units marked; `local` writes it. The client's lines for the operator go to `say`.
std::unique_ptr<LineUnits> OpenLineUnits(const LineOptions& options, station::AuditRecord& local,
                                         station::Ledger::Say say, std::u16string& error);

// A station's client of its line's database: the state beside the log (LOG.ledger, made when
// missing), the log's complete rows, and the first contact made. Lines for the operator go to
// `say`. Null with `error` for a state that cannot be opened or is refused, or a database that
// refuses the station; a database that cannot be reached is no refusal: the client tries again.
std::unique_ptr<station::Ledger> OpenStationLedger(const LineOptions& options,
                                                   const std::vector<station::LogRow>& logRows,
                                                   station::Ledger::Say say, std::u16string& error);

}  // namespace qdr
