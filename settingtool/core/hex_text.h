// Hex text: the notation of every command code in the catalogue and of most values.
// Pairs of hex digits stand for bytes in the order written; any other character is
// skipped; "/" starts a comment that runs to the next CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qdr {

using Bytes = std::vector<uint8_t>;

// A digit left pending survives skipped characters and comments ("1 B" is 1B); a single
// digit left at the end is dropped; a "/" without a CR LF after it ends the text.
Bytes HexTextToBytes(std::u16string_view text);
// Appends to `out` instead of returning a new buffer.
void AppendHexTextBytes(std::u16string_view text, Bytes& out);

// Two upper-case digits per byte, no separators.
std::u16string BytesToHexText(const uint8_t* bytes, size_t count);
inline std::u16string BytesToHexText(const Bytes& bytes) { return BytesToHexText(bytes.data(), bytes.size()); }
// Two upper-case digits per byte, bytes separated by single blanks ("1B 2D 02"), for people.
std::u16string SpacedHexText(const uint8_t* bytes, size_t count);

// Lower-case hex with at least min_digits digits, zero-padded ("%.*x"); the number is
// formatted as its unsigned 32-bit pattern, as printf's %x does.
std::u16string NumberToHexText(int32_t number, int min_digits);

// Exactly eight characters, the first the most significant bit; "1" sets a bit, any
// other character leaves it 0. Fails (false, 0) for any other length.
bool BitStringToByte(std::u16string_view bits, uint8_t& byte);

}  // namespace qdr
