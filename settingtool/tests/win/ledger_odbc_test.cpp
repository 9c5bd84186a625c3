// The line's database through odbc32 against a private PostgreSQL server (started by
// tools/postgres/with-postgres.sh, which gives its connection string in QDR_PG_ODBC): the
// statements with their values bound, leases from several connections at once, the DBMS check,
// the password hidden in the driver's own messages, and a lost connection made again. What the
// driver never does on demand goes in through the ODBC table of system calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "core/text.h"
#include "core/texts.h"
#include "station/connection_string.h"
#include "station/sql_line_store.h"
#include "win/odbc_session.h"
#include "system_call_override.h"
#include "winkit/system_call.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

using station::StoreStatus;
using test::SystemCallOverrides;

std::u16string Connection() {
    const wchar_t* text = _wgetenv(L"QDR_PG_ODBC");
    return text ? winkit::U16(text) : std::u16string();
}

class LedgerOdbcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(Connection().empty()) << "QDR_PG_ODBC is not set: run the test through with-postgres.sh";
        OdbcSession session(Connection());
        station::SqlLineStore store(session);
        station::InitOutcome outcome;
        const StoreStatus status = store.Init(u"", 1, outcome);
        ASSERT_TRUE(status) << Utf16ToUtf8(status.message);
    }
    void SetUp() override { SetLanguage(Language::kEnglish); }
    void TearDown() override {
        EXPECT_EQ(winkit::ResetSystemCalls(), 0) << winkit::ReplacedSystemCalls();
        SetLanguage(Language::kChinese);
    }

    static void AddLine(station::LineStore& store, const std::u16string& line) {
        station::InitOutcome outcome;
        const StoreStatus status = store.Init(line, 1, outcome);
        ASSERT_TRUE(status) << Utf16ToUtf8(status.message);
    }
};

TEST_F(LedgerOdbcTest, NamesAndValuesAreBoundNeverPartOfAStatement) {
    OdbcSession session(Connection());
    station::SqlLineStore store(session);
    const std::u16string line = u"it's'); DROP TABLE qdr_line; --", station = u"工位\"一\" ;--";
    AddLine(store, line);
    station::Lease lease;
    ASSERT_TRUE(store.TakeLease(line, station, 3, lease));
    EXPECT_EQ(lease.first, 1);
    EXPECT_EQ(lease.last, 3);
    station::Upload upload;
    upload.logId = u"log'1";
    upload.programVersion = u"1.0.0.9";
    const std::u16string value = u"Shop-001'); DELETE FROM qdr_row; --" + std::u16string(700, u'长');
    upload.rows = {station::LogRow{1, u"2026-05-01T14:03:07+08:00", 1, u"COM1", u"", u"", u"started"},
                   station::LogRow{2, u"2026-05-01T14:03:09+08:00", 1, u"COM1", u"设置蓝牙名称", value, u"ok"}};
    upload.units = {station::UnitUpdate{1, station::UnitState::kRunning, u"abc", u"1.0.0.9"},
                    station::UnitUpdate{1, station::UnitState::kOk, u"abc", u"1.0.0.9"},
                    station::UnitUpdate{2, station::UnitState::kVoid, u"", u"1.0.0.9"}};
    upload.rowsPendingAfter = 4;
    ASSERT_TRUE(store.Store(line, station, upload));
    // Stored once, however often it comes; a state never goes down.
    upload.units = {station::UnitUpdate{1, station::UnitState::kRunning, u"abc", u"1.0.0.9"}};
    ASSERT_TRUE(store.Store(line, station, upload));
    std::vector<std::pair<std::u16string, station::LogRow>> rows;
    ASSERT_TRUE(
        store.Export(line, [&](const std::u16string& s, const station::LogRow& r) { rows.emplace_back(s, r); }));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, station);
    EXPECT_EQ(rows[1].second.value, value);
    EXPECT_EQ(rows[1].second.item, u"设置蓝牙名称");
    int64_t place = 0;
    ASSERT_TRUE(store.StoredThrough(line, station, u"log'1", place));
    EXPECT_EQ(place, 2);
    station::LineReport report;
    ASSERT_TRUE(store.Report(line, report));
    ASSERT_EQ(report.stations.size(), 1u);
    const station::StationReport& s = report.stations[0];
    EXPECT_EQ(s.station, station);
    EXPECT_EQ(report.nextUnit, 4);
    EXPECT_EQ(s.ok, 1);
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(s.voided, 1);
    EXPECT_EQ(s.held, 1);
    EXPECT_EQ(s.leases, 1);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.rowsPending, 4);
    EXPECT_EQ(s.programVersion, u"1.0.0.9");
    EXPECT_GT(s.lastContact, 1700000000);
    std::vector<station::Lease> open;
    ASSERT_TRUE(store.OpenLeases(line, station, open));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].recorded, (std::vector<int64_t>{1, 2}));
    // Every table is still there.
    station::InitOutcome outcome;
    ASSERT_TRUE(store.Init(u"", 1, outcome));
    EXPECT_FALSE(outcome.created);
}

