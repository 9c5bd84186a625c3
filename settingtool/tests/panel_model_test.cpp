#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/panel_model.h"
#include "core/text.h"

namespace qdr {
namespace {

using test::Item;

TEST(ChoiceLists, CatalogueDefaults) {
    const auto serial = BuildChoiceLists(Item(u"设置串口参数"));
    ASSERT_EQ(serial.size(), 6u);
    std::vector<std::u16string> selected;
    for (const auto& l : serial) selected.emplace_back(l.SelectedText());
    EXPECT_EQ(selected, (std::vector<std::u16string>{u"9600", u"XON/XOFF", u"7位", u"无", u"偶校验", u"忽略"}));
    EXPECT_EQ(serial[0].label, u"波特率");
    EXPECT_EQ(serial[0].options.size(), 8u);

    const auto slots = BuildChoiceLists(Item(u"下载位图"));
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].options.size(), 9u);  // tips, buttons and pictures join no list
    EXPECT_EQ(slots[0].SelectedText(), u"第一张");
    EXPECT_TRUE(BuildChoiceLists(Item(u"设置纸传感器")).empty());
}

TEST(ChoiceLists, PendingChoiceRules) {
    SettingItem item;
    auto head = [](std::u16string name, int def) { return test::Control(u"combohead", std::move(name), u"0", def); };
    const SettingControl combo = test::Control(u"combo", u"x", u"1");
    // A combo before any combohead is ignored; a negative def keeps the earlier choice; a
    // choice beyond the last entry selects nothing.
    item.controls = {combo, head(u"a", 1), combo, head(u"b", -1), combo, combo, head(u"c", 5), combo};
    const auto lists = BuildChoiceLists(item);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].options.size(), 2u);
    EXPECT_EQ(lists[0].selected, 1);
    EXPECT_EQ(lists[1].selected, 1);
    EXPECT_EQ(lists[2].selected, -1);
    EXPECT_EQ(lists[2].SelectedText(), u"");

    item.controls = {head(u"a", -1), combo};
    EXPECT_EQ(BuildChoiceLists(item)[0].selected, -1);
}

// The keystroke rule: each row types `keys` into an empty field and expects the text that
// stays and the refusal of the last key (null: accepted).
TEST(EditRule, Keystrokes) {
    auto config = [](int mode, int max, int min, int length, int maxlength, int minlength) {
        EditConfig c;
        c.Configure(mode, max, min, length, maxlength, minlength);
        return c;
    };
    const struct {
        EditConfig config;
        std::u16string keys;
        std::u16string text;
        EntryRefusal lastRefusal;
    } cases[] = {
        {config(1, 33, 0, 0, 0, 0), u"33", u"33", EntryRefusal::kNone},
        {config(1, 33, 0, 0, 0, 0), u"333", u"33", EntryRefusal::kOutOfRange},
        {config(1, 33, 0, 0, 0, 0), u"45", u"4", EntryRefusal::kOutOfRange},
        {config(1, 33, 0, 0, 0, 0), u"a", u"", EntryRefusal::kNotDigit},
        {config(1, 33, 0, 0, 0, 0), u"3.5", u"3.5", EntryRefusal::kNone},
        {config(1, 30000, 1, 0, 0, 0), u"0", u"", EntryRefusal::kOutOfRange},
        {config(1, 30000, 1, 0, 0, 0), u"\x16", u"", EntryRefusal::kNotDigit},  // Ctrl+V in digit mode
        {config(0, 0, 0, 6, 0, 0), u"1234567", u"123456", EntryRefusal::kTooLong},
        {config(0, 0, 0, 6, 0, 0), u"1234567\b", u"12345", EntryRefusal::kNone},
        {config(0, 0, 0, 0, 32, 1), std::u16string(33, u'x'), std::u16string(32, u'x'), EntryRefusal::kTooLong},
        {config(0, 0, 0, 0, 0, 4), u"a", u"", EntryRefusal::kTooLong},
        {config(0, 0, 0, 0, 0, 4), u".", u".", EntryRefusal::kNone},
        {config(0, 0, 0, 2, 0, 0), u"ab\x03", u"ab", EntryRefusal::kTooLong},  // control keys at the limit
        {config(0, 0, 0, 0, 0, 0), u"any text 任意", u"any text 任意", EntryRefusal::kNone},
    };
    for (const auto& c : cases) {
        std::u16string text;
        EntryRefusal refusal = EntryRefusal::kNone;
        for (char16_t key : c.keys) {
            refusal = CheckKeystroke(c.config, text, key);
            if (refusal != EntryRefusal::kNone) continue;
            if (key == 8) {
                if (!text.empty()) text.pop_back();
            } else {
                text.push_back(key);
            }
        }
        SCOPED_TRACE(Utf16ToUtf8(c.keys));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(refusal, c.lastRefusal);
    }
}

