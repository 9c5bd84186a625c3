// Cutting a list at its separators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

enum class EmptyItems { kDrop, kKeep };

// The items of `list` between `separator`s, in order. Dropping empty items, "a,,b," gives a and
// b (a list of names); keeping them, it gives a, "", b and "" (positions that count).
template <typename Char>
std::vector<std::basic_string<Char>> SplitList(std::basic_string_view<Char> list, Char separator,
                                               EmptyItems empty = EmptyItems::kDrop) {
    std::vector<std::basic_string<Char>> items;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(separator, start);
        if (end == std::basic_string_view<Char>::npos) end = list.size();
        if (end > start || empty == EmptyItems::kKeep) items.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace common
