#include "hex_text.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Sixteen characters that are all hex digits become eight bytes; false (nothing written)
// when any of them is not a digit, so that the caller reads them one by one.
inline bool SixteenDigits(const char16_t* s, uint8_t* dst) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    // Characters above 255 saturate to 0 or 255, neither of which is a digit.
    const __m128i c = _mm_packus_epi16(a, b);
    const __m128i digitValue = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i letterValue = _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10));
    const __m128i isLetter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) return false;
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDigit, digitValue), _mm_and_si128(isLetter, letterValue));
    // Each 16-bit lane holds a pair: the first digit in its low byte, the second in its high.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4);
    const __m128i low = _mm_srli_epi16(nibbles, 8);
    const __m128i bytes = _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
    return true;
}
#endif

}  // namespace

void AppendHexTextBytes(std::u16string_view text, Bytes& out) {
    const size_t n = text.size();
    const size_t start = out.size();
    out.resize(start + n / 2);
    uint8_t* dst = out.data() + start;
    const char16_t* s = text.data();
    int pending = -1;
    for (size_t i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Values are long runs of plain digits: take them sixteen at a time.
        while (pending < 0 && i + 16 <= n && SixteenDigits(s + i, dst)) {
            dst += 8;
            i += 16;
        }
        if (i >= n) break;
#endif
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

std::u16string SpacedHexText(const uint8_t* bytes, size_t count) {
    const std::u16string hex = BytesToHexText(bytes, count);
    std::u16string out;
    out.reserve(count * 3);
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out += u' ';
        out.append(hex, i, 2);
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
