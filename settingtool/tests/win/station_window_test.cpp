// The station window in-process, driven by a stand-in station whose events the test makes:
// what the operator types reaches the station, the tiles show each state, a close while units
// run asks first and cuts them short, and (StationDpiTest, run at 96, 144 and 192 DPI in each
// language) the grid of 4 and of 16 tiles fits the window with every text inside its control.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/station_dialog.h"
#include "app_fixture.h"
#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/texts.h"
#include "testkit/modal_driver.h"
#include "window_texts_fixture.h"
#include "winkit/controls.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

namespace {

using qdr::StationEvent;
using qdr::TileState;
using qdr::test::Pump;
using Kind = qdr::StationEvent::Kind;

// A station that does nothing itself: it records what the window asks, and the test makes its
// events.
class StandInStation final : public qdr::StationLink {
public:
    StandInStation(int ports, bool usb) : ports_(ports), usb_(usb) {}
    bool Begin(std::u16string&) override {
        for (int i = 1; i <= ports_; ++i) {
            StationEvent added;
            added.kind = Kind::kPortAdded;
            added.port = usb_ ? u"\\\\?\\usb#vid_0483&pid_5720#qdr" + common::Decimal(i) : u"COM" + common::Decimal(i);
            if (usb_) added.label = u"USB" + std::u16string(i < 10 ? u"00" : u"0") + common::Decimal(i);
            events_.Push(added);
        }
        return true;
    }
    qdr::StationEventQueue& Events() override { return events_; }
    void Start(const std::u16string& port) override { asked.push_back(port); }
    void StartAllIdle() override { asked.push_back(u"all"); }
    void End() override {
        asked.push_back(u"end");
        Push(Kind::kEnded, {});
    }
    void CutShort() override {
        asked.push_back(u"cut short");
        // As the core does: the running units end as interrupted, then the station.
        for (const std::u16string& port : running) {
            StationEvent ended;
            ended.kind = Kind::kUnitEnded;
            ended.port = port;
            ended.result = TileState::kInterrupted;
            events_.Push(ended);
        }
        Push(Kind::kEnded, {});
    }

    void Push(Kind kind, const std::u16string& port) {
        StationEvent event;
        event.kind = kind;
        event.port = port;
        events_.Push(event);
    }
    void Started(const std::u16string& port, int64_t unit, int32_t items) {
        StationEvent event;
        event.kind = Kind::kUnitStarted;
        event.port = port;
        event.unit = unit;
        event.total = items;
        event.seconds = qdr::StationSeconds();
        events_.Push(event);
        running.push_back(port);
    }
    void Sending(const std::u16string& port, const std::u16string& item, int32_t index) {
        StationEvent event;
        event.kind = Kind::kItemStarted;
        event.port = port;
        event.item = item;
        event.index = index;
        events_.Push(event);
    }
    void Ended(const std::u16string& port, TileState result, const std::u16string& item = {},
               const std::u16string& reason = {}) {
        StationEvent event;
        event.kind = Kind::kUnitEnded;
        event.port = port;
        event.result = result;
        event.item = item;
        event.reason = reason;
        event.seconds = qdr::StationSeconds();
        events_.Push(event);
        running.erase(std::remove(running.begin(), running.end(), port), running.end());
    }

    std::vector<std::u16string> asked;
    std::vector<std::u16string> running;

private:
    int ports_;
    bool usb_;
    qdr::StationEventQueue events_;
};

class StationWindowTest : public ::testing::Test {
protected:
    // With `line`: a station on that line's database.
    void Open(int ports, bool usb = false, const std::u16string& line = {}) {
        qdr::test::UseTestLanguage();
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        auto link = std::make_unique<StandInStation>(ports, usb);
        std::u16string error;
        ASSERT_TRUE(link->Begin(error));
        station = link.get();
        StationSetup setup;
        setup.profileName = u"shop.qdrprofile";
        setup.profileSha256 = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
        setup.logPath = u"C:\\line\\audit.csv";
        setup.usb = usb;
        if (!line.empty()) {
            setup.line = line;
            setup.stationName = u"PACK-STATION-07";
        }
        window = std::make_unique<CStationDlg>(setup, std::move(link));
        ASSERT_NE(window->Create(nullptr), nullptr);
        ShowWindow(window->hwnd(), SW_SHOW);
        Pump();
    }
    void TearDown() override {
        window.reset();
        Pump();
    }

