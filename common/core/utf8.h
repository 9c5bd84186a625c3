// Strict UTF-8: text of outside files that must be UTF-8 as written (package lists), where a
// byte that is not is a fault of the file, not something to replace.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// UTF-8 to UTF-16; nothing for a byte sequence that is not UTF-8 (cut short, overlong forms,
// surrogates, code points past U+10FFFF).
std::optional<std::u16string> StrictUtf8ToUtf16(std::string_view text);

}  // namespace common
