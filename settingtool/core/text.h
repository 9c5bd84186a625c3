// Text helpers of the portable core: UTF-8 <-> UTF-16 and the C run time's wide
// string-to-integer reading, which the catalogue, the entry checks and the port
// list all use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qdr {

// Invalid sequences become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Reads like _wtoi: leading blanks, tabs and line breaks are skipped, an optional sign
// is taken, then decimal digits up to the first other character. Text without digits
// gives 0; values beyond the 32-bit range saturate as _wtoi does.
int32_t WToI(std::u16string_view text);
// The same reading of 8-bit text (ASCII digits; other bytes only end the digits).
int32_t WToI(std::string_view text);

// Plain case-sensitive substring test.
inline bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

}  // namespace qdr