    std::wstring Text(int tile, TilePart part) { return winkit::Window(window->TileControl(tile, part)).Text(); }
    static std::wstring Shown(const wchar_t* chinese, const wchar_t* english) {
        return qdr::test::InTestLanguage(chinese, english);
    }
    // Types into the entry as a keyboard or a scanner does, then Enter.
    void Type(const std::wstring& keys) {
        HWND entry = GetDlgItem(window->hwnd(), CStationDlg::kEntryId);
        for (wchar_t k : keys) SendMessageW(entry, WM_CHAR, k, 0);
        SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        Pump();
    }

    std::unique_ptr<CStationDlg> window;
    StandInStation* station = nullptr;
};

TEST_F(StationWindowTest, TypedPortNumbersAndAStartEveryIdlePort) {
    Open(4);
    ASSERT_EQ(window->View().Tiles().size(), 4u);
    Type(L"2");
    Type(L"1 3");
    Type(L"a");
    Type(L" A ");
    ASSERT_EQ(station->asked, (std::vector<std::u16string>{u"COM2", u"COM1", u"COM3", u"all", u"all"}));
    EXPECT_EQ(winkit::Window(GetDlgItem(window->hwnd(), CStationDlg::kEntryId)).Text(), L"");
    // A number beyond the ports starts nothing and says why; the next good line clears it.
    Type(L"5");
    Type(L"q");
    EXPECT_EQ(station->asked.size(), 5u);
    EXPECT_NE(winkit::Window(GetDlgItem(window->hwnd(), CStationDlg::kNoticeId)).Text().find(L"q"), std::wstring::npos);
    Type(L"4");
    EXPECT_EQ(station->asked.back(), u"COM4");
    EXPECT_EQ(winkit::Window(GetDlgItem(window->hwnd(), CStationDlg::kNoticeId)).Text(), L"");
    // The tile's button and the header's.
    winkit::Button(window->TileControl(2, TilePart::kStart)).Click();
    winkit::Button(GetDlgItem(window->hwnd(), CStationDlg::kStartAllId)).Click();
    EXPECT_EQ(station->asked,
              (std::vector<std::u16string>{u"COM2", u"COM1", u"COM3", u"all", u"all", u"COM4", u"COM3", u"all"}));
    // The typed keys go to the entry after a click.
    EXPECT_EQ(GetFocus(), GetDlgItem(window->hwnd(), CStationDlg::kEntryId));
}

TEST_F(StationWindowTest, TilesShowEachUnitAndKeepTheLastResult) {
    Open(4);
    EXPECT_EQ(Text(0, TilePart::kFrame), Shown(L"1  COM1", L"1  COM1"));
    EXPECT_EQ(Text(0, TilePart::kState), Shown(L"空闲", L"Idle"));
    station->Started(u"COM1", 17, 4);
    station->Sending(u"COM1", u"设置蓝牙名称", 2);
    station->Started(u"COM3", 18, 4);
    station->Sending(u"COM3", u"设置语言", 4);
    Pump();
    EXPECT_EQ(Text(0, TilePart::kState), Shown(L"运行中", L"Running"));
    EXPECT_EQ(Text(0, TilePart::kUnit), Shown(L"第 17 台", L"Unit 17"));
    EXPECT_EQ(Text(0, TilePart::kItem), winkit::Wide(qdr::ItemDisplayName(u"设置蓝牙名称")));
    EXPECT_EQ(SendMessageW(window->TileControl(0, TilePart::kProgress), PBM_GETPOS, 0, 0), 1);
    // A start on a busy port: the station ignores it, the tile says so.
    Type(L"1");
    EXPECT_EQ(station->asked.back(), u"COM1");
    EXPECT_EQ(Text(0, TilePart::kReason), Shown(L"正在设置：这次启动已忽略", L"Busy: this start was ignored"));
    EXPECT_EQ(Text(1, TilePart::kReason), L"");

    station->Ended(u"COM1", TileState::kDone);
    station->Ended(u"COM3", TileState::kFailed, u"设置语言", u"ERROR");
    Pump();
    EXPECT_EQ(Text(0, TilePart::kState), Shown(L"完成", L"Done"));
    EXPECT_EQ(Text(0, TilePart::kUnit), Shown(L"第 17 台", L"Unit 17"));
    EXPECT_EQ(Text(0, TilePart::kReason), L"");
    EXPECT_EQ(Text(0, TilePart::kCounters), Shown(L"完成 1 · 失败 0", L"1 done · 0 failed"));
    EXPECT_EQ(SendMessageW(window->TileControl(0, TilePart::kProgress), PBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(Text(2, TilePart::kState), Shown(L"失败", L"Failed"));
    EXPECT_EQ(Text(2, TilePart::kItem), winkit::Wide(qdr::ItemDisplayName(u"设置语言")));
    EXPECT_EQ(Text(2, TilePart::kReason), L"ERROR");
    EXPECT_EQ(Text(2, TilePart::kCounters), Shown(L"完成 0 · 失败 1", L"0 done · 1 failed"));
    const std::wstring counters = winkit::Window(GetDlgItem(window->hwnd(), CStationDlg::kCountersId)).Text();
    EXPECT_EQ(counters.find(Shown(L"完成 1", L"Done 1")), 0u) << qdr::test::Narrow(counters);
    // The result stays until the next unit starts there.
    station->Started(u"COM3", 19, 4);
    Pump();
    EXPECT_EQ(Text(2, TilePart::kState), Shown(L"运行中", L"Running"));
    EXPECT_EQ(Text(2, TilePart::kReason), L"");
    EXPECT_EQ(Text(2, TilePart::kItem), L"");
}

// A station on a line's database names the line and itself, and says what the database is
// doing until it does something else; what the operator types leaves that alone.
TEST_F(StationWindowTest, TheLineAndWhatItsDatabaseDoesAreShown) {
    Open(4, false, u"一号线");
    const auto text = [&](int id) { return winkit::Window(GetDlgItem(window->hwnd(), id)).Text(); };
    EXPECT_EQ(text(CStationDlg::kLineId),
              Shown(L"产线：一号线　工位：PACK-STATION-07", L"Line: 一号线    Station: PACK-STATION-07"));
    EXPECT_EQ(text(CStationDlg::kLineNewsId), L"");
    StationEvent news;
    news.kind = Kind::kLineNews;
    news.reason = qdr::Tr(qdr::WindowText::kStationLineWaiting);
    station->Events().Push(news);
    Pump();
    EXPECT_EQ(text(CStationDlg::kLineNewsId), winkit::Wide(news.reason));
    Type(L"9");
    Type(L"1");
    EXPECT_EQ(text(CStationDlg::kLineNewsId), winkit::Wide(news.reason));
    news.reason = qdr::Tr(qdr::WindowText::kStationLineGoingOn);
    station->Events().Push(news);
    Pump();
    EXPECT_EQ(text(CStationDlg::kLineNewsId), winkit::Wide(news.reason));
    // Without a line's database there is no such row.
    window.reset();
    Open(4);
    EXPECT_EQ(GetDlgItem(window->hwnd(), CStationDlg::kLineId), nullptr);
}

TEST_F(StationWindowTest, ClosingWhileUnitsRunAsksThenCutsThemShort) {
    Open(4);
    station->Started(u"COM1", 1, 4);
    station->Started(u"COM2", 2, 4);
    Pump();
    // No: nothing changes.
    {
        testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) { return d.hwnd == window->hwnd() ? 0 : IDNO; });
        SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_NE(boxes.seen()[0].text.find(L"2"), std::wstring::npos) << qdr::test::Narrow(boxes.seen()[0].text);
    }
    EXPECT_TRUE(IsWindow(window->hwnd()));
    EXPECT_FALSE(window->Closing());
    EXPECT_TRUE(station->asked.empty());
    // Yes: the running units are cut short and the window closes once the station has ended.
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) { return d.hwnd == window->hwnd() ? 0 : IDYES; });
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    ASSERT_EQ(station->asked, (std::vector<std::u16string>{u"cut short"}));
    EXPECT_TRUE(qdr::test::PumpUntil([&] { return !IsWindow(hwnd); }, 5000));
    EXPECT_EQ(window->View().Tiles()[0].state, TileState::kInterrupted);
}

