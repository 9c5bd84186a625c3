#include "station/ledger.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "core/decimal.h"
#include "core/sha256.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::station {
namespace {

using SteadyClock = std::chrono::steady_clock;

int Rank(UnitState state) { return static_cast<int>(state); }

// Consecutive numbers as ranges: {3, 4, 5, 9} gives 3-5 and 9-9.
std::vector<LedgerState::Range> Ranges(const std::vector<int64_t>& numbers) {
    std::vector<LedgerState::Range> ranges;
    for (int64_t n : numbers) {
        if (!ranges.empty() && ranges.back().last + 1 == n) ranges.back().last = n;
        else ranges.push_back({n, n});
    }
    return ranges;
}

}  // namespace

std::u16string JobDigest(const std::vector<JobSource>& job, const FileReader& read) {
    const auto bytesOf = [&read](const std::u16string& path, std::string& bytes) {
        std::vector<uint8_t> data;
        std::u16string error;
        if (!read(path, data, error)) return false;
        bytes.assign(data.begin(), data.end());
        return true;
    };
    std::string all;
    if (job.size() == 1 && job[0].isProfile) {
        if (!bytesOf(job[0].text, all)) return {};
        return Utf8ToUtf16(common::Sha256Hex(all));
    }
    for (const JobSource& piece : job) {
        std::string bytes;
        if (!piece.isProfile) bytes = Utf16ToUtf8(piece.text);
        else if (!bytesOf(piece.text, bytes)) return {};
        all += bytes + "\n";
    }
    return Utf8ToUtf16(common::Sha256Hex(all));
}

UnitState RowUnitState(std::u16string_view result) {
    if (result == u"started") return UnitState::kRunning;
    if (result == u"interrupted") return UnitState::kInterrupted;
    if (result == u"ok" || result == u"unconfirmed") return UnitState::kOk;
    return UnitState::kFailed;
}

struct Ledger::Core {
    struct QueuedRow {
        LogRow row;
        const LedgerState::Run* run = nullptr;  // what ran it (none: unknown)
    };
    struct LeaseInfo {
        int64_t last = 0;
        int64_t takenAt = 0;
    };

    std::unique_ptr<LineStore> store;
    LedgerSettings settings;
    Clock clock;
    Say say;
    StateAppend append;

    std::mutex mutex;                 // everything below
    std::condition_variable wake;     // work for the thread, or its end
    std::condition_variable changed;  // the queue went down, an attempt failed, the thread ended
    LedgerState state;
    std::map<int64_t, LeaseInfo> leases;  // the state's leases, by first number
    std::set<int64_t> used;               // numbers of the log and of this run
    std::set<int64_t> pool;               // numbers of the leases still the station's
    std::deque<QueuedRow> queue;          // rows to upload, in the log's order
    std::vector<LogRow> backlog;          // the line's rows of the log before this run
    std::vector<UnitUpdate> voids;        // numbers given up, to upload
    int64_t nextPlace = 1;
    int64_t taken = 0;         // numbers this run took
    bool established = false;  // the database's leases and stored rows are known
    bool started = false, stop = false, finishing = false, threadEnded = false;
    bool refused = false, stateFailed = false;
    std::u16string refusal;  // the database's answer when it refused the station
    bool unreachableSaid = false, waitingSaid = false;
    int64_t failuresSinceFinish = 0;
    std::u16string problem;  // why the last call failed
    SteadyClock::time_point retryAt{}, contactAt{};
    std::thread thread;

    int64_t LowWater() const { return std::max<int64_t>(1, settings.leaseSize / 2); }
    // The numbers a lease may still take for this run (count-limited runs take no more).
    int64_t Wanted() const {
        if (settings.count == 0) return settings.leaseSize;
        return std::min<int64_t>(settings.leaseSize, settings.count - taken - static_cast<int64_t>(pool.size()));
    }
    bool LeaseWanted() const {
        return !refused && !stateFailed && !finishing && static_cast<int64_t>(pool.size()) <= LowWater() &&
               Wanted() > 0;
    }
    const LedgerState::Run* RunOf(int64_t place) const {
        const LedgerState::Run* found = nullptr;
        for (const LedgerState::Run& run : state.runs)
            if (run.firstPlace <= place) found = &run;
        return found;
    }
    bool Expired(int64_t takenAt) const { return clock() - takenAt >= kLeaseLifeSeconds; }

