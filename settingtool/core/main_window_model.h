// The main window's decisions that need no window: the column of open item panels, the port
// number read from the port list's text, and the version label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qdr {

// The open item panels, top to bottom, in the order in which they were opened.
class ItemPanelStack {
public:
    struct Entry {
        std::u16string name;
        int32_t top;
        int32_t bottom;
    };
    struct Move {
        std::u16string name;
        int32_t top;
    };

    static constexpr int32_t kFirstTop = 20;
    static constexpr int32_t kLowestBottom = 400;  // no panel opens below a column this long

    // False when a panel is open and the column already reaches below kLowestBottom.
    bool CanOpen() const { return entries_.empty() || entries_.back().bottom <= kLowestBottom; }
    // Appends the panel; returns its top.
    int32_t Open(std::u16string name, int32_t height);
    // Removes the panel; the panels after it move up. Returns them with their new tops (in
    // order), or nothing when the name has no entry.
    std::vector<Move> Close(std::u16string_view name);
    bool Contains(std::u16string_view name) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

// The order in which panels of these heights open into an empty column: as given, or, when
// that overflows, with the tallest one moved last (the last panel may reach below the
// column's limit). `refused` is the index of the first panel that still cannot open, or -1.
std::vector<size_t> PanelOpeningOrder(const std::vector<int32_t>& heights, int& refused);

// The port number of the port list's text: "USB…" reads its leading number (0 for "USB口");
// otherwise the number between the first three characters and the last ("COM3:" gives 3).
// `badPort` is set for a text whose "COM" starts at its second character (the number is 0).
int32_t PortNumberFromText(std::u16string_view text, bool& badPort);
// The status line for such a text, in the current language.
std::u16string BadPortLine();

// "Ver 1.0.0.9 REL" from the four parts of the product version.
std::u16string VersionLabel(int major, int minor, int third, int fourth);

}  // namespace qdr