TEST_F(StationWindowTest, ClosingAnIdleStationAsksNothing) {
    Open(2);
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) { return d.hwnd == window->hwnd() ? 0 : IDNO; });
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_TRUE(qdr::test::PumpUntil([&] { return !IsWindow(hwnd); }, 5000));
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(station->asked, (std::vector<std::u16string>{u"end"}));
}

// A station that ends by itself (its count done) keeps its tiles to be read, starts nothing
// more, and closes without asking.
TEST_F(StationWindowTest, AStationThatHasEndedClosesAtOnce) {
    Open(2);
    station->Started(u"COM1", 1, 4);
    station->Ended(u"COM1", TileState::kDone);
    station->Push(Kind::kEnded, {});
    Pump();
    EXPECT_EQ(Text(0, TilePart::kState), Shown(L"完成", L"Done"));
    EXPECT_FALSE(IsWindowEnabled(window->TileControl(1, TilePart::kStart)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window->hwnd(), CStationDlg::kEntryId)));
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) { return d.hwnd == window->hwnd() ? 0 : IDNO; });
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_TRUE(qdr::test::PumpUntil([&] { return !IsWindow(hwnd); }, 5000));
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_TRUE(station->asked.empty());
}

// Logging off or shutting down: the running units are cut short and the station has ended
// (their rows written) before the window answers.
TEST_F(StationWindowTest, TheEndOfTheSessionCutsTheRunningUnitsShort) {
    Open(2);
    station->Started(u"COM1", 1, 4);
    Pump();
    SendMessageW(window->hwnd(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(station->asked, (std::vector<std::u16string>{u"cut short"}));
    EXPECT_TRUE(window->View().Ended());
    EXPECT_EQ(window->View().Tiles()[0].state, TileState::kInterrupted);
}

// The main window's Station button: the panels' entries as the profile, the port list's COM
// ports as the station's, the log asked for; the station window opens on them and, with
// nothing run, closes without asking.
class StationFromMainWindowTest : public qdr::test::MainWindowTest {};

TEST_F(StationFromMainWindowTest, TheStationButtonRunsThePanels) {
    ASSERT_TRUE(Tick(L"设置打印浓度"));
    winkit::ComboBox(Panel(L"设置打印浓度")->ChoiceLists()[0]).Select(7);
    winkit::ComboBox ports(GetDlgItem(dialog->hwnd(), IDC_PORT));
    ASSERT_GT(ports.Count(), 1) << "no COM port in the port list";
    ports.Select(1);
    int comPorts = 0;
    for (int i = 0; i < ports.Count(); ++i)
        if (ports.ItemText(i).compare(0, 3, L"COM") == 0) ++comPorts;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"qdr-station-panels.csv";
    DeleteFileW(log.c_str());
    std::wstring profile;
    int tiles = -1;
    bool askedForLog = false;
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) {
        if (d.hwnd == dialog->hwnd()) return 0;
        HWND name = GetDlgItem(d.hwnd, 1148);  // the file dialog's name field
        if (!name) name = GetDlgItem(d.hwnd, 1152);
        if (name) {
            askedForLog = true;
            SetWindowTextW(name, log.c_str());
            return IDOK;
        }
        if (GetDlgItem(d.hwnd, CStationDlg::kProfileId)) {
            profile = winkit::Window(GetDlgItem(d.hwnd, CStationDlg::kProfileId)).Text();
            tiles = 0;
            while (GetDlgItem(d.hwnd, CStationDlg::TileControlId(tiles, TilePart::kFrame))) ++tiles;
            return IDCANCEL;
        }
        return IDOK;
    });
    winkit::Button(GetDlgItem(dialog->hwnd(), IDC_STATION)).Click();
    EXPECT_TRUE(askedForLog);
    EXPECT_NE(profile.find(winkit::Wide(qdr::Tr(qdr::WindowText::kStationFromPanels))), std::wstring::npos)
        << qdr::test::Narrow(profile);
    EXPECT_EQ(tiles, std::min(comPorts, 16));
    EXPECT_FALSE(boxes.timedOut());
}

