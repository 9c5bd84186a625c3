// A number's decimal digits as UTF-16 text, for messages and logs.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// "-12" for -12; no grouping, no sign for positive numbers.
inline std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace common
