// The shipped program's station window against virtual printers on COM1 to COM4 (run by
// with-vprinter.sh 1,2,3,4), and against USB fixture printers: QDRSettingTool.exe is started
// with --station as an operator's shortcut starts it, driven from this process by typed keys,
// and read back by its tiles' texts and its audit log. StationLedgerTest runs it on a line's
// database too (with-postgres.sh, which gives its connection string in QDR_PG_ODBC).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/texts.h"
#include "core/text.h"
#include "station/sql_line_store.h"
#include "station_remote.h"
#include "testkit/device_fixture.h"
#include "testkit/program.h"
#include "vprinter_control.h"
#include "win/odbc_session.h"
#include "win/ui_language.h"
#include "window_texts_fixture.h"
#include "winkit/wide.h"

namespace {

using qdr::test::InTestLanguage;
using qdr::test::TileText;

constexpr DWORD kUnitsMs = 60000;

std::wstring TempFolder(const std::wstring& name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring folder = std::wstring(dir) + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream(path.c_str(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's rows, without the header, each as its fields after the time.
std::vector<std::vector<std::string>> LogRows(const std::wstring& path) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream text(ReadBytes(path));
    std::string line;
    bool header = true;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header || line.empty()) {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, ',')) fields.push_back(field);
        if (line.back() == ',') fields.push_back("");
        fields.erase(fields.begin());  // the time
        rows.push_back(fields);
    }
    return rows;
}

std::set<std::string> UnitsOf(const std::vector<std::vector<std::string>>& rows) {
    std::set<std::string> units;
    for (const auto& row : rows) units.insert(row.at(0));
    return units;
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > deadline) return false;
        Sleep(50);
    }
    return true;
}

std::wstring Word(const wchar_t* chinese, const wchar_t* english) { return InTestLanguage(chinese, english); }
std::wstring UnitText(int64_t unit) {
    return winkit::Wide(qdr::Format(qdr::WindowText::kTileUnit, {common::Decimal(unit)}));
}
std::wstring CountersText(int64_t done, int64_t failed) {
    return winkit::Wide(qdr::Format(qdr::WindowText::kTileCounters, {common::Decimal(done), common::Decimal(failed)}));
}

class StationProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        qdr::win::UseUserLanguage();
        folder = TempFolder(L"qdr-station-e2e");
        log = folder + L"audit.csv";
        DeleteFileW(log.c_str());
    }
    void TearDown() override {
        if (program.process() && WaitForSingleObject(program.process(), 0) == WAIT_TIMEOUT) {
            if (HWND w = qdr::test::StationWindow(program.id())) PostMessageW(w, WM_CLOSE, 0, 0);
            CloseAnyQuestion(IDYES);
            program.Finish(30000);
        }
    }

    // Starts the program and waits for its station window.
    void Open(const std::wstring& arguments) {
        ASSERT_TRUE(program.Start(QDR_SETTINGTOOL_EXE, arguments));
        ASSERT_TRUE(WaitFor([&] { return (station = qdr::test::StationWindow(program.id())) != nullptr; }, 60000))
            << "no station window";
    }
    std::wstring Profile(const std::string& lines) {
        const std::wstring path = folder + L"shop.qdrprofile";
        WriteBytes(path, "# qdrset profile 2\r\n" + lines);
        return path;
    }
    std::wstring State(int tile) { return TileText(station, tile, TilePart::kState); }
    bool Running(int tile) { return State(tile) == Word(L"运行中", L"Running"); }
    // Every tile of `tiles` has ended a unit that started after `unitsBefore` units.
    bool Ended(std::initializer_list<int> tiles) {
        for (int t : tiles)
            if (Running(t) || TileText(station, t, TilePart::kUnit).empty()) return false;
        return true;
    }
    // A message box of the program's station window, answered with `button`; false when none showed.
    bool CloseAnyQuestion(int button, std::wstring* text = nullptr, DWORD timeoutMs = 5000) {
        HWND box = nullptr;
        const bool seen = WaitFor(
            [&] {
                box = nullptr;
                for (HWND w = GetTopWindow(nullptr); w; w = GetNextWindow(w, GW_HWNDNEXT)) {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    wchar_t cls[32] = {};
                    GetClassNameW(w, cls, 32);
                    if (pid == program.id() && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w) &&
                        GetDlgItem(w, button)) {
                        box = w;
                        break;
                    }
                }
                return box != nullptr;
            },
            timeoutMs);
        if (!seen) return false;
        if (text) *text = qdr::test::ControlText(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return true;
    }

    std::wstring folder, log;
    testkit::Program program;
    HWND station = nullptr;
};