// The window at the display's DPI (QDR_TEST_DPI) in the language under test: 4 and 16 tiles,
// in every state, with the longest item name, a reason and counters of four digits.
class StationDpiTest : public StationWindowTest {
protected:
    void Fill(int tiles) {
        std::u16string longest;
        for (const qdr::CatalogItemEnglish& item : qdr::CatalogItemsEnglish())
            if (qdr::ItemDisplayName(item.name).size() > qdr::ItemDisplayName(longest).size()) longest = item.name;
        // Four-digit counters on the first tile.
        const std::u16string first = window->View().Tiles()[0].port;
        for (int i = 0; i < 1234; ++i) {
            station->Started(first, 1 + i, 6);
            station->Ended(first, i < 1200 ? TileState::kDone : TileState::kFailed, longest,
                           qdr::ShownEnglish(u"The printer answered ERROR"));
        }
        const TileState states[] = {TileState::kIdle,   TileState::kRunning,     TileState::kDone,
                                    TileState::kFailed, TileState::kInterrupted, TileState::kAbsent};
        for (int i = 1; i < tiles; ++i) {
            const std::u16string port = window->View().Tiles()[static_cast<size_t>(i)].port;
            const int64_t unit = 123450 + i;
            switch (states[i % 6]) {
                case TileState::kRunning:
                    station->Started(port, unit, 6);
                    station->Sending(port, longest, 3);
                    station->Push(Kind::kBusy, port);
                    break;
                case TileState::kDone:
                    station->Started(port, unit, 6);
                    station->Ended(port, TileState::kDone);
                    break;
                case TileState::kFailed:
                    station->Started(port, unit, 6);
                    station->Ended(port, TileState::kFailed, longest, qdr::ShownEnglish(u"The printer answered ERROR"));
                    break;
                case TileState::kInterrupted: {
                    StationEvent before;
                    before.kind = Kind::kInterruptedBefore;
                    before.port = port;
                    before.unit = unit;
                    station->Events().Push(before);
                    break;
                }
                case TileState::kAbsent:
                    station->Push(Kind::kPortGone, port);
                    break;
                case TileState::kIdle:
                    break;
            }
        }
        Pump();
    }

