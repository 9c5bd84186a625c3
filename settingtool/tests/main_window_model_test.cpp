#include <gtest/gtest.h>

#include "core/main_window_model.h"

namespace qdr {
namespace {

TEST(ItemPanelStack, StacksMovesUpAndOverflows) {
    ItemPanelStack stack;
    EXPECT_TRUE(stack.CanOpen());
    EXPECT_EQ(stack.Open(u"a", 55), 20);
    EXPECT_EQ(stack.Open(u"b", 208), 75);
    EXPECT_EQ(stack.Open(u"c", 65), 283);
    const auto moves = stack.Close(u"a");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].name, u"b");
    EXPECT_EQ(moves[0].top, 20);
    EXPECT_EQ(moves[1].top, 228);
    EXPECT_EQ(stack.Entries().back().bottom, 293);
    EXPECT_TRUE(stack.Close(u"missing").empty());
    EXPECT_FALSE(stack.Contains(u"a"));

    // A panel may start as low as 400 pixels; then the column is full.
    ItemPanelStack full;
    full.Open(u"x", 380);  // bottom 400
    EXPECT_TRUE(full.CanOpen());
    full.Open(u"y", 1);  // bottom 401
    EXPECT_FALSE(full.CanOpen());
}

TEST(PortText, PortNumbers) {
    const struct {
        std::u16string text;
        int32_t number;
        bool bad;
    } cases[] = {
        {u"USB口", 0, false}, {u"COM1:", 1, false}, {u"COM12:", 12, false}, {u"", 0, false},
        {u"COM", 0, false},   {u"XCOM3:", 0, true}, {u"LPT2:", 2, false},   {u"12USB", 12, false},
    };
    for (const auto& c : cases) {
        bool bad = !c.bad;
        EXPECT_EQ(PortNumberFromText(c.text, bad), c.number) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(Version, Label) { EXPECT_EQ(VersionLabel(1, 0, 0, 9), u"Ver 1.0.0.9 REL"); }

// Panels opened from a profile: the tallest goes last only when that makes the column hold them.
TEST(PanelOpeningOrder, TallestLastWhenThatFits) {
    const struct {
        std::vector<int32_t> heights;
        std::vector<size_t> order;
        int refused;
    } cases[] = {
        {{}, {}, -1},
        {{55, 208, 65}, {0, 1, 2}, -1},
        {{155, 158, 30, 55, 30}, {0, 2, 3, 4, 1}, -1},  // as given, 418 before the last
        {{158, 30, 155, 30, 55, 30}, {1, 2, 3, 4, 5, 0}, -1},
        {{380, 5, 5}, {1, 2, 0}, -1},
        {{208, 155, 55, 30}, {1, 2, 3, 0}, -1},
        {{200, 200, 200}, {0, 1, 2}, 2},  // too many either way: refused in the order given
    };
    for (const auto& c : cases) {
        int refused = 0;
        EXPECT_EQ(PanelOpeningOrder(c.heights, refused), c.order) << c.heights.size();
        EXPECT_EQ(refused, c.refused) << c.heights.size();
    }
}

}  // namespace
}  // namespace qdr
