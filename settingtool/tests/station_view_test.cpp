// What the station window shows, from the station's events: each tile's state and texts, the
// counters, a tile taken over by a new USB printer, and the grid's columns.
#include "core/station_view.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "language_scope.h"

namespace qdr {
namespace {

using Kind = StationEvent::Kind;

StationEvent Event(Kind kind, std::u16string port, int64_t unit = 0) {
    StationEvent e;
    e.kind = kind;
    e.port = std::move(port);
    e.unit = unit;
    return e;
}

StationEvent Ended(std::u16string port, TileState result, std::u16string item = {}, std::u16string reason = {},
                   double seconds = 0) {
    StationEvent e = Event(Kind::kUnitEnded, std::move(port));
    e.result = result;
    e.item = std::move(item);
    e.reason = std::move(reason);
    e.seconds = seconds;
    return e;
}

StationEvent Started(std::u16string port, int64_t unit, int32_t items, double seconds = 0) {
    StationEvent e = Event(Kind::kUnitStarted, std::move(port), unit);
    e.total = items;
    e.seconds = seconds;
    return e;
}

StationEvent Sending(std::u16string port, std::u16string item, int32_t index) {
    StationEvent e = Event(Kind::kItemStarted, std::move(port));
    e.item = std::move(item);
    e.index = index;
    return e;
}

TEST(StationView, AUnitRunsAndItsResultStaysUntilTheNext) {
    StationView view;
    EXPECT_EQ(view.Apply(Event(Kind::kPortAdded, u"COM3")), 0);
    EXPECT_EQ(view.Apply(Event(Kind::kPortAdded, u"COM4")), 1);
    EXPECT_EQ(view.Tiles()[0].state, TileState::kIdle);
    EXPECT_EQ(view.Tiles()[0].label, u"COM3");

    EXPECT_EQ(view.Apply(Started(u"COM4", 7, 3)), 1);
    view.Apply(Sending(u"COM4", u"设置语言", 2));
    const Tile& tile = view.Tiles()[1];
    EXPECT_EQ(tile.state, TileState::kRunning);
    EXPECT_EQ(tile.unit, 7);
    EXPECT_EQ(tile.item, u"设置语言");
    EXPECT_EQ(tile.itemsSent, 1);  // the one being sent has not ended
    EXPECT_EQ(view.Running(), 1);
    view.Apply(Event(Kind::kBusy, u"COM4"));
    EXPECT_TRUE(tile.busyNote);

    view.Apply(Ended(u"COM4", TileState::kFailed, u"设置语言", u"ERROR"));
    EXPECT_EQ(tile.state, TileState::kFailed);
    EXPECT_EQ(tile.item, u"设置语言");
    EXPECT_EQ(tile.reason, u"ERROR");
    EXPECT_FALSE(tile.busyNote);
    EXPECT_EQ(tile.failed, 1);
    EXPECT_EQ(view.Failed(), 1);
    EXPECT_EQ(view.Running(), 0);
    // A stray line of a unit that has ended changes nothing.
    view.Apply(Sending(u"COM4", u"设置打印浓度", 3));
    EXPECT_EQ(tile.item, u"设置语言");

    view.Apply(Started(u"COM4", 9, 3));
    EXPECT_EQ(tile.state, TileState::kRunning);
    EXPECT_TRUE(tile.item.empty());
    EXPECT_TRUE(tile.reason.empty());
    view.Apply(Ended(u"COM4", TileState::kDone));
    EXPECT_EQ(tile.state, TileState::kDone);
    EXPECT_EQ(tile.unit, 9);
    EXPECT_EQ(tile.itemsSent, 3);
    EXPECT_EQ(tile.done, 1);
    EXPECT_EQ(view.Done(), 1);
    // Events of a port the window does not show, and the station's own.
    EXPECT_EQ(view.Apply(Started(u"COM9", 10, 1)), -1);
    StationEvent notice = Event(Kind::kNotice, {});
    notice.reason = u"the log cannot be written";
    EXPECT_EQ(view.Apply(notice), -1);
    EXPECT_EQ(view.Notice(), u"the log cannot be written");
    EXPECT_FALSE(view.Ended());
    view.Apply(Event(Kind::kEnded, {}));
    EXPECT_TRUE(view.Ended());
}

TEST(StationView, InterruptedUnitsAreShownAndCountedAsFailedOnlyWhenTheyRanHere) {
    StationView view;
    view.Apply(Event(Kind::kPortAdded, u"COM1"));
    view.Apply(Event(Kind::kPortAdded, u"COM2"));
    // What an earlier run left in the log.
    view.Apply(Event(Kind::kInterruptedBefore, u"COM1", 41));
    EXPECT_EQ(view.Tiles()[0].state, TileState::kInterrupted);
    EXPECT_EQ(view.Tiles()[0].unit, 41);
    EXPECT_EQ(view.Failed(), 0);
    // Cut short now.
    view.Apply(Started(u"COM2", 42, 2));
    view.Apply(Ended(u"COM2", TileState::kInterrupted));
    EXPECT_EQ(view.Tiles()[1].state, TileState::kInterrupted);
    EXPECT_EQ(view.Tiles()[1].failed, 1);
    EXPECT_EQ(view.Failed(), 1);
}

TEST(StationView, AUsbPrinterGoesAndComesBackAndANewOneTakesAGoneTile) {
    StationView view;
    for (int i = 0; i < 16; ++i) view.Apply(Event(Kind::kPortAdded, u"usb" + std::u16string(1, u'a' + i)));
    view.Apply(Started(u"usbc", 1, 1));
    view.Apply(Event(Kind::kPortGone, u"usbc"));  // its unit goes on until it fails
    EXPECT_EQ(view.Tiles()[2].state, TileState::kRunning);
    view.Apply(Ended(u"usbc", TileState::kFailed));
    view.Apply(Event(Kind::kPortGone, u"usbc"));
    EXPECT_EQ(view.Tiles()[2].state, TileState::kAbsent);
    EXPECT_EQ(view.Tiles()[2].failed, 1);
    view.Apply(Event(Kind::kPortAdded, u"usbc"));
    EXPECT_EQ(view.Tiles()[2].state, TileState::kIdle);
    EXPECT_EQ(view.Tiles()[2].failed, 1);  // the same tile, its counters kept

    // Sixteen tiles: a seventeenth printer takes the first tile whose printer has gone.
    EXPECT_EQ(view.Apply(Event(Kind::kPortAdded, u"usbq")), -1);
    view.Apply(Event(Kind::kPortGone, u"usbe"));
    EXPECT_EQ(view.Apply(Event(Kind::kPortAdded, u"usbq")), 4);
    EXPECT_EQ(view.Tiles()[4].port, u"usbq");
    EXPECT_EQ(view.Tiles()[4].state, TileState::kIdle);
    EXPECT_EQ(view.Tiles()[4].done + view.Tiles()[4].failed, 0);
    EXPECT_EQ(view.Tiles().size(), 16u);
}

TEST(StationView, UnitsPerHourFromTheFirstStart) {
    StationView view;
    view.Apply(Event(Kind::kPortAdded, u"COM1"));
    EXPECT_LT(view.UnitsPerHour(100), 0);
    view.Apply(Started(u"COM1", 1, 1, 1000));
    EXPECT_LT(view.UnitsPerHour(1010), 0);  // none ended yet
    view.Apply(Ended(u"COM1", TileState::kDone, {}, {}, 1010));
    view.Apply(Started(u"COM1", 2, 1, 1010));
    view.Apply(Ended(u"COM1", TileState::kFailed, {}, {}, 1020));
    EXPECT_DOUBLE_EQ(view.UnitsPerHour(1120), 2 * 3600.0 / 120);
    // Not a wild figure in the first minute.
    EXPECT_DOUBLE_EQ(view.UnitsPerHour(1020), 2 * 3600.0 / 60);
}

TEST(StationView, TileTextsInEachLanguage) {
    Tile tile;
    tile.label = u"COM5";
    tile.state = TileState::kFailed;
    tile.unit = 17;
    tile.item = u"设置语言";
    tile.reason = u"ERROR";
    tile.done = 12;
    tile.failed = 1;
    {
        const test::LanguageScope chinese(Language::kChinese);
        const TileTexts texts = TextsOf(tile, 3);
        EXPECT_EQ(texts.title, u"3  COM5");
        EXPECT_EQ(texts.state, u"失败");
        EXPECT_EQ(texts.unit, u"第 17 台");
        EXPECT_EQ(texts.item, u"设置语言");
        EXPECT_EQ(texts.reason, u"ERROR");
        EXPECT_EQ(texts.counters, u"完成 12 · 失败 1");
        EXPECT_EQ(StationCounters(120, 3, 409.6), u"完成 120　　失败 3　　每小时 410 台");
    }
    const test::LanguageScope english(Language::kEnglish);
    const TileTexts texts = TextsOf(tile, 3);
    EXPECT_EQ(texts.state, u"Failed");
    EXPECT_EQ(texts.unit, u"Unit 17");
    EXPECT_EQ(texts.item, u"Set language");
    EXPECT_EQ(texts.counters, u"12 done · 1 failed");
    EXPECT_EQ(StationCounters(0, 0, -1), u"Done 0    Failed 0    — units an hour");
    tile.busyNote = true;
    EXPECT_EQ(TextsOf(tile, 3).reason, u"Busy: this start was ignored");
    Tile idle;
    idle.label = u"COM1";
    EXPECT_TRUE(TextsOf(idle, 1).unit.empty());
    EXPECT_EQ(ProfileIdentity(u"shop.qdrprofile", u"0123456789abcdef"),
              u"Profile: shop.qdrprofile   SHA-256: 0123456789ab");
}

TEST(StationView, GridColumns) {
    // tiles -> columns: squares and near-squares, wider than tall.
    const int expected[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {6, 3}, {8, 4}, {9, 3}, {12, 4}, {16, 4}};
    for (const auto& [tiles, columns] : expected) EXPECT_EQ(GridColumns(tiles), columns) << tiles;
    EXPECT_EQ(GridColumns(16, 2), 6);
    EXPECT_EQ(GridColumns(4, 9), 4);  // never beyond one row
    EXPECT_EQ(GridColumns(40), 4);    // at most sixteen tiles
}

}  // namespace
}  // namespace qdr