    // Every tile inside the client area below the header, none over another, each control of
    // a tile inside its tile; every text fits its control.
    void ExpectGridFits(int tiles) {
        ASSERT_EQ(static_cast<int>(window->View().Tiles().size()), tiles);
        RECT client{};
        GetClientRect(window->hwnd(), &client);
        std::vector<RECT> frames;
        for (int i = 0; i < tiles; ++i) {
            RECT frame{};
            GetWindowRect(window->TileControl(i, TilePart::kFrame), &frame);
            MapWindowPoints(nullptr, window->hwnd(), reinterpret_cast<POINT*>(&frame), 2);
            EXPECT_GE(frame.left, 0) << "tile " << i;
            EXPECT_LE(frame.right, client.right) << "tile " << i;
            EXPECT_LE(frame.bottom, client.bottom) << "tile " << i;
            for (const RECT& other : frames) {
                RECT both{};
                EXPECT_FALSE(IntersectRect(&both, &frame, &other)) << "tile " << i << " overlaps another";
            }
            for (int part = 1; part < static_cast<int>(TilePart::kCount); ++part) {
                RECT r{};
                GetWindowRect(window->TileControl(i, static_cast<TilePart>(part)), &r);
                MapWindowPoints(nullptr, window->hwnd(), reinterpret_cast<POINT*>(&r), 2);
                RECT inside{};
                IntersectRect(&inside, &r, &frame);
                EXPECT_TRUE(EqualRect(&inside, &r)) << "tile " << i << " part " << part << " outside its tile";
            }
            frames.push_back(frame);
        }
        // The header's controls above the first row.
        for (int id = CStationDlg::kProfileId; id <= CStationDlg::kLineNewsId; ++id) {
            HWND c = GetDlgItem(window->hwnd(), id);
            if (!c) continue;
            RECT r{};
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, window->hwnd(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.bottom, frames[0].top) << "header control " << id;
            EXPECT_LE(r.right, client.right) << "header control " << id;
        }
        qdr::test::ExpectTextsFit(window->hwnd());
    }

