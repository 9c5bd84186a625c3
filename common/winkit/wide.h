// wchar_t and char16_t are the same UTF-16 units on Windows; these cross the boundary
// between the portable cores' strings and Win32's.
#pragma once

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

namespace winkit {

// Views without copying.
inline const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline const char16_t* U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

// Copies.
inline std::u16string U16(std::wstring_view s) { return std::u16string(U(s.data()), s.size()); }
inline std::wstring Wide(std::u16string_view s) { return std::wstring(W(s.data()), s.size()); }

}  // namespace winkit
