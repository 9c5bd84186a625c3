// Paths as text, the way the programs read them: "\" and "/" both separate, and names compare
// without the case of the letters A to Z (as the file system compares the names we write).
#pragma once

#include <string>
#include <string_view>

namespace common {

namespace detail {
template <typename Char>
std::basic_string_view<Char> NameAfterLastSlash(std::basic_string_view<Char> path) {
    size_t start = path.size();
    while (start > 0 && path[start - 1] != Char('\\') && path[start - 1] != Char('/')) --start;
    return path.substr(start);
}
}  // namespace detail

// The last part of a path: the name after its last "\" or "/" (the whole path when it has none).
inline std::wstring_view NameAfterLastSlash(std::wstring_view path) { return detail::NameAfterLastSlash(path); }
inline std::u16string_view NameAfterLastSlash(std::u16string_view path) { return detail::NameAfterLastSlash(path); }

// One character as paths are compared: "/" as "\", A-Z as a-z.
constexpr char16_t FoldPathChar(char16_t c) {
    if (c == u'/') return u'\\';
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    return c;
}

// Whether `path` begins with `prefix`, compared as paths are.
inline bool PathStartsWith(std::u16string_view path, std::u16string_view prefix) {
    if (path.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldPathChar(path[i]) != FoldPathChar(prefix[i])) return false;
    return true;
}

// Whether two paths name the same file, compared as paths are.
inline bool SamePath(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && PathStartsWith(a, b);
}

}  // namespace common