    void ExpectLanguage() {
        std::vector<qdr::test::ShownText> texts;
        qdr::test::CollectTexts(window->hwnd(), texts);
        for (const qdr::test::ShownText& t : texts) {
            if (qdr::CurrentLanguage() == qdr::Language::kPseudo) qdr::test::ExpectPseudoMarked(t.where, t.text);
            if (qdr::CurrentLanguage() == qdr::Language::kEnglish) {
                EXPECT_FALSE(qdr::test::HasChinese(t.text)) << t.where << ": " << qdr::test::Narrow(t.text);
            }
        }
    }
};

TEST_F(StationDpiTest, FourTilesFit) {
    Open(4);
    EXPECT_EQ(window->Dpi(), winkit::SystemDpi());
    Fill(4);
    ExpectGridFits(4);
    ExpectLanguage();
}

TEST_F(StationDpiTest, SixteenTilesFit) {
    Open(16);
    Fill(16);
    ExpectGridFits(16);
    ExpectLanguage();
}

TEST_F(StationDpiTest, UsbTilesFit) {
    Open(4, true);
    Fill(4);
    EXPECT_EQ(GetDlgItem(window->hwnd(), CStationDlg::kEntryId), nullptr);  // nothing to type on USB
    ExpectGridFits(4);
    ExpectLanguage();
}

// A station on a line's database: the line's row, with the longest of what the database may be
// doing to the station, fits above the tiles.
TEST_F(StationDpiTest, TheLinesRowFits) {
    // The line's name is the user's: in the language under test, so that the check of the
    // window's own texts holds.
    Open(16, false, winkit::U16(qdr::test::InTestLanguage(L"一号线", L"Line 1")));
    Fill(16);
    std::u16string longest;
    for (qdr::WindowText id : {qdr::WindowText::kStationLineUnreachable, qdr::WindowText::kStationLineReachedAgain,
                               qdr::WindowText::kStationLineWaiting, qdr::WindowText::kStationLineGoingOn})
        if (qdr::Tr(id).size() > longest.size()) longest = qdr::Tr(id);
    StationEvent news;
    news.kind = Kind::kLineNews;
    news.reason = longest;
    station->Events().Push(news);
    Pump();
    EXPECT_EQ(winkit::Window(GetDlgItem(window->hwnd(), CStationDlg::kLineNewsId)).Text(), winkit::Wide(longest));
    ExpectGridFits(16);
    ExpectLanguage();
}

TEST_F(StationDpiTest, DpiChangeLaysTheTilesOutAgain) {
    Open(16);
    Fill(16);
    const UINT first = window->Dpi(), second = first == 96 ? 144 : 96;
    RECT r{};
    GetWindowRect(window->hwnd(), &r);
    SendMessageW(window->hwnd(), WM_DPICHANGED, MAKEWPARAM(second, second), reinterpret_cast<LPARAM>(&r));
    Pump();
    EXPECT_EQ(window->Dpi(), second);
    ExpectGridFits(16);
    SendMessageW(window->hwnd(), WM_DPICHANGED, MAKEWPARAM(first, first), reinterpret_cast<LPARAM>(&r));
    Pump();
    ExpectGridFits(16);
}

}  // namespace
