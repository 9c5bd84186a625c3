#include "main_window_model.h"

#include <string>

#include "text.h"

namespace qdr {

int32_t ItemPanelStack::Open(std::u16string name, int32_t height) {
    const int32_t top = entries_.empty() ? kFirstTop : entries_.back().bottom;
    entries_.push_back({std::move(name), top, top + height});
    return top;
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
