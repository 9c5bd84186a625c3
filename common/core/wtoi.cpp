#include "core/wtoi.h"

#include <limits>

namespace common {
namespace {

template <typename Char>
int32_t ReadInt(std::basic_string_view<Char> text, bool* inRange) {
    size_t i = 0;
    // iswspace for the characters the C run time skips: blank, \t \n \v \f \r.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    bool fits = true;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) {  // saturate; more digits change nothing
            value = kLimit;
            fits = false;
        }
    }
    if (!negative && value == kLimit) fits = false;
    if (inRange) *inRange = fits;
    if (negative) return value >= kLimit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-value);
    return value >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

}  // namespace

int32_t WToI(std::u16string_view text, bool* inRange) { return ReadInt(text, inRange); }
int32_t WToI(std::string_view text, bool* inRange) { return ReadInt(text, inRange); }

}  // namespace common