    // Appends a record to the state; on failure no new number is taken from then on (the
    // station says why when it asks for one).
    bool Record(const std::string& bytes) {
        if (stateFailed) return false;
        if (append(bytes)) return true;
        stateFailed = true;
        return false;
    }
    void Refused(const StoreStatus& status) {
        if (refused) return;
        refused = true;
        refusal = status.message;
    }
    std::u16string WhyStopped() const {
        if (stateFailed) return Format(CodeText::kLedgerStateWriteError, {settings.stateName});
        if (refused) return Format(CodeText::kLedgerRefusedStation, {refusal});
        return {};
    }

    // Gives numbers up: recorded beside the log first, then queued for the database.
    void GiveUp(const std::vector<int64_t>& numbers) {
        for (const LedgerState::Range& range : Ranges(numbers)) {
            if (!Record(StateVoid(range))) return;
            state.voids.push_back(range);
            for (int64_t n = range.first; n <= range.last; ++n) {
                pool.erase(n);
                voids.push_back(UnitUpdate{n, UnitState::kVoid, {}, settings.programVersion});
            }
        }
    }

    // The numbers of a lease of the state that no run took or gave up.
    std::vector<int64_t> Free(int64_t first, int64_t last) const {
        std::vector<int64_t> free;
        for (int64_t n = first; n <= last; ++n) {
            if (used.count(n)) continue;
            bool voided = false;
            for (const LedgerState::Range& r : state.voids) voided = voided || (n >= r.first && n <= r.last);
            if (!voided) free.push_back(n);
        }
        return free;
    }

    void AddLease(const LedgerState::LeaseRecord& lease) {
        leases[lease.first] = LeaseInfo{lease.last, lease.takenAt};
        const std::vector<int64_t> free = Free(lease.first, lease.last);
        if (Expired(lease.takenAt)) GiveUp(free);
        else pool.insert(free.begin(), free.end());
    }

    void Failed(const StoreStatus& status) {
        problem = status.message;
        retryAt = SteadyClock::now() + std::chrono::milliseconds(settings.retryMs);
        if (finishing) ++failuresSinceFinish;
        if (status.kind == StoreStatus::Kind::kRefused) {
            Refused(status);
        } else if (!unreachableSaid) {
            unreachableSaid = true;
            say(LedgerNews::kUnreachable, Format(CodeText::kLedgerUnreachable, {status.message}));
        }
        changed.notify_all();
    }
    void Succeeded() {
        if (unreachableSaid) say(LedgerNews::kReachedAgain, Tr(CodeText::kLedgerReachedAgain));
        unreachableSaid = false;
        problem.clear();
        contactAt = SteadyClock::now() + std::chrono::milliseconds(settings.contactMs);
    }

    // One call to the database with the lock given up while it runs. Returns what it came to.
    StoreStatus Establish(std::unique_lock<std::mutex>& lock);
    StoreStatus TakeLease(std::unique_lock<std::mutex>& lock);
    StoreStatus UploadQueue(std::unique_lock<std::mutex>& lock);
    bool HasWork() const {
        return !established || LeaseWanted() || !queue.empty() || !voids.empty() ||
               (!finishing && SteadyClock::now() >= contactAt);
    }
    // One step of the thread's work; false when there was none.
    bool Step(std::unique_lock<std::mutex>& lock) {
        StoreStatus status;
        if (!established) status = Establish(lock);
        else if (LeaseWanted()) status = TakeLease(lock);
        else if (HasWork()) status = UploadQueue(lock);
        else return false;
        // A call that returns after the end says nothing: the station is gone.
        if (stop) return true;
        if (status) Succeeded();
        else Failed(status);
        return true;
    }
    void Loop();
    int64_t PendingRows() const {
        return static_cast<int64_t>(queue.size()) + (established ? 0 : static_cast<int64_t>(backlog.size()));
    }
};

