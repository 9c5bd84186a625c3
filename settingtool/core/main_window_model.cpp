#include "main_window_model.h"

#include <string>

#include "text.h"
#include "texts.h"

namespace qdr {

int32_t ItemPanelStack::Open(std::u16string name, int32_t height) {
    const int32_t top = entries_.empty() ? kFirstTop : entries_.back().bottom;
    entries_.push_back({std::move(name), top, top + height});
    return top;
}

namespace {

// The index in `order` of the first panel that cannot open, or -1.
int FirstRefused(const std::vector<int32_t>& heights, const std::vector<size_t>& order) {
    ItemPanelStack column;
    for (size_t i : order) {
        if (!column.CanOpen()) return static_cast<int>(i);
        column.Open(u"", heights[i]);
    }
    return -1;
}

}  // namespace

std::vector<size_t> PanelOpeningOrder(const std::vector<int32_t>& heights, int& refused) {
    std::vector<size_t> order(heights.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    refused = FirstRefused(heights, order);
    if (refused < 0 || order.empty()) return order;
    size_t tallest = 0;
    for (size_t i = 1; i < heights.size(); ++i)
        if (heights[i] > heights[tallest]) tallest = i;
    std::vector<size_t> reordered;
    for (size_t i : order)
        if (i != tallest) reordered.push_back(i);
    reordered.push_back(tallest);
    const int stillRefused = FirstRefused(heights, reordered);
    if (stillRefused >= 0) return order;  // refused either way: report it in the given order
    refused = -1;
    return reordered;
}

bool ItemPanelStack::Contains(std::u16string_view name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return true;
    return false;
}

std::vector<ItemPanelStack::Move> ItemPanelStack::Close(std::u16string_view name) {
    std::vector<Move> moves;
    size_t at = 0;
    while (at < entries_.size() && entries_[at].name != name) ++at;
    if (at == entries_.size()) return moves;
    int32_t top = entries_[at].top;
    for (size_t i = at + 1; i < entries_.size(); ++i) {
        const int32_t height = entries_[i].bottom - entries_[i].top;
        entries_[i].top = top;
        entries_[i].bottom = top + height;
        moves.push_back({entries_[i].name, top});
        top += height;
    }
    entries_.erase(entries_.begin() + static_cast<long>(at));
    return moves;
}

std::u16string BadPortLine() { return Tr(CodeText::kBadPortNumber); }

int32_t PortNumberFromText(std::u16string_view text, bool& badPort) {
    badPort = text.find(u"COM") == 1;
    if (badPort) return 0;
    if (text.find(u"USB") != std::u16string_view::npos) return WToI(text);
    if (text.size() <= 4) return 0;
    return WToI(text.substr(3, text.size() - 4));
}

std::u16string VersionLabel(int major, int minor, int third, int fourth) {
    const std::string s = "Ver " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(third) +
                          "." + std::to_string(fourth) + " REL";
    return std::u16string(s.begin(), s.end());
}

}  // namespace qdr
