// The C run time's _wtoi reading, which the plug-in applies to profile values, offset edits
// and printer answers alike.
#pragma once

#include <cstdint>
#include <string_view>

namespace lpui {

// Leading blanks, tabs and line breaks are skipped, an optional sign is taken, then decimal
// digits up to the first other character. No digits gives 0; values beyond the 32-bit range
// saturate, as _wtoi does.
int32_t WToI(std::u16string_view text);

}  // namespace lpui
