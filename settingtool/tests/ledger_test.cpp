#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "core/decimal.h"
#include "core/sha256.h"
#include "core/text.h"
#include "core/texts.h"
#include "fake_line_store.h"
#include "language_scope.h"
#include "station/connection_string.h"
#include "station/ledger.h"
#include "qdrset/core/ledger_command.h"
#include "station/ledger_state.h"
#include "station/sql_line_store.h"

namespace qdr::station {
namespace {

using qdr::test::LanguageScope;
using testing::FakeLine;
using testing::FakeLineStore;

TEST(ConnectionString, PasswordsAreMaskedWhereverTheyStand) {
    const struct {
        std::u16string text, masked, password;
    } cases[] = {
        {u"Driver={PostgreSQL Unicode};Server=db;Uid=st;Pwd=s3cret;",
         u"Driver={PostgreSQL Unicode};Server=db;Uid=st;Pwd=****;", u"s3cret"},
        {u"DSN=line", u"DSN=line", u""},
        {u"dsn=line;PWD={a;b}}c};Port=1", u"dsn=line;PWD=****;Port=1", u"a;b}c"},
        {u"Server=db; password = x y ;Uid=u", u"Server=db; password =****;Uid=u", u" x y "},
        {u"Pwd={open", u"Pwd=****", u"open"},
        {u"Pwd=a;PWD=b", u"Pwd=****;PWD=****", u"b"},  // a driver takes the last one
        {u"Uid=pwdx;xpwd=no;Pwd=", u"Uid=pwdx;xpwd=no;Pwd=****", u""},
        // A message quoting a connection string.
        {u"cannot connect with \"SERVER=db;PWD=hunter2;\": refused",
         u"cannot connect with \"SERVER=db;PWD=****;\": refused", u"hunter2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskPasswords(c.text), c.masked) << Utf16ToUtf8(c.text);
        EXPECT_EQ(ConnectionPassword(c.text), c.password) << Utf16ToUtf8(c.text);
    }
    // A driver's message that quotes the password alone.
    EXPECT_EQ(HideSecret(u"authentication failed: 'hunter2' (hunter2)", u"hunter2"),
              u"authentication failed: '****' (****)");
    EXPECT_EQ(HideSecret(u"no password here", u""), u"no password here");
}

TEST(LedgerSchema, TheFileIsItsStatementsAndItsVersion) {
    const std::vector<std::string> statements = SqlStatements(LedgerSchemaSql());
    ASSERT_GE(statements.size(), 6u);
    size_t tables = 0;
    for (const std::string& s : statements) {
        EXPECT_EQ(s.find("--"), std::string::npos) << s;
        if (s.rfind("CREATE TABLE", 0) == 0) ++tables;
    }
    EXPECT_EQ(tables, 6u);
    EXPECT_EQ(statements.back(),
              "INSERT INTO qdr_schema (version) VALUES (" + std::to_string(kLedgerSchemaVersion) + ")");
    // Semicolons and dashes inside quotes belong to the statement.
    EXPECT_EQ(SqlStatements("-- a comment; here\nSELECT 'a;b--c' ; \n\n SELECT 2;"),
              (std::vector<std::string>{"SELECT 'a;b--c'", "SELECT 2"}));
}

TEST(LedgerStateFile, RecordsReadBackAndACutLineCountsForNothing) {
    LedgerState state;
    state.logId = u"0123456789abcdef";
    state.line = u"线一";
    state.station = u"PC-1";
    state.firstPlace = 13;
    std::string text =
        StateStart(state) + StateLease({1, 20, 1700000000}) + StateRun({13, u"ab12", u"1.0.0.9"}) + StateVoid({18, 20});
    LedgerState read;
    std::u16string error;
    ASSERT_TRUE(ReadLedgerState(text + "lease\t21\t4", read, error)) << Utf16ToUtf8(error);
    EXPECT_EQ(read.line, u"线一");
    EXPECT_EQ(read.station, u"PC-1");
    EXPECT_EQ(read.firstPlace, 13);
    ASSERT_EQ(read.leases.size(), 1u);
    EXPECT_EQ(read.leases[0].takenAt, 1700000000);
    ASSERT_EQ(read.runs.size(), 1u);
    EXPECT_EQ(read.runs[0].profileSha256, u"ab12");
    ASSERT_EQ(read.voids.size(), 1u);
    EXPECT_EQ(StateLead(text + "lease\t21\t4"), "\n");
    EXPECT_EQ(StateLead(text), "");

    // A file cut within its log record is a new state whose first line is there.
    ASSERT_TRUE(ReadLedgerState("qdrset ledger 1\nlog\t01", read, error));
    EXPECT_TRUE(read.logId.empty());
    EXPECT_TRUE(read.headerWritten);
    EXPECT_EQ(StateStart(read).rfind("log\t", 0), 0u);

    const LanguageScope english(Language::kEnglish);
    EXPECT_FALSE(ReadLedgerState(text + "lease\t30\t20\t1\n", read, error));  // last before first
    EXPECT_EQ(error, u"line 6 is not a record of a station's ledger");
    EXPECT_FALSE(ReadLedgerState("time,unit,port\n", read, error));
    EXPECT_EQ(error, u"line 1 is not a record of a station's ledger");
}

TEST(LedgerNames, RefusedWhenEmptyTooLongOrWithControlCharacters) {
    std::u16string error;
    for (const std::u16string good : {u"A", u"产线 1", u"it's; DROP TABLE qdr_line; --"})
        EXPECT_TRUE(CheckLedgerName(good, error));
    for (const std::u16string& bad :
         std::vector<std::u16string>{u"", u" lead", u"trail ", u"tab\there", u"new\nline", std::u16string(65, u'x')})
        EXPECT_FALSE(CheckLedgerName(bad, error)) << Utf16ToUtf8(bad);
}

// A station's client over the fake line, with its state beside the log in memory.
class LedgerFixture : public ::testing::Test {
protected:
    struct Station {
        std::unique_ptr<Ledger> ledger;
        std::string state;        // what it wrote beside its log
        std::vector<LogRow> log;  // its log's rows
        std::mutex mutex;
        std::vector<std::u16string> said;
        bool failWrites = false;

        std::vector<std::u16string> Said() {
            std::lock_guard<std::mutex> lock(mutex);
            return said;
        }
        int Count(const std::u16string& prefix) {
            int n = 0;
            for (const std::u16string& line : Said()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
            return n;
        }
    };

    LedgerFixture() { line_->lines[u"L1"] = 1; }

    LedgerSettings Settings(const std::u16string& station, int64_t lease = 4, int64_t count = 0) {
        LedgerSettings s;
        s.line = u"L1";
        s.station = station;
        s.leaseSize = lease;
        s.count = count;
        s.profileSha256 = u"sha-of-profile";
        s.programVersion = u"1.0.0.9";
        s.logName = u"audit.csv";
        s.stateName = u"audit.csv.ledger";
        s.retryMs = 20;
        s.contactMs = 60000;
        return s;
    }

    // Opens a run of the station on what its log and state hold.
    void Open(Station& st, const LedgerSettings& settings, bool start = true) {
        st.ledger = std::make_unique<Ledger>(
            std::make_unique<FakeLineStore>(line_), settings, [this]() { return now_.load(); },
            [&st](LedgerNews, const std::u16string& text) {
                std::lock_guard<std::mutex> lock(st.mutex);
                st.said.push_back(text);
            });
        std::u16string error;
        ASSERT_TRUE(st.ledger->Open(
            st.state, st.log,
            [&st](std::string_view bytes) {
                if (st.failWrites) return false;
                st.state += bytes;
                return true;
            },
            error))
            << Utf16ToUtf8(error);
        if (!start) return;
        st.ledger->Contact();
        st.ledger->Start();
    }

    // Takes a number as a station does: trying again while it has to wait.
    static int64_t Take(Station& st) {
        int64_t unit = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (st.ledger->TakeNumber(unit) == Ledger::Take::kWait && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return unit;
    }

    // A unit's rows as the log holds them once it has ended: started, then its items.
    static void RunUnit(Station& st, int64_t unit, const std::u16string& result = u"ok") {
        std::vector<LogRow> rows = {LogRow{0, u"t", unit, u"COM1", u"", u"", u"started"},
                                    LogRow{0, u"t", unit, u"COM1", u"设置语言", u"简体中文", result}};
        for (LogRow& row : rows) {
            row.place = static_cast<int64_t>(st.log.size()) + 1;
            st.log.push_back(row);
        }
        st.ledger->Written(rows);
    }

    template <typename Predicate>
    static bool Eventually(Predicate done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    size_t StoredRows() {
        std::lock_guard<std::mutex> lock(line_->mutex);
        return line_->rows.size();
    }
    void SetDown(bool down) {
        std::lock_guard<std::mutex> lock(line_->mutex);
        line_->down = down;
    }
    // Every number of every lease has exactly one state; none is in two stations' units.
    void ExpectEveryNumberStated() {
        std::lock_guard<std::mutex> lock(line_->mutex);
        for (const auto& lease : line_->leases)
            for (int64_t n = lease.first; n <= lease.last; ++n) {
                ASSERT_TRUE(line_->units.count(n)) << "number " << n << " has no state";
                EXPECT_EQ(line_->units[n].station, lease.station) << n;
            }
    }

    const LanguageScope english_{Language::kEnglish};
    std::shared_ptr<FakeLine> line_ = std::make_shared<FakeLine>();
    std::atomic<int64_t> now_{1700000000};
};

TEST_F(LedgerFixture, NoNumberIsGivenTwiceAcrossStations) {
    Station stations[3];
    std::vector<int64_t> numbers[3];
    for (int i = 0; i < 3; ++i) Open(stations[i], Settings(u"S" + std::u16string(1, u'1' + i), 3));
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i]() {
            for (int u = 0; u < 40; ++u) {
                numbers[i].push_back(Take(stations[i]));
                RunUnit(stations[i], numbers[i].back());
            }
        });
    for (std::thread& t : threads) t.join();
    std::set<int64_t> all;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::is_sorted(numbers[i].begin(), numbers[i].end()));
        for (int64_t n : numbers[i]) {
            EXPECT_GT(n, 0);
            EXPECT_TRUE(all.insert(n).second) << "number " << n << " given twice";
        }
    }
    EXPECT_EQ(all.size(), 120u);
    for (int i = 0; i < 3; ++i) {
        // Each number came from a lease that the state beside the log had recorded.
        LedgerState state;
        std::u16string error;
        ASSERT_TRUE(ReadLedgerState(stations[i].state, state, error));
        for (int64_t n : numbers[i]) {
            EXPECT_TRUE(std::any_of(state.leases.begin(), state.leases.end(), [n](const LedgerState::LeaseRecord& l) {
                return n >= l.first && n <= l.last;
            })) << n;
        }
        EXPECT_EQ(stations[i].ledger->Finish(5000), 0);
    }
    ExpectEveryNumberStated();
}

TEST_F(LedgerFixture, GoesOnInsideItsLeaseWhileTheDatabaseIsAwayThenWaitsSayingSoOnce) {
    Station st;
    Open(st, Settings(u"S1", 4));
    const int64_t first = Take(st);
    ASSERT_TRUE(Eventually([&]() { return StoredRows() == 0 && line_->leaseCalls >= 1; }));
    SetDown(true);
    RunUnit(st, first);
    // The lease's other numbers, and those of the next lease if it was taken before the
    // database went away; then none.
    std::vector<int64_t> taken = {first};
    int64_t unit = 0;
    while (st.ledger->TakeNumber(unit) == Ledger::Take::kNumber) {
        taken.push_back(unit);
        RunUnit(st, unit);
    }
    EXPECT_GE(taken.size(), 4u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(st.ledger->TakeNumber(unit), Ledger::Take::kWait);
    EXPECT_EQ(st.Count(u"no unit number left: waiting for a lease"), 1);
    EXPECT_TRUE(Eventually([&]() { return st.Count(u"cannot reach the line's database (connection refused)") == 1; }));
    EXPECT_EQ(StoredRows(), 0u);

    SetDown(false);
    unit = Take(st);
    EXPECT_GT(unit, taken.back());
    EXPECT_EQ(st.Count(u"unit numbers from the line's database again"), 1);
    EXPECT_TRUE(Eventually([&]() { return StoredRows() == st.log.size(); })) << StoredRows();
    EXPECT_EQ(st.Count(u"the line's database can be reached again"), 1);
    RunUnit(st, unit);
    EXPECT_EQ(st.ledger->Finish(5000), 0);
    EXPECT_EQ(StoredRows(), st.log.size());
    std::lock_guard<std::mutex> lock(line_->mutex);
    for (int64_t n : taken) EXPECT_EQ(line_->units[n].state, UnitState::kOk) << n;
    EXPECT_EQ(line_->units[first].profileSha256, u"sha-of-profile");
}

TEST_F(LedgerFixture, AStationStartedWhileTheDatabaseIsAwayWaitsForItsFirstLease) {
    SetDown(true);
    Station st;
    Open(st, Settings(u"S1"), false);
    EXPECT_EQ(st.ledger->Contact().kind, StoreStatus::Kind::kUnreachable);
    st.ledger->Start();
    int64_t unit = 0;
    EXPECT_EQ(st.ledger->TakeNumber(unit), Ledger::Take::kWait);
    EXPECT_EQ(st.Count(u"no unit number left: waiting for a lease from the line's database (connection refused)"), 1);
    SetDown(false);
    EXPECT_EQ(Take(st), 1);
    st.ledger->Finish(5000);
}

TEST_F(LedgerFixture, TheNextRunUsesTheRestOfItsLeaseAndUploadsTheRowsTheDatabaseLacksFirst) {
    Station st;
    Open(st, Settings(u"S1", 10));
    const int64_t a = Take(st), b = Take(st), c = Take(st);
    RunUnit(st, a);
    ASSERT_TRUE(Eventually([&]() { return StoredRows() == 2; }));
    SetDown(true);
    RunUnit(st, b, u"failed");
    st.log.push_back(LogRow{static_cast<int64_t>(st.log.size()) + 1, u"t", c, u"COM1", u"", u"", u"started"});
    st.ledger->Written({st.log.back()});
    // Killed: nothing more is written or uploaded; the thread is left behind.
    st.ledger.reset();
    const std::string stateOfRun1 = st.state;

    // The next run, with the database still away: the rest of the lease, from the log and the state.
    st.log.push_back(LogRow{static_cast<int64_t>(st.log.size()) + 1, u"t", c, u"COM1", u"", u"", u"interrupted"});
    Open(st, Settings(u"S1", 10));
    int64_t unit = 0;
    ASSERT_EQ(st.ledger->TakeNumber(unit), Ledger::Take::kNumber);
    EXPECT_EQ(unit, c + 1);
    RunUnit(st, unit);
    SetDown(false);
    ASSERT_TRUE(Eventually([&]() { return StoredRows() == st.log.size(); }));
    EXPECT_EQ(st.ledger->Finish(5000), 0);
    std::lock_guard<std::mutex> lock(line_->mutex);
    EXPECT_EQ(line_->units[a].state, UnitState::kOk);
    EXPECT_EQ(line_->units[b].state, UnitState::kFailed);
    EXPECT_EQ(line_->units[c].state, UnitState::kInterrupted);
    EXPECT_EQ(line_->units[unit].state, UnitState::kOk);
    EXPECT_EQ(line_->leaseCalls, 1);  // the rest of the first lease sufficed
    // Rows keep their places in the log; the first two, uploaded by the first run, once.
    int64_t place = 0;
    for (const auto& [key, row] : line_->rows) {
        EXPECT_EQ(std::get<2>(key), ++place);
        EXPECT_EQ(row.unit, st.log[static_cast<size_t>(place - 1)].unit);
        EXPECT_EQ(row.result, st.log[static_cast<size_t>(place - 1)].result);
    }
    // The numbers no run took are void, beside the log and in the database.
    for (int64_t n = unit + 1; n <= 10; ++n) EXPECT_EQ(line_->units[n].state, UnitState::kVoid) << n;
    EXPECT_NE(st.state.find("void\t" + std::to_string(unit + 1) + "\t10\n"), std::string::npos) << st.state;
    EXPECT_EQ(st.state.rfind(stateOfRun1, 0), 0u);
}

TEST_F(LedgerFixture, NumbersGivenUpWhileTheDatabaseWasAwayReachItLater) {
    Station st;
    Open(st, Settings(u"S1", 6));
    const int64_t unit = Take(st);
    RunUnit(st, unit);
    ASSERT_TRUE(Eventually([&]() { return StoredRows() == 2; }));
    SetDown(true);
    EXPECT_EQ(st.ledger->Finish(1000), 0);  // numbers 2 to 6 given up beside the log only
    SetDown(false);
    Open(st, Settings(u"S1", 6));
    RunUnit(st, Take(st));
    st.ledger->Finish(5000);
    ExpectEveryNumberStated();
    std::lock_guard<std::mutex> lock(line_->mutex);
    for (int64_t n = 2; n <= 6; ++n) EXPECT_EQ(line_->units[n].state, UnitState::kVoid) << n;
}

TEST_F(LedgerFixture, NumbersThatNoRunTookInADayAreVoid) {
    Station st;
    Open(st, Settings(u"S1", 5));
    const int64_t first = Take(st);
    RunUnit(st, first);
    ASSERT_TRUE(Eventually([&]() { return StoredRows() == 2; }));
    st.ledger.reset();  // killed
    now_ += kLeaseLifeSeconds;
    Open(st, Settings(u"S1", 5));
    const int64_t next = Take(st);
    EXPECT_EQ(next, 6);  // a new lease: the old one's rest is given up
    RunUnit(st, next);
    st.ledger->Finish(5000);
    ExpectEveryNumberStated();
    std::lock_guard<std::mutex> lock(line_->mutex);
    for (int64_t n = 2; n <= 5; ++n) EXPECT_EQ(line_->units[n].state, UnitState::kVoid);
}

TEST_F(LedgerFixture, ALeaseTheLogDoesNotKnowIsNeverUsed) {
    // A lease of the station's taken by a run with another log: that log may have numbered
    // units from it that the database does not know yet.
    {
        std::lock_guard<std::mutex> lock(line_->mutex);
        line_->lines[u"L1"] = 5;
        line_->leases.push_back({u"S1", 1, 4, 60});
        line_->units[1] = {u"S1", UnitState::kOk, u""};
    }
    Station st;
    Open(st, Settings(u"S1", 4));
    const int64_t unit = Take(st);
    EXPECT_EQ(unit, 5);
    RunUnit(st, unit);
    st.ledger->Finish(5000);
    ExpectEveryNumberStated();
    std::lock_guard<std::mutex> lock(line_->mutex);
    EXPECT_EQ(line_->units[1].state, UnitState::kOk);
    for (int64_t n = 2; n <= 4; ++n) EXPECT_EQ(line_->units[n].state, UnitState::kVoid);
}

TEST_F(LedgerFixture, ACountTakesOnlyTheNumbersItNeeds) {
    Station st;
    Open(st, Settings(u"S1", 20, 3));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Take(st), i);
    int64_t unit = 0;
    EXPECT_EQ(st.ledger->TakeNumber(unit), Ledger::Take::kDone);
    st.ledger->Finish(5000);
    std::lock_guard<std::mutex> lock(line_->mutex);
    ASSERT_EQ(line_->leases.size(), 1u);
    EXPECT_EQ(line_->leases[0].last, 3);
}

TEST_F(LedgerFixture, AStateOfAnotherLineStationOrLogIsRefused) {
    Station st;
    Open(st, Settings(u"S1"));
    RunUnit(st, Take(st));
    st.ledger->Finish(5000);
    Open(st, Settings(u"S1"));  // a second run, which began after the log's two rows
    st.ledger->Finish(5000);
    const struct {
        std::u16string line, station;
        size_t logRows;
        std::u16string error;
    } cases[] = {
        {u"L2", u"S1", 2,
         u"audit.csv is the log of station “S1” on line “L1”: give another --log for station “S1” on line “L2”"},
        {u"L1", u"S2", 2,
         u"audit.csv is the log of station “S1” on line “L1”: give another --log for station “S2” on line “L1”"},
        {u"L1", u"S1", 0,
         u"audit.csv.ledger does not belong to audit.csv (the log holds fewer rows than it counts): give the log it "
         u"belongs to, or move it away"},
    };
    for (const auto& c : cases) {
        LedgerSettings settings = Settings(c.station);
        settings.line = c.line;
        Ledger ledger(
            std::make_unique<FakeLineStore>(line_), settings, []() { return int64_t{0}; },
            [](LedgerNews, const std::u16string&) {});
        std::vector<LogRow> log(st.log.begin(), st.log.begin() + static_cast<std::ptrdiff_t>(c.logRows));
        std::u16string error;
        EXPECT_FALSE(ledger.Open(
            st.state, log, [](std::string_view) { return true; }, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(LedgerFixture, ALineTheDatabaseLacksIsRefusedOnContact) {
    Station st;
    LedgerSettings settings = Settings(u"S1");
    settings.line = u"nowhere";
    Open(st, settings, false);
    const StoreStatus status = st.ledger->Contact();
    EXPECT_EQ(status.kind, StoreStatus::Kind::kRefused);
    EXPECT_EQ(status.message, u"no line nowhere");
    int64_t unit = 0;
    EXPECT_EQ(st.ledger->TakeNumber(unit), Ledger::Take::kStopped);
}

TEST_F(LedgerFixture, AStateThatCannotBeWrittenStopsTheNumbers) {
    Station st;
    Open(st, Settings(u"S1", 2));
    EXPECT_EQ(Take(st), 1);
    st.failWrites = true;
    int64_t unit = 0;
    // The lease taken next cannot be recorded beside the log, so none of its numbers is used.
    ASSERT_TRUE(Eventually([&]() {
        const Ledger::Take take = st.ledger->TakeNumber(unit);
        return take == Ledger::Take::kStopped;
    }));
    // The reason goes with the answer: the station says it, once; the client does not.
    EXPECT_EQ(st.ledger->WhyStopped(), u"cannot write audit.csv.ledger: no new unit starts");
    EXPECT_EQ(st.Count(u"cannot write"), 0);
    st.ledger->Finish(1000);
}

// The database refuses the station during the run: no number comes again, not even those left
// in its lease (its rows could no longer reach the line's record), and the reason goes with
// the answer for the station to say; the numbers left are given up beside the log.
TEST_F(LedgerFixture, ARefusalDuringTheRunStopsEvenTheNumbersLeftInTheLease) {
    Station st;
    Open(st, Settings(u"S1", 10));
    const int64_t first = Take(st);
    {
        std::lock_guard<std::mutex> lock(line_->mutex);
        line_->refusal = u"schema version 2";
    }
    RunUnit(st, first);  // its upload is refused
    ASSERT_TRUE(Eventually([&]() { return !st.ledger->WhyStopped().empty(); }));
    EXPECT_EQ(st.ledger->WhyStopped(),
              u"the line's database refused the station: schema version 2; no new unit starts");
    int64_t unit = 0;
    EXPECT_EQ(st.ledger->TakeNumber(unit), Ledger::Take::kStopped);
    EXPECT_EQ(st.ledger->Upcoming(), std::nullopt);
    EXPECT_EQ(st.Count(u"the line's database refused"), 0);
    st.ledger->Finish(100);
    LedgerState state;
    std::u16string error;
    ASSERT_TRUE(ReadLedgerState(st.state, state, error));
    ASSERT_EQ(state.voids.size(), 1u);
    EXPECT_EQ(state.voids[0].first, first + 1);
    EXPECT_EQ(state.voids[0].last, first + 9);
}

TEST_F(LedgerFixture, AnIdleStationTellsTheDatabaseItIsThere) {
    Station st;
    LedgerSettings settings = Settings(u"S1");
    settings.contactMs = 30;
    Open(st, settings);
    ASSERT_TRUE(Eventually([&]() {
        std::lock_guard<std::mutex> lock(line_->mutex);
        return line_->contacts >= 3;
    }));
    st.ledger->Finish(1000);
}

TEST(JobDigests, AProfileAloneIsItsFilesDigest) {
    const FileReader read = [](const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string& error) {
        if (path != u"shop.qdrprofile") {
            error = u"missing";
            return false;
        }
        const std::string text = "abc";
        bytes.assign(text.begin(), text.end());
        return true;
    };
    // sha256sum of a file that holds "abc".
    EXPECT_EQ(JobDigest({JobSource{true, u"shop.qdrprofile"}}, read),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Of "abc\n设置打印浓度=3\n".
    EXPECT_EQ(JobDigest({JobSource{true, u"shop.qdrprofile"}, JobSource{false, u"设置打印浓度=3"}}, read),
              Utf8ToUtf16(common::Sha256Hex("abc\n设置打印浓度=3\n")));
    EXPECT_EQ(JobDigest({JobSource{true, u"gone.qdrprofile"}}, read), u"");
}

TEST(RowUnitStates, FollowTheRowsResults) {
    EXPECT_EQ(RowUnitState(u"started"), UnitState::kRunning);
    EXPECT_EQ(RowUnitState(u"interrupted"), UnitState::kInterrupted);
    EXPECT_EQ(RowUnitState(u"ok"), UnitState::kOk);
    EXPECT_EQ(RowUnitState(u"unconfirmed"), UnitState::kOk);
    EXPECT_EQ(RowUnitState(u"failed"), UnitState::kFailed);
    EXPECT_EQ(RowUnitState(u"not sent"), UnitState::kFailed);
}

TEST(LedgerCommands, StatusAndExport) {
    const LanguageScope english(Language::kEnglish);
    auto line = std::make_shared<FakeLine>();
    FakeLineStore store(line);
    std::u16string out, err;
    const cli::LedgerOutput output{[&](const std::u16string& t) { out += t; },
                                   [&](const std::u16string& t) { err += t; },
                                   [](int64_t s) { return u"T" + common::Decimal(s); }};
    EXPECT_EQ(cli::LedgerInit(store, u"L1", 100, output), 0);
    EXPECT_EQ(out,
              u"The tables of the line's database are there (schema version 1).\nAdded line “L1”: its first unit "
              u"number is 100.\n");
    Lease lease;
    ASSERT_TRUE(store.TakeLease(u"L1", u"PC,1", 5, lease));
    Upload upload;
    upload.logId = u"log";
    upload.rows = {LogRow{1, u"2026-05-01T14:03:07+08:00", 100, u"COM1", u"", u"", u"started"},
                   LogRow{2, u"2026-05-01T14:03:09+08:00", 100, u"COM1", u"设置蓝牙名称", u"Shop,\"100\"", u"ok"}};
    upload.units = {UnitUpdate{100, UnitState::kOk, u"", u""}, UnitUpdate{104, UnitState::kVoid, u"", u""}};
    upload.rowsPendingAfter = 7;
    ASSERT_TRUE(store.Store(u"L1", u"PC,1", upload));
    out.clear();
    EXPECT_EQ(cli::LedgerStatus(store, u"L1", output), 0);
    EXPECT_EQ(out,
              u"Line “L1”: next unit number 105, 1 stations\n"
              u"station\tunits\tok\tfailed\tinterrupted\trunning\tvoid\theld\tleases\tnumbers leased\trows\trows "
              u"pending upload\tlast contact\tversion\n"
              u"PC,1\t1\t1\t0\t0\t0\t1\t3\t1\t5\t2\t7\tT0\t\n");
    out.clear();
    EXPECT_EQ(cli::LedgerExport(store, u"L1", output), 0);
    EXPECT_EQ(Utf16ToUtf8(out),
              "\xEF\xBB\xBFstation,time,unit,port,item,value,result\r\n"
              "\"PC,1\",2026-05-01T14:03:07+08:00,100,COM1,,,started\r\n"
              "\"PC,1\",2026-05-01T14:03:09+08:00,100,COM1,设置蓝牙名称,\"Shop,\"\"100\"\"\",ok\r\n");
    EXPECT_EQ(cli::LedgerStatus(store, u"L2", output), 1);
    EXPECT_EQ(err, u"the line's database refused: no line L2\n");
    line->down = true;
    err.clear();
    EXPECT_EQ(cli::LedgerExport(store, u"L1", output), 1);
    EXPECT_EQ(err, u"cannot reach the line's database: connection refused\n");
}

}  // namespace
}  // namespace qdr::station
