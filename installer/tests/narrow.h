// Test-only: UTF-16 text as ASCII for messages and recorded calls (other characters as '?').
#pragma once

#include <string>

namespace hbt::test {

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace hbt::test