TEST(EditRule, ConfigureKeepsEarlierValuesForZeros) {
    EditConfig c;
    c.Configure(1, 10, 2, 3, 4, 5);
    c.Configure(0, -1, 0, 0, 0, 0);
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.max, 10);
    EXPECT_EQ(c.min, 2);
    EXPECT_EQ(c.length, 3);
    EXPECT_EQ(c.maxlength, 4);
    EXPECT_EQ(c.minlength, 5);
    c.Configure(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(c.max, 0);
}

TEST(EditRule, TypedTextAndCatalogueFields) {
    const SettingItem sensor = Item(u"设置纸传感器");
    const EditConfig c = EditConfigFor(*FindEditControl(sensor));
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(CheckTypedText(c, u"20"), EntryRefusal::kNone);
    EXPECT_EQ(CheckTypedText(c, u"40"), EntryRefusal::kOutOfRange);
    EXPECT_EQ(FindEditControl(Item(u"设置打印浓度")), nullptr);
}

}  // namespace
}  // namespace qdr

namespace qdr {
namespace {

int Height(std::u16string_view item) { return LayOutPanel(test::Item(item)).contentHeight; }

TEST(PanelLayout, ContentHeights) {
    EXPECT_EQ(Height(u"设置纸传感器"), 55);
    EXPECT_EQ(Height(u"下载位图"), 208);
    EXPECT_EQ(Height(u"设置串口参数"), 155);
    EXPECT_EQ(Height(u"设置碳带长度"), 65);
    EXPECT_EQ(Height(u"清除开机LOGO"), 5);
}

TEST(PanelLayout, Placements) {
    const PanelLayout sensor = LayOutPanel(test::Item(u"设置纸传感器"));
    ASSERT_EQ(sensor.placements.size(), 3u);
    EXPECT_EQ(sensor.placements[0].kind, PanelPlacement::kLabel);
    EXPECT_EQ(sensor.placements[0].text, u"纸传感器值:");
    EXPECT_EQ(sensor.placements[0].rect, (PanelRect{10, 5, 110, 25}));
    EXPECT_EQ(sensor.placements[1].rect, (PanelRect{110, 0, 310, 25}));
    EXPECT_EQ(sensor.placements[2].rect, (PanelRect{10, 25, 300, 50}));

    const PanelLayout download = LayOutPanel(test::Item(u"下载位图"));
    std::vector<PanelPlacement::Kind> kinds;
    for (const auto& p : download.placements) kinds.push_back(p.kind);
    EXPECT_EQ(kinds,
              (std::vector<PanelPlacement::Kind>{PanelPlacement::kLabel, PanelPlacement::kList, PanelPlacement::kTip,
                                                 PanelPlacement::kButton, PanelPlacement::kPicture}));
    EXPECT_EQ(download.placements[1].text, u"第一张");
    EXPECT_EQ(download.placements[3].rect, (PanelRect{10, 50, 210, 75}));
    EXPECT_EQ(download.placements[4].rect, (PanelRect{10, 75, 138, 203}));
    EXPECT_EQ(LayOutPanel(test::Item(u"设置碳带长度")).placements[2].rect, (PanelRect{10, 25, 300, 60}));

    // A tip of 19 characters keeps its row at 25 pixels; one of 20 makes it 35. A picture
    // taller than a row leaves the next row running up from its bottom.
    SettingItem item;
    item.controls = {test::Control(u"tip", std::u16string(19, u'x')), test::Control(u"tip", std::u16string(20, u'x')),
                     test::Control(u"picture"), test::Control(u"edit")};
    item.controls[2].width = 50;
    item.controls[2].height = 60;
    const PanelLayout l = LayOutPanel(item);
    EXPECT_EQ(l.placements[0].rect, (PanelRect{10, 0, 300, 25}));
    EXPECT_EQ(l.placements[1].rect, (PanelRect{10, 25, 300, 60}));
    EXPECT_EQ(l.placements[2].rect, (PanelRect{10, 60, 60, 120}));
    EXPECT_EQ(l.placements[3].rect, (PanelRect{10, 120, 210, 100}));
    EXPECT_EQ(l.contentHeight, 25 + 35 + 60 - 20 + 5);
}

}  // namespace
}  // namespace qdr