TEST_F(LedgerOdbcTest, LeasesTakenAtOnceNeverShareANumber) {
    {
        OdbcSession session(Connection());
        station::SqlLineStore store(session);
        AddLine(store, u"race");
    }
    constexpr int kStations = 4, kLeases = 15, kSize = 3;
    std::mutex mutex;
    std::vector<station::Lease> leases;
    std::vector<std::thread> threads;
    for (int i = 0; i < kStations; ++i) {
        threads.emplace_back([&, i]() {
            OdbcSession session(Connection());
            station::SqlLineStore store(session);
            for (int k = 0; k < kLeases; ++k) {
                station::Lease lease;
                const StoreStatus status = store.TakeLease(u"race", u"S" + std::u16string(1, u'0' + i), kSize, lease);
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_TRUE(status) << Utf16ToUtf8(status.message);
                if (status) leases.push_back(lease);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::set<int64_t> numbers;
    for (const station::Lease& l : leases) {
        EXPECT_EQ(l.last - l.first + 1, kSize);
        for (int64_t n = l.first; n <= l.last; ++n) EXPECT_TRUE(numbers.insert(n).second) << n << " leased twice";
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kStations * kLeases * kSize));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kStations * kLeases * kSize);
}

// What the replaced calls say.
std::u16string gDbms;
std::u16string gDiagnostic;

SQLRETURN SQL_API OtherDbms(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    EXPECT_EQ(type, SQL_DBMS_NAME);
    std::wstring name = winkit::Wide(gDbms);
    wcsncpy(static_cast<wchar_t*>(value), name.c_str(), static_cast<size_t>(size) / sizeof(wchar_t));
    *length = static_cast<SQLSMALLINT>(name.size() * sizeof(wchar_t));
    return SQL_SUCCESS;
}

SQLRETURN SQL_API ConnectionLost(SQLHSTMT) { return SQL_ERROR; }

SQLRETURN SQL_API SaysWhatItKnows(SQLSMALLINT, SQLHANDLE, SQLSMALLINT record, SQLWCHAR* state, SQLINTEGER* native,
                                  SQLWCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    if (record > 1) return SQL_NO_DATA;
    wcscpy(reinterpret_cast<wchar_t*>(state), L"08S01");
    *native = 35;
    std::wstring text = winkit::Wide(gDiagnostic);
    wcsncpy(reinterpret_cast<wchar_t*>(message), text.c_str(), static_cast<size_t>(size));
    *length = static_cast<SQLSMALLINT>(text.size());
    return SQL_SUCCESS;
}

TEST_F(LedgerOdbcTest, ADatabaseOfAnotherKindIsRefusedByTheNameItAnswers) {
    OdbcSession session(Connection());
    station::SqlLineStore store(session);
    SystemCallOverrides calls;
    gDbms = u"MySQL";
    calls.Set(gOdbcCalls.SQLGetInfoW, OtherDbms);
    station::LineReport report;
    const StoreStatus status = store.Report(u"L1", report);
    EXPECT_EQ(status.kind, StoreStatus::Kind::kRefused);
    EXPECT_EQ(status.message, u"the data source is a MySQL database; a line's database is PostgreSQL (12 or later)");
    EXPECT_FALSE(session.Connected());
}

TEST_F(LedgerOdbcTest, APasswordTheDriverQuotesIsHidden) {
    std::u16string connection = Connection();
    const std::u16string password = station::ConnectionPassword(connection);
    ASSERT_FALSE(password.empty());
    OdbcSession session(connection);
    station::SqlLineStore store(session);
    AddLine(store, u"L1");
    station::Lease lease;
    {
        SystemCallOverrides calls;
        gDiagnostic = u"lost with PWD=" + password + u";Server=x\n\t(password " + password + u")\n";
        calls.Set(gOdbcCalls.SQLExecute, ConnectionLost);
        calls.Set(gOdbcCalls.SQLGetDiagRecW, SaysWhatItKnows);
        const StoreStatus status = store.TakeLease(u"L1", u"S1", 2, lease);
        EXPECT_EQ(status.kind, StoreStatus::Kind::kUnreachable);
        // On one line, as the driver's own line ends and tabs are blanks there.
        EXPECT_EQ(status.message, u"[08S01] lost with PWD=****;Server=x (password ****)");
        // The lost connection is closed; the next call makes it again.
        EXPECT_FALSE(session.Connected());
    }
    const StoreStatus status = store.TakeLease(u"L1", u"S1", 2, lease);
    EXPECT_TRUE(status) << Utf16ToUtf8(status.message);
}

// The connections the server holds for this test's user, the counting one included.
int64_t ServerConnections(OdbcSession& session) {
    station::SqlRows rows;
    const StoreStatus status = session.Run(
        "SELECT count(*) FROM pg_stat_activity WHERE usename = current_user AND datname = current_database()", {},
        &rows);
    EXPECT_TRUE(status) << Utf16ToUtf8(status.message);
    session.Commit();
    return rows.empty() ? -1 : std::stoll(Utf16ToUtf8(rows[0][0].text));
}
// The same once it is `expected`, or after 5 s: a closed connection's server process ends
// shortly after the client has gone.
int64_t ServerConnections(OdbcSession& session, int64_t expected) {
    int64_t now = ServerConnections(session);
    for (int i = 0; i < 100 && now != expected; ++i) {
        Sleep(50);
        now = ServerConnections(session);
    }
    return now;
}

TEST_F(LedgerOdbcTest, ALostConnectionIsClosedBeforeANewOneIsMade) {
    OdbcSession counter(Connection());
    ASSERT_TRUE(counter.Connect());
    const int64_t before = ServerConnections(counter);
    {
        OdbcSession session(Connection());
        station::SqlLineStore store(session);
        AddLine(store, u"L1");
        gDiagnostic = u"the connection has been lost";
        for (int i = 0; i < 10; ++i) {
            SystemCallOverrides calls;
            calls.Set(gOdbcCalls.SQLExecute, ConnectionLost);
            calls.Set(gOdbcCalls.SQLGetDiagRecW, SaysWhatItKnows);
            station::Lease lease;
            EXPECT_EQ(store.TakeLease(u"L1", u"S1", 1, lease).kind, StoreStatus::Kind::kUnreachable);
        }
        station::Lease lease;
        EXPECT_TRUE(store.TakeLease(u"L1", u"S1", 1, lease));
        EXPECT_EQ(ServerConnections(counter, before + 1), before + 1);
    }
    EXPECT_EQ(ServerConnections(counter, before), before);
}

TEST_F(LedgerOdbcTest, AWrongPasswordIsUnreachableAndNotShown) {
    std::u16string connection = Connection();
    const std::u16string password = station::ConnectionPassword(connection);
    const size_t at = connection.find(password);
    ASSERT_NE(at, std::u16string::npos);
    connection.replace(at, password.size(), password + u"x");
    OdbcSession session(connection);
    station::SqlLineStore store(session);
    station::LineReport report;
    const StoreStatus status = store.Report(u"L1", report);
    EXPECT_EQ(status.kind, StoreStatus::Kind::kUnreachable);
    EXPECT_NE(status.message.find(u"[08001]"), std::u16string::npos) << Utf16ToUtf8(status.message);
    EXPECT_EQ(status.message.find(password), std::u16string::npos) << Utf16ToUtf8(status.message);
}

TEST_F(LedgerOdbcTest, ASchemaOfAnotherVersionIsRefused) {
    OdbcSession admin(Connection());
    ASSERT_TRUE(admin.Connect());
    ASSERT_TRUE(admin.Run("UPDATE qdr_schema SET version = ?", {station::SqlNumber(2)}, nullptr));
    ASSERT_TRUE(admin.Commit());
    {
        OdbcSession session(Connection());
        station::SqlLineStore store(session);
        station::LineReport report;
        StoreStatus status = store.Report(u"L1", report);
        EXPECT_EQ(status.kind, StoreStatus::Kind::kRefused);
        EXPECT_EQ(
            status.message,
            u"the database's tables are of schema version 2, newer than this program knows (1): use a newer qdrset");
        station::InitOutcome outcome;
        status = store.Init(u"L9", 1, outcome);
        EXPECT_EQ(status.kind, StoreStatus::Kind::kRefused);
    }
    ASSERT_TRUE(admin.Run("UPDATE qdr_schema SET version = ?", {station::SqlNumber(1)}, nullptr));
    ASSERT_TRUE(admin.Commit());
}

}  // namespace
}  // namespace qdr