// Four printers, the third answering ERROR to the language. The log was begun by qdrset, and
// the window goes on after its unit: the keys for every port start a unit on each; tiles 1, 2
// and 4 show done with their numbers, tile 3 failed with the item; the log holds the units. A
// second round by port numbers goes on from there, and qdrset again after the window.
TEST_F(StationProgramTest, FourPortsOneAnsweringError) {
    qdr::test::VPrinter third(3);
    ASSERT_TRUE(third.Connected());
    const std::wstring profile = Profile("设置蓝牙名称=Shop-{n:03}\r\n设置语言=简体中文\r\n清除开机LOGO\r\n");
    const std::wstring batch = L"set --job \"" + profile + L"\" --batch --port COM1 --count 1 --log \"" + log + L"\"";
    ASSERT_EQ(testkit::RunProgram(QDR_QDRSET_EXE, batch).exitCode, 0u);
    ASSERT_EQ(UnitsOf(LogRows(log)), (std::set<std::string>{"1"}));

    third.Fault("设置语言", "error");
    Open(L"--station \"" + profile + L"\" --ports COM1,COM2,COM3,COM4 --log \"" + log + L"\"");
    ASSERT_EQ(qdr::test::TileCount(station), 4);
    for (int tile = 0; tile < 4; ++tile) {
        EXPECT_EQ(TileText(station, tile, TilePart::kFrame),
                  std::to_wstring(tile + 1) + L"  COM" + std::to_wstring(tile + 1));
        EXPECT_EQ(State(tile), Word(L"空闲", L"Idle"));
    }
    for (const wchar_t* key : {L"1", L"2", L"3", L"4"}) qdr::test::TypeLine(station, key);
    ASSERT_TRUE(WaitFor([&] { return Ended({0, 1, 2, 3}); }, kUnitsMs)) << "the four units did not end";
    for (int tile : {0, 1, 3}) {
        EXPECT_EQ(State(tile), Word(L"完成", L"Done")) << "tile " << tile + 1;
        EXPECT_EQ(TileText(station, tile, TilePart::kUnit), UnitText(tile + 2));
    }
    EXPECT_EQ(State(2), Word(L"失败", L"Failed"));
    EXPECT_EQ(TileText(station, 2, TilePart::kUnit), UnitText(4));
    EXPECT_EQ(TileText(station, 2, TilePart::kItem), winkit::Wide(qdr::ItemDisplayName(u"设置语言")));
    EXPECT_NE(TileText(station, 2, TilePart::kReason), L"");
    std::vector<std::vector<std::string>> rows = LogRows(log);
    EXPECT_EQ(UnitsOf(rows), (std::set<std::string>{"1", "2", "3", "4", "5"}));
    for (const auto& row : rows) {
        if (row.at(2) == "设置语言") {
            EXPECT_EQ(row.at(4), row.at(1) == "COM3" ? "failed" : "ok") << row.at(0);
        }
    }

    // The second round: the printer answers well again; port numbers start it.
    third.Command("clear");
    qdr::test::TypeLine(station, L"3");
    qdr::test::TypeLine(station, L"1 2");
    ASSERT_TRUE(WaitFor(
        [&] {
            return TileText(station, 1, TilePart::kUnit) == UnitText(8) && Ended({0, 1, 2});
        },
        kUnitsMs));
    for (int tile : {0, 1, 2}) EXPECT_EQ(State(tile), Word(L"完成", L"Done")) << "tile " << tile + 1;
    EXPECT_EQ(TileText(station, 2, TilePart::kUnit), UnitText(6));
    EXPECT_EQ(TileText(station, 0, TilePart::kUnit), UnitText(7));
    EXPECT_EQ(State(3), Word(L"完成", L"Done"));  // its last result stays
    EXPECT_EQ(TileText(station, 3, TilePart::kUnit), UnitText(5));
    EXPECT_EQ(TileText(station, 2, TilePart::kCounters), CountersText(1, 1));

    PostMessageW(station, WM_CLOSE, 0, 0);  // nothing runs: it closes without asking
    EXPECT_EQ(program.Finish(30000).exitCode, 0u);
    ASSERT_EQ(testkit::RunProgram(QDR_QDRSET_EXE, batch).exitCode, 0u);
    rows = LogRows(log);
    EXPECT_EQ(UnitsOf(rows), (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

// Closing while two units run asks first; Yes cuts them short and their rows are written
// before the program ends. The units download a bitmap at 9600 baud on paced lines (51 s).
TEST_F(StationProgramTest, ClosingWhileTwoUnitsRunAsksAndWritesTheirRows) {
    qdr::test::VPrinter first(1), second(2);
    first.Command("pace on");
    second.Command("pace on");
    const std::vector<uint8_t> bitmap = qdr::test::MakeBmp({576, 680, 1, 0xFF});
    WriteBytes(folder + L"logo.bmp", std::string(bitmap.begin(), bitmap.end()));
    const std::wstring profile = Profile("设置蓝牙名称=Shop-{n:03}\r\n下载位图=第一张,logo.bmp\r\n");
    Open(L"--station \"" + profile + L"\" --ports COM1,COM2,COM3 --baud 9600 --log \"" + log + L"\"");
    qdr::test::TypeLine(station, L"1 2");
    const std::wstring bitmapItem = winkit::Wide(qdr::ItemDisplayName(u"下载位图"));
    ASSERT_TRUE(WaitFor(
        [&] {
            return TileText(station, 0, TilePart::kItem) == bitmapItem &&
                   TileText(station, 1, TilePart::kItem) == bitmapItem;
        },
        kUnitsMs));
    PostMessageW(station, WM_CLOSE, 0, 0);
    std::wstring question;
    ASSERT_TRUE(CloseAnyQuestion(IDYES, &question)) << "no question before closing";
    EXPECT_NE(question.find(L"2"), std::wstring::npos) << qdr::test::Narrow(question);
    const testkit::ProgramResult ended = program.Finish(30000);
    first.Command("pace off");
    second.Command("pace off");
    EXPECT_EQ(ended.exitCode, 0u);
    const std::vector<std::vector<std::string>> rows = LogRows(log);
    EXPECT_EQ(UnitsOf(rows), (std::set<std::string>{"1", "2"}));
    for (const char* unit : {"1", "2"}) {
        bool bitmapRow = false;
        for (const auto& row : rows)
            if (row.at(0) == unit && row.at(2) == "下载位图") {
                bitmapRow = true;
                EXPECT_NE(row.at(4), "ok") << "unit " << unit << " was not cut short";
            }
        EXPECT_TRUE(bitmapRow) << "unit " << unit << " has no row of its bitmap";
    }
}

// A station on every USB printer: fixture printers connected give tiles (Wine cannot open a
// fixture, so each unit fails); removed, their tiles become absent; connected again, they come
// back.
TEST_F(StationProgramTest, UsbPrintersGoAbsentAndComeBack) {
    testkit::DeviceFixture devices;
    for (const wchar_t* leftover : {L"USB\\VID_0483&PID_5720\\QDRSW1", L"USB\\VID_0483&PID_5720\\QDRSW2"})
        testkit::RemoveDevice(leftover);
    ASSERT_FALSE(devices.AddUsbPrinter(L"QDRSW1", 3, testkit::PortNumberStore::kDword, true).empty())
        << devices.error();
    ASSERT_FALSE(devices.AddUsbPrinter(L"QDRSW2", 4, testkit::PortNumberStore::kDword, true).empty())
        << devices.error();
    const std::wstring profile = Profile("设置蓝牙名称=Shop-{n:03}\r\n");
    Open(L"--station \"" + profile + L"\" --ports USB --log \"" + log + L"\"");
    ASSERT_TRUE(WaitFor([&] { return qdr::test::TileCount(station) == 2 && Ended({0, 1}); }, kUnitsMs));
    for (int tile : {0, 1}) EXPECT_EQ(State(tile), Word(L"失败", L"Failed"));
    devices.RemoveAll();
    const std::wstring absent = Word(L"未连接", L"Absent");
    ASSERT_TRUE(WaitFor([&] { return State(0) == absent && State(1) == absent; }, 10000))
        << qdr::test::Narrow(State(0)) << " " << qdr::test::Narrow(State(1));
    ASSERT_FALSE(devices.AddUsbPrinter(L"QDRSW1", 3, testkit::PortNumberStore::kDword, true).empty());
    // It comes back, and its next unit starts and ends there.
    ASSERT_TRUE(WaitFor([&] { return TileText(station, 0, TilePart::kCounters) == CountersText(0, 2) && !Running(0); },
                        kUnitsMs));
    EXPECT_EQ(State(0), Word(L"失败", L"Failed"));
    EXPECT_EQ(State(1), absent);
    EXPECT_EQ(qdr::test::TileCount(station), 2);
    EXPECT_EQ(UnitsOf(LogRows(log)).size(), 3u);
    PostMessageW(station, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Finish(30000).exitCode, 0u);
}

// The window's station on a line's database: the numbers come from the line's leases, every
// row reaches the server, the password is in no window text, log or state, and qdrset goes on
// with the same log and state. The database is read through the same ODBC layer as the
// stations use.
class StationLedgerTest : public StationProgramTest {
protected:
    void SetUp() override {
        StationProgramTest::SetUp();
        const wchar_t* connection = _wgetenv(L"QDR_PG_ODBC");
        const wchar_t* password = _wgetenv(L"QDR_PG_PASSWORD");
        ASSERT_TRUE(connection && password) << "QDR_PG_ODBC is not set: run the test through with-postgres.sh";
        odbc = connection;
        secret = password;
        DeleteFileW((log + L".ledger").c_str());
        session = std::make_unique<qdr::OdbcSession>(winkit::U16(odbc));
    }
    void TearDown() override {
        StationProgramTest::TearDown();
        // The schema as the other tests find it.
        if (session && session->Run("UPDATE qdr_schema SET version = 1", {}, nullptr)) session->Commit();
    }

    // The tables, and `line` starting at `first`, as qdrset ledger init makes them.
    void AddLine(const std::u16string& line, int64_t first) {
        qdr::station::SqlLineStore store(*session);
        qdr::station::InitOutcome outcome;
        const qdr::station::StoreStatus status = store.Init(line, first, outcome);
        ASSERT_TRUE(status) << qdr::Utf16ToUtf8(status.message);
    }
    // The first column of the first row a query returns, as text.
    std::string One(const std::string& sql, const std::vector<qdr::station::SqlParam>& params = {}) {
        qdr::station::SqlRows rows;
        const qdr::station::StoreStatus status = session->Run(sql, params, &rows);
        session->Commit();
        if (!status || rows.empty() || rows[0].empty()) return "?" + qdr::Utf16ToUtf8(status.message);
        return qdr::Utf16ToUtf8(rows[0][0].text);
    }
    std::wstring LedgerOptions(const wchar_t* line, const wchar_t* station, int lease) {
        return L" --ledger \"" + odbc + L"\" --line " + line + L" --station-name " + station + L" --lease " +
               std::to_wstring(lease);
    }
    // Every text the station window shows: its caption and each control's.
    std::vector<std::wstring> WindowTexts() {
        std::vector<std::wstring> texts = {qdr::test::ControlText(station)};
        for (HWND c = GetWindow(station, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            texts.push_back(qdr::test::ControlText(c));
        return texts;
    }
    void ExpectNoSecretIn(const std::string& where, const std::string& text) {
        EXPECT_EQ(text.find(qdr::Utf16ToUtf8(winkit::U16(secret))), std::string::npos)
            << where << " shows the password";
    }

    std::wstring odbc, secret;
    std::unique_ptr<qdr::OdbcSession> session;
};

TEST_F(StationLedgerTest, NumbersFromTheLineRowsOnTheServerThenQdrsetGoesOn) {
    AddLine(u"一号线", 1001);
    const std::wstring profile = Profile("设置蓝牙名称=Shop-{n}\r\n设置语言=简体中文\r\n");
    Open(L"--station \"" + profile + L"\" --ports COM1,COM2,COM3,COM4 --log \"" + log + L"\"" +
         LedgerOptions(L"一号线", L"窗口工位", 4));
    EXPECT_EQ(qdr::test::ControlText(GetDlgItem(station, CStationDlg::kLineId)),
              winkit::Wide(qdr::Format(qdr::WindowText::kStationLine, {u"一号线", u"窗口工位"})));
    qdr::test::TypeLine(station, L"a");
    ASSERT_TRUE(WaitFor([&] { return Ended({0, 1, 2, 3}); }, kUnitsMs)) << "the four units did not end";
    // Started in the ports' order, numbered from the line's first lease.
    for (int tile = 0; tile < 4; ++tile) {
        EXPECT_EQ(State(tile), Word(L"完成", L"Done")) << "tile " << tile + 1;
        EXPECT_EQ(TileText(station, tile, TilePart::kUnit), UnitText(1001 + tile));
    }
    EXPECT_EQ(UnitsOf(LogRows(log)), (std::set<std::string>{"1001", "1002", "1003", "1004"}));
    // Every row of the log reaches the server, beside the units.
    const std::vector<qdr::station::SqlParam> windowStation = {qdr::station::SqlText(u"窗口工位")};
    EXPECT_TRUE(WaitFor(
        [&] {
            return One("SELECT count(*) FROM qdr_row WHERE station = ?", windowStation) ==
                   std::to_string(LogRows(log).size());
        },
        20000))
        << One("SELECT count(*) FROM qdr_row WHERE station = ?", windowStation);
    EXPECT_EQ(One("SELECT string_agg(unit || ' ' || state, ',' ORDER BY unit) FROM qdr_unit "
                  "WHERE station = ? AND state <> 'void'",
                  windowStation),
              "1001 ok,1002 ok,1003 ok,1004 ok");
    for (const std::wstring& text : WindowTexts()) ExpectNoSecretIn(qdr::test::Narrow(text), testkit::Utf8(text));
    PostMessageW(station, WM_CLOSE, 0, 0);  // nothing runs: it closes without asking
    EXPECT_EQ(program.Finish(30000).exitCode, 0u);

    // qdrset goes on with the log and its state: the same log on the server, numbers after the
    // window's leases (whose numbers left were given up as the window closed).
    const testkit::ProgramResult batch =
        testkit::RunProgram(QDR_QDRSET_EXE, L"set --job \"" + profile + L"\" --batch --port COM1 --count 1 --log \"" +
                                                log + L"\"" + LedgerOptions(L"一号线", L"窗口工位", 4));
    ASSERT_EQ(batch.exitCode, 0u) << batch.output;
    ExpectNoSecretIn("qdrset's output", batch.output);
    const std::set<std::string> units = UnitsOf(LogRows(log));
    ASSERT_EQ(units.size(), 5u);
    const int64_t next = std::stoll(*units.rbegin());
    EXPECT_GT(next, 1004);
    EXPECT_EQ(One("SELECT state FROM qdr_unit WHERE unit = ?", {qdr::station::SqlNumber(next)}), "ok");
    EXPECT_EQ(One("SELECT count(DISTINCT log_id) FROM qdr_row WHERE station = ?", windowStation), "1");
    EXPECT_EQ(One("SELECT count(*) FROM qdr_row WHERE station = ?", windowStation),
              std::to_string(LogRows(log).size()));
    // Every number of the station's leases before the last one has its state.
    EXPECT_EQ(One("SELECT count(*) FROM qdr_lease l CROSS JOIN generate_series(l.first_unit, l.last_unit) n "
                  "LEFT JOIN qdr_unit u ON u.line = l.line AND u.unit = n "
                  "WHERE l.station = ? AND l.last_unit < ? AND u.unit IS NULL",
                  {qdr::station::SqlText(u"窗口工位"), qdr::station::SqlNumber(next)}),
              "0");
    ExpectNoSecretIn("the log", ReadBytes(log));
    ExpectNoSecretIn("the state beside the log", ReadBytes(log + L".ledger"));
}

// A line the database lacks is refused before any window opens, with qdrset's message. The
// database refuses the station during the run (its schema has changed under it): the window
// says why, starts nothing more, and closes without asking.
TEST_F(StationLedgerTest, ARefusalIsShownAndNothingMoreStarts) {
    AddLine(u"二号线", 1);
    const std::wstring profile = Profile("设置语言=简体中文\r\n");
    // A log of its own: the refused run's state beside it names the line it was started for.
    const std::wstring refusedLog = folder + L"refused.csv";
    DeleteFileW((refusedLog + L".ledger").c_str());
    ASSERT_TRUE(program.Start(QDR_SETTINGTOOL_EXE, L"--station \"" + profile + L"\" --ports COM1 --log \"" +
                                                       refusedLog + L"\"" + LedgerOptions(L"三号线", L"拒绝工位", 2)));
    std::wstring box;
    ASSERT_TRUE(CloseAnyQuestion(IDOK, &box, 60000)) << "no message box";
    EXPECT_NE(box.find(winkit::Wide(qdr::Format(qdr::CodeText::kLedgerNoLine, {u"三号线"}))), std::wstring::npos)
        << qdr::test::Narrow(box);
    ExpectNoSecretIn("the message box", testkit::Utf8(box));
    EXPECT_EQ(program.Finish(30000).exitCode, 2u);
    EXPECT_EQ(qdr::test::StationWindow(program.id()), nullptr);
    Open(L"--station \"" + profile + L"\" --ports COM1,COM2 --log \"" + log + L"\"" +
         LedgerOptions(L"二号线", L"拒绝工位", 2));
    // A newer schema, which the station sees once it connects again.
    ASSERT_TRUE(session->Run("UPDATE qdr_schema SET version = 2", {}, nullptr));
    ASSERT_TRUE(session->Commit());
    One("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() AND "
        "pid <> pg_backend_pid()");
    const std::u16string refused = qdr::Tr(qdr::CodeText::kLedgerRefusedStation);
    const std::wstring said = winkit::Wide(refused.substr(0, refused.find(u"{1}")));
    // Starts until one is refused: the lease's numbers may go first.
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!Running(0)) qdr::test::TypeLine(station, L"1");
            Sleep(500);
            return qdr::test::ControlText(GetDlgItem(station, CStationDlg::kNoticeId)).rfind(said, 0) == 0;
        },
        kUnitsMs))
        << qdr::test::Narrow(qdr::test::ControlText(GetDlgItem(station, CStationDlg::kNoticeId)));
    // The station has ended: nothing can be started, and it closes without asking.
    ASSERT_TRUE(WaitFor([&] { return !IsWindowEnabled(GetDlgItem(station, CStationDlg::kEntryId)); }, 20000));
    for (int tile : {0, 1})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(station, CStationDlg::TileControlId(tile, TilePart::kStart)))) << tile;
    EXPECT_LE(UnitsOf(LogRows(log)).size(), 2u) << "no number outside the lease";
    PostMessageW(station, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Finish(30000).exitCode, 0u);
}

}  // namespace