StoreStatus Ledger::Core::Establish(std::unique_lock<std::mutex>& lock) {
    const std::u16string line = settings.line, station = settings.station, logId = state.logId;
    lock.unlock();
    std::vector<Lease> open;
    int64_t stored = 0;
    StoreStatus status = store->OpenLeases(line, station, open);
    if (status) status = store->StoredThrough(line, station, logId, stored);
    lock.lock();
    if (!status || stop) return status;
    for (const Lease& lease : open) {
        auto known = leases.find(lease.first);
        if (known == leases.end()) {
            // A lease of the station that this log does not know: taken while the state could not
            // be written, or by a run with another log, which may have numbered units from it
            // that the database does not know yet. No run of this log takes its numbers.
            std::vector<int64_t> unknown;
            for (int64_t n = lease.first; n <= lease.last; ++n)
                if (std::find(lease.recorded.begin(), lease.recorded.end(), n) == lease.recorded.end() &&
                    !used.count(n))
                    unknown.push_back(n);
            for (int64_t n : unknown) voids.push_back(UnitUpdate{n, UnitState::kVoid, {}, settings.programVersion});
            continue;
        }
        for (int64_t n : lease.recorded) pool.erase(n);
        // Numbers given up beside the log while the database could not be told.
        for (int64_t n = lease.first; n <= lease.last; ++n) {
            if (std::find(lease.recorded.begin(), lease.recorded.end(), n) != lease.recorded.end()) continue;
            for (const LedgerState::Range& r : state.voids)
                if (n >= r.first && n <= r.last)
                    voids.push_back(UnitUpdate{n, UnitState::kVoid, {}, settings.programVersion});
        }
    }
    // The log's rows that the database lacks go first, before this run's.
    for (auto row = backlog.rbegin(); row != backlog.rend(); ++row)
        if (row->place > stored) queue.push_front(QueuedRow{*row, RunOf(row->place)});
    backlog.clear();
    established = true;
    return status;
}

StoreStatus Ledger::Core::TakeLease(std::unique_lock<std::mutex>& lock) {
    const int64_t size = Wanted();
    const std::u16string line = settings.line, station = settings.station;
    lock.unlock();
    Lease lease;
    const StoreStatus status = store->TakeLease(line, station, size, lease);
    lock.lock();
    // After the end nothing is written beside the log any more: the lease counts as void a day
    // later.
    if (!status || stop) return status;
    const LedgerState::LeaseRecord record{lease.first, lease.last, clock()};
    // Numbers are the station's once the state beside the log says so; a lease that cannot be
    // written there is never used (a day later it counts as void).
    if (!Record(StateLease(record))) return status;
    state.leases.push_back(record);
    AddLease(record);
    if (finishing) GiveUp(std::vector<int64_t>(pool.begin(), pool.end()));
    return status;
}

StoreStatus Ledger::Core::UploadQueue(std::unique_lock<std::mutex>& lock) {
    Upload upload;
    upload.logId = state.logId;
    upload.programVersion = settings.programVersion;
    const size_t rows = std::min(queue.size(), settings.uploadRows);
    std::map<int64_t, UnitUpdate> units;
    for (size_t i = 0; i < rows; ++i) {
        const QueuedRow& p = queue[i];
        upload.rows.push_back(p.row);
        UnitUpdate update{p.row.unit, RowUnitState(p.row.result), p.run ? p.run->profileSha256 : u"",
                          p.run ? p.run->programVersion : u""};
        auto it = units.find(update.unit);
        if (it == units.end()) units.emplace(update.unit, update);
        else if (Rank(update.state) > Rank(it->second.state)) it->second.state = update.state;
    }
    const size_t voided = voids.size();
    upload.units = voids;
    for (auto& [unit, update] : units) upload.units.push_back(update);
    upload.rowsPendingAfter = static_cast<int64_t>(queue.size() - rows);
    const std::u16string line = settings.line, station = settings.station;
    lock.unlock();
    const StoreStatus status = store->Store(line, station, upload);
    lock.lock();
    if (!status || stop) return status;
    // Only this thread takes from the front; rows written meanwhile went to the back.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(rows));
    voids.erase(voids.begin(), voids.begin() + static_cast<std::ptrdiff_t>(voided));
    changed.notify_all();
    return status;
}

void Ledger::Core::Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop) {
        const SteadyClock::time_point now = SteadyClock::now();
        if (now < retryAt) {
            wake.wait_until(lock, retryAt);
            continue;
        }
        if (!Step(lock))
            wake.wait_until(lock, finishing ? now + std::chrono::milliseconds(settings.retryMs) : contactAt);
    }
    threadEnded = true;
    changed.notify_all();
}

