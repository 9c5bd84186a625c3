// SHA-256 through the system's cryptography (BCrypt), for naming what a station runs.
#pragma once

#include <string>
#include <string_view>

namespace qdr {

// The digest of `bytes` as 64 lower-case hexadecimal digits; empty when the system cannot
// make it.
std::u16string Sha256Hex(std::string_view bytes);

}  // namespace qdr
