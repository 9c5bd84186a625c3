// A station's client of its line's database: unit numbers from leases of the line's counter,
// and every row of the station's audit log uploaded after it is written there.
//
// The station never waits for the database while a unit runs: numbers come from leases taken
// ahead (the next lease once half of the last one is used), and rows go into a queue that a
// thread of the client uploads. While the database cannot be reached the station goes on
// inside its leases and the queue grows; once no number is left, TakeNumber says kWait until
// a lease can be had, and the thread tries again every few seconds.
//
// What must outlive the process is written beside the log first (ledger_state.h): a lease
// before any of its numbers is used, the numbers given up, each run's profile and version. So
// the next run with the same log uses the rest of its leases (the log says which numbers it
// took, even when the database cannot be reached) and uploads the rows the database lacks,
// before its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "station/job.h"
#include "station/ledger_state.h"
#include "station/line_store.h"

namespace qdr::station {

inline constexpr int64_t kDefaultLeaseSize = 20;
inline constexpr int64_t kMaxLeaseSize = 10000;
// A lease's numbers that no run of its station took in a day are void: a station that comes
// back later takes new numbers, so a day-old lease never mixes an old profile's numbers with
// a new one's.
inline constexpr int64_t kLeaseLifeSeconds = 24 * 3600;

// Appends bytes to the state beside the log and flushes them; false when that fails.
using StateAppend = std::function<bool(std::string_view bytes)>;

struct LedgerSettings {
    std::u16string line, station;
    int64_t leaseSize = kDefaultLeaseSize;
    int64_t count = 0;  // this station's units in this run; 0: no end
    std::u16string profileSha256, programVersion;
    std::u16string logName, stateName;  // for messages
    uint32_t retryMs = 3000;            // how soon a call that failed is tried again
    uint32_t contactMs = 30000;         // how often an idle station tells the database it is there
    size_t uploadRows = 200;            // rows in one upload (one transaction) at most
};

// The SHA-256 (lower-case hex) of what a job runs: the profile's bytes when the job is one
// profile, as sha256sum gives it for the file; else of its pieces in order, each argument as
// "ITEM=VALUE" and each profile's bytes, every piece followed by a line end. Empty when a
// profile cannot be read.
std::u16string JobDigest(const std::vector<JobSource>& job, const FileReader& read);

// A row's unit state: started is running, interrupted is interrupted, ok and unconfirmed are
// ok, any other result (failed, not sent) failed.
UnitState RowUnitState(std::u16string_view result);

// What a line the client says to the operator tells, for a host that shows it in its own way
// (a window's short line) rather than as the line.
enum class LedgerNews {
    kUnreachable,   // the database cannot be reached: units go on within the station's leases
    kReachedAgain,  // it can be reached again
    kWaiting,       // no number is left and no lease can be taken: no new unit starts for now
    kGoingOn,       // numbers again after a wait: new units start
    kNotUploaded,   // at the end: rows of the log the next run uploads first
};

class Ledger {
public:
    using Say = std::function<void(LedgerNews news, const std::u16string& line)>;
    using Clock = std::function<int64_t()>;  // seconds since 1970 (UTC)

    // `say` takes the lines for the operator, from any of the client's threads.
    Ledger(std::unique_ptr<LineStore> store, LedgerSettings settings, Clock clock, Say say);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Takes what the station holds as the run begins: the state's text (empty when there is
    // none yet) and the log's complete rows with their places. The state's records from now on
    // go to `append`. False with `error` for a state that is not one, that serves another line
    // or station, or that does not belong to this log, and when the state cannot be written.
    bool Open(std::string_view stateText, const std::vector<LogRow>& logRows, StateAppend append,
              std::u16string& error);
    // The first contact with the database, in the caller's thread, before Start: kRefused
    // when the station cannot be served (no such line, a database of another kind or schema);
    // kUnreachable lets the run go on, the client's thread trying again.
    StoreStatus Contact();
    // Starts the client's thread.
    void Start();

    enum class Take {
        kNumber,   // `unit` is the next number
        kWait,     // none now: the database is waited for (the station tries again soon)
        kDone,     // the station's count is taken
        kStopped,  // no number will come: the database refused the station, or the state
                   // could not be written (WhyStopped says which; the client has not said it)
    };
    // The next number of the station's leases, in number order; never blocks on the database.
    // The first kWait of a wait says so to the operator, and the first number after it too. A
    // station the database has refused takes no number, not even one left in its leases: its
    // rows can no longer reach the line's record.
    Take TakeNumber(int64_t& unit);
    // Why TakeNumber says kStopped, for people; empty while numbers may still come.
    std::u16string WhyStopped();

    // The number TakeNumber would give now, without taking it; none when it would wait.
    std::optional<int64_t> Upcoming();

    // Rows just appended to the log, in its order: they are queued for upload.
    void Written(const std::vector<LogRow>& rows);

    // Ends the run: the numbers left unused are given up (void), and the queue is uploaded,
    // waited for up to `waitMs` while the database answers. Returns the rows not uploaded (the
    // next run uploads them first), which it says to the operator.
    int64_t Finish(uint32_t waitMs);

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace qdr::station