Ledger::Ledger(std::unique_ptr<LineStore> store, LedgerSettings settings, Clock clock, Say say)
    : core_(std::make_shared<Core>()) {
    core_->store = std::move(store);
    core_->settings = std::move(settings);
    core_->clock = std::move(clock);
    core_->say = std::move(say);
}

Ledger::~Ledger() {
    if (!core_->started) return;
    bool ended;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stop = true;
        core_->wake.notify_all();
        ended = core_->threadEnded;
    }
    if (core_->thread.joinable()) {
        if (ended) core_->thread.join();
        else core_->thread.detach();
    }
}

bool Ledger::Open(std::string_view stateText, const std::vector<LogRow>& logRows, StateAppend append,
                  std::u16string& error) {
    Core& c = *core_;
    const std::lock_guard<std::mutex> lock(c.mutex);
    c.append = std::move(append);
    if (!ReadLedgerState(stateText, c.state, error)) {
        error = c.settings.stateName + u" " + error;
        return false;
    }
    const int64_t rowsInLog = logRows.empty() ? 0 : logRows.back().place;
    for (const LogRow& row : logRows) c.used.insert(row.unit);
    c.nextPlace = rowsInLog + 1;
    const std::string lead = StateLead(stateText);
    if (c.state.logId.empty()) {
        c.state.line = c.settings.line;
        c.state.station = c.settings.station;
        c.state.firstPlace = c.nextPlace;
        // The log's identity among the station's logs: two logs begun in the same second with
        // the same rows still differ by the random part.
        std::random_device random;
        const std::string seed = Utf16ToUtf8(c.settings.line + u"\t" + c.settings.station + u"\t" +
                                             common::Decimal(c.clock()) + u"\t" + common::Decimal(rowsInLog)) +
                                 "\t" + std::to_string(random()) + "\t" + std::to_string(random());
        c.state.logId = Utf8ToUtf16(common::Sha256Hex(seed).substr(0, 16));
        if (!c.append(lead + StateStart(c.state))) {
            error = Format(CodeText::kLedgerStateWriteError, {c.settings.stateName});
            return false;
        }
    } else {
        if (c.state.line != c.settings.line || c.state.station != c.settings.station) {
            error = Format(CodeText::kLedgerStateOtherLine,
                           {c.settings.logName, c.state.station, c.state.line, c.settings.station, c.settings.line});
            return false;
        }
        // A log with fewer rows than a run of the state began after is another log.
        const int64_t lastRun = c.state.runs.empty() ? c.state.firstPlace : c.state.runs.back().firstPlace;
        if (rowsInLog + 1 < lastRun || rowsInLog + 1 < c.state.firstPlace) {
            error = Format(CodeText::kLedgerStateOtherLog, {c.settings.stateName, c.settings.logName});
            return false;
        }
        if (!lead.empty() && !c.append(lead)) {
            error = Format(CodeText::kLedgerStateWriteError, {c.settings.stateName});
            return false;
        }
    }
    const LedgerState::Run run{c.nextPlace, c.settings.profileSha256, c.settings.programVersion};
    if (!c.append(StateRun(run))) {
        error = Format(CodeText::kLedgerStateWriteError, {c.settings.stateName});
        return false;
    }
    c.state.runs.push_back(run);
    for (const LogRow& row : logRows)
        if (row.place >= c.state.firstPlace) c.backlog.push_back(row);
    for (const LedgerState::LeaseRecord& lease : c.state.leases) c.AddLease(lease);
    if (c.stateFailed) {
        error = Format(CodeText::kLedgerStateWriteError, {c.settings.stateName});
        return false;
    }
    return true;
}

StoreStatus Ledger::Contact() {
    Core& c = *core_;
    std::unique_lock<std::mutex> lock(c.mutex);
    StoreStatus status = c.Establish(lock);
    if (status && c.LeaseWanted()) status = c.TakeLease(lock);
    if (status) c.Succeeded();
    else if (status.kind == StoreStatus::Kind::kRefused) c.Refused(status);
    else c.Failed(status);
    return status;
}

void Ledger::Start() {
    Core& c = *core_;
    const std::lock_guard<std::mutex> lock(c.mutex);
    if (c.started) return;
    c.started = true;
    std::shared_ptr<Core> keep = core_;  // a thread left behind at the end keeps what it uses
    c.thread = std::thread([keep]() { keep->Loop(); });
}

