// The line's database as the stations and the ledger commands use it: leases of the line's
// counter, the audit rows and the states of the units, the report and the export. The SQL
// store (sql_line_store.h) is the real one; tests use a fake of the same interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qdr::station {

// What a call to the database came to.
struct StoreStatus {
    enum class Kind {
        kOk,
        kUnreachable,  // no connection, or it was lost: worth trying again later
        kRefused,      // the database answered, and no retry changes the answer
    };
    Kind kind = Kind::kOk;
    std::u16string message;  // for people, passwords hidden

    explicit operator bool() const { return kind == Kind::kOk; }
    static StoreStatus Ok() { return {}; }
    static StoreStatus Unreachable(std::u16string message) { return {Kind::kUnreachable, std::move(message)}; }
    static StoreStatus Refused(std::u16string message) { return {Kind::kRefused, std::move(message)}; }
};

// The states of a unit number, as the database stores them.
enum class UnitState {
    kVoid,         // given up unused
    kRunning,      // its unit has started
    kOk,           // its unit ended, every item answered as expected (or not answered in time)
    kFailed,       // its unit ended with a failure
    kInterrupted,  // the station ended during its unit
};
const char* UnitStateName(UnitState state);

// A lease of the station's: numbers first to last.
struct Lease {
    int64_t first = 0;
    int64_t last = 0;
    int64_t ageSeconds = 0;         // by the database's clock
    std::vector<int64_t> recorded;  // its numbers that have a state in the database
};

// A row of a station's audit log, with its place in the log (from 1).
struct LogRow {
    int64_t place = 0;
    std::u16string time;
    int64_t unit = 0;
    std::u16string port, item, value;
    std::u16string result;
};

// A unit's state as one upload tells it, with what ran it.
struct UnitUpdate {
    int64_t unit = 0;
    UnitState state = UnitState::kRunning;
    std::u16string profileSha256, programVersion;
};

// One upload, stored in one transaction: rows of one log, the states of units (a state
// replaces a lower one only: void < running < ok < failed < interrupted), and the station's
// contact.
struct Upload {
    std::u16string logId;
    std::vector<LogRow> rows;
    std::vector<UnitUpdate> units;
    int64_t rowsPendingAfter = 0;  // rows the station still holds once this one is stored
    std::u16string programVersion;
};

// A station's part of a line, for ledger status.
struct StationReport {
    std::u16string station;
    int64_t lastContact = 0;  // seconds since 1970 (UTC)
    int64_t rowsPending = 0;
    std::u16string programVersion;
    int64_t leases = 0, leased = 0;  // leases, and the numbers in them
    int64_t running = 0, ok = 0, failed = 0, interrupted = 0, voided = 0;
    int64_t held = 0;     // numbers of leases younger than a day with no state yet
    int64_t expired = 0;  // numbers of leases a day old or older with no state: void
    int64_t rows = 0;     // rows stored
};
struct LineReport {
    std::u16string line;
    int64_t nextUnit = 0;
    std::vector<StationReport> stations;  // by name
};

// The outcome of ledger init.
struct InitOutcome {
    bool created = false;    // the tables were made now
    int32_t version = 0;     // the schema's version now
    bool lineAdded = false;  // with a line: made now (else it was there)
    int64_t nextUnit = 0;    // with a line: its counter's next number
};

class LineStore {
public:
    virtual ~LineStore() = default;

    // Each call connects when not connected (again after a lost connection), checks the
    // schema's version once per connection, and is one transaction.

    // The leases of the station with numbers that have no state yet, in number order.
    virtual StoreStatus OpenLeases(const std::u16string& line, const std::u16string& station,
                                   std::vector<Lease>& leases) = 0;
    // The next `size` numbers of the line's counter for the station. kRefused when the line is
    // not in the database.
    virtual StoreStatus TakeLease(const std::u16string& line, const std::u16string& station, int64_t size,
                                  Lease& lease) = 0;
    // The highest place of the log's rows the database holds (0 for none).
    virtual StoreStatus StoredThrough(const std::u16string& line, const std::u16string& station,
                                      const std::u16string& logId, int64_t& place) = 0;
    virtual StoreStatus Store(const std::u16string& line, const std::u16string& station, const Upload& upload) = 0;

    // ledger init: the tables (when missing), and the line (with its first number) when given.
    virtual StoreStatus Init(const std::u16string& line, int64_t firstUnit, InitOutcome& outcome) = 0;
    virtual StoreStatus Report(const std::u16string& line, LineReport& report) = 0;
    // The line's rows in unit order (then station, log and place), one call each.
    virtual StoreStatus Export(const std::u16string& line,
                               const std::function<void(const std::u16string& station, const LogRow& row)>& each) = 0;
};

}  // namespace qdr::station
