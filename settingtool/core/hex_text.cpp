#include "hex_text.h"

#include <array>

namespace qdr {
namespace {

constexpr uint8_t kSkip = 0xFF;
constexpr uint8_t kComment = 0xFE;

// Value of each ASCII character as a hex digit, or what the parser does with it.
constexpr std::array<uint8_t, 128> MakeClassTable() {
    std::array<uint8_t, 128> t{};
    for (auto& v : t) v = kSkip;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 10);
    t['/'] = kComment;
    return t;
}
constexpr auto kClass = MakeClassTable();

}  // namespace

void AppendHexTextBytes(std::u16string_view text, Bytes& out) {
    const size_t n = text.size();
    const size_t start = out.size();
    out.resize(start + n / 2);
    uint8_t* dst = out.data() + start;
    const char16_t* s = text.data();
    int pending = -1;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Only ASCII can be a digit or "/": no other character upper-cases into "A".."F".
        const uint8_t k = c < 128 ? kClass[c] : kSkip;
        if (k < 16) {
            if (pending < 0) {
                pending = k;
            } else {
                *dst++ = static_cast<uint8_t>((pending << 4) | k);
                pending = -1;
            }
        } else if (k == kComment) {
            size_t j = text.find(u"\r\n", i);
            if (j == std::u16string_view::npos) break;
            i = j;  // the loop steps onto the LF, which is skipped like any other character
        }
    }
    out.resize(static_cast<size_t>(dst - out.data()));
}

Bytes HexTextToBytes(std::u16string_view text) {
    Bytes out;
    AppendHexTextBytes(text, out);
    return out;
}

std::u16string BytesToHexText(const uint8_t* bytes, size_t count) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out(count * 2, u'0');
    char16_t* d = out.data();
    for (size_t i = 0; i < count; ++i) {
        *d++ = kDigits[bytes[i] >> 4];
        *d++ = kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::u16string NumberToHexText(int32_t number, int min_digits) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    uint32_t v = static_cast<uint32_t>(number);
    char16_t buf[8];
    int len = 0;
    do {
        buf[len++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    std::u16string out;
    if (min_digits > len) out.assign(static_cast<size_t>(min_digits - len), u'0');
    while (len > 0) out.push_back(buf[--len]);
    return out;
}

bool BitStringToByte(std::u16string_view bits, uint8_t& byte) {
    byte = 0;
    if (bits.size() != 8) return false;
    for (int k = 0; k < 8; ++k) {
        if (bits[k] == u'1') byte |= static_cast<uint8_t>(1u << (7 - k));
    }
    return true;
}

}  // namespace qdr