Ledger::Take Ledger::TakeNumber(int64_t& unit) {
    Core& c = *core_;
    const std::lock_guard<std::mutex> lock(c.mutex);
    if (c.finishing || c.refused || c.stateFailed) return Take::kStopped;
    if (c.settings.count > 0 && c.taken >= c.settings.count) return Take::kDone;
    // A lease that turned a day old during the run is given up.
    while (!c.pool.empty()) {
        const int64_t n = *c.pool.begin();
        auto lease = c.leases.upper_bound(n);
        if (lease == c.leases.begin()) break;
        --lease;
        if (!c.Expired(lease->second.takenAt)) break;
        c.GiveUp(c.Free(lease->first, lease->second.last));
        c.pool.erase(n);
    }
    if (c.stateFailed) return Take::kStopped;
    if (c.pool.empty()) {
        if (!c.waitingSaid) {
            c.waitingSaid = true;
            c.say(LedgerNews::kWaiting,
                  Format(CodeText::kLedgerWaiting,
                         {c.problem.empty() ? Tr(CodeText::kLedgerWaitingForLease) : c.problem,
                          common::Decimal(static_cast<int64_t>((c.settings.retryMs + 999) / 1000))}));
        }
        c.wake.notify_all();
        return Take::kWait;
    }
    unit = *c.pool.begin();
    c.pool.erase(c.pool.begin());
    c.used.insert(unit);
    ++c.taken;
    if (c.waitingSaid) {
        c.waitingSaid = false;
        c.say(LedgerNews::kGoingOn, Tr(CodeText::kLedgerGoingOn));
    }
    if (c.LeaseWanted()) c.wake.notify_all();
    return Take::kNumber;
}

std::u16string Ledger::WhyStopped() {
    const std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->WhyStopped();
}

std::optional<int64_t> Ledger::Upcoming() {
    const std::lock_guard<std::mutex> lock(core_->mutex);
    const Core& c = *core_;
    if (c.finishing || c.refused || c.stateFailed || c.pool.empty() ||
        (c.settings.count > 0 && c.taken >= c.settings.count))
        return std::nullopt;
    return *c.pool.begin();
}

void Ledger::Written(const std::vector<LogRow>& rows) {
    Core& c = *core_;
    const std::lock_guard<std::mutex> lock(c.mutex);
    for (LogRow row : rows) {
        row.place = c.nextPlace++;
        c.used.insert(row.unit);
        c.queue.push_back(Core::QueuedRow{std::move(row), &c.state.runs.back()});
    }
    c.wake.notify_all();
}

int64_t Ledger::Finish(uint32_t waitMs) {
    Core& c = *core_;
    std::unique_lock<std::mutex> lock(c.mutex);
    c.finishing = true;
    c.failuresSinceFinish = 0;
    c.GiveUp(std::vector<int64_t>(c.pool.begin(), c.pool.end()));
    c.retryAt = {};
    c.wake.notify_all();
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    if (c.started) {
        // While the database answers, the queue is uploaded; a failed attempt ends the wait.
        c.changed.wait_until(lock, deadline, [&c]() {
            return c.threadEnded || c.failuresSinceFinish > 0 || (c.established && c.queue.empty() && c.voids.empty());
        });
    } else {
        while (SteadyClock::now() < deadline && c.failuresSinceFinish == 0 &&
               !(c.established && c.queue.empty() && c.voids.empty()))
            c.Step(lock);
    }
    c.stop = true;
    c.wake.notify_all();
    const int64_t pending = c.PendingRows();
    if (pending > 0)
        c.say(LedgerNews::kNotUploaded,
              Format(CodeText::kLedgerNotUploaded, {common::Decimal(pending), c.settings.logName}));
    // The thread ends at once unless a call to the database is under way; that one may take
    // its time-out, and the thread is then left to end with the process.
    c.changed.wait_for(lock, std::chrono::milliseconds(2000), [&c]() { return c.threadEnded || !c.started; });
    const bool ended = c.threadEnded;
    lock.unlock();
    if (c.thread.joinable()) {
        if (ended) c.thread.join();
        else c.thread.detach();
    }
    c.started = false;
    return pending;
}

}  // namespace qdr::station
