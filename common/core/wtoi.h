// The C run time's _wtoi reading, which the programs apply to catalogue numbers, entry
// texts, port names, printer names and printer answers alike.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// Leading blanks, tabs and line breaks are skipped, an optional sign is taken, then decimal
// digits up to the first other character. No digits give 0; values beyond the 32-bit range
// saturate, as _wtoi does, and then `inRange` (when given) is false.
int32_t WToI(std::u16string_view text, bool* inRange = nullptr);
// The same reading of 8-bit text (ASCII digits; other bytes only end the digits).
int32_t WToI(std::string_view text, bool* inRange = nullptr);

}  // namespace common
