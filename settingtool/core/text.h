// Text helpers of the portable core: UTF-8 <-> UTF-16 and the C run time's wide
// string-to-integer reading, which the catalogue, the entry checks and the port
// list all use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/wtoi.h"

namespace qdr {

// Invalid sequences become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The C run time's _wtoi reading, of UTF-16 and of 8-bit text.
using common::WToI;

// A name as the tool's messages quote it: “name”.
inline std::u16string Quoted(std::u16string_view name) { return u"“" + std::u16string(name) + u"”"; }

// Plain case-sensitive substring test.
inline bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

}  // namespace qdr
