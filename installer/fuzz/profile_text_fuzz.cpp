// The reading of config.ini from its bytes: any bytes, as ANSI (one character per byte here), as
// UTF-8 and as UTF-16 in both byte orders. The name found fits the buffer, and the same text gives
// the same name whatever its encoding and its line ends.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/profile_text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::u16string OnePerByte(std::string_view bytes) {
    std::u16string text;
    for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

std::string Encoded(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const hbt::ProfileDecoders decoders{OnePerByte, OnePerByte};
    // The first byte picks the buffer's size, so that the cutting is reached.
    const size_t bufferChars = size > 0 ? data[0] : 260;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = hbt::DecodeProfileText(bytes, decoders);
    const std::u16string name = hbt::ProfileString(text, u"Company", u"Name", u"0", bufferChars);
    Check(name.size() < (bufferChars == 0 ? 1 : bufferChars));

    for (const bool bigEndian : {false, true}) {
        const std::u16string again = hbt::DecodeProfileText(Encoded(text, bigEndian), decoders);
        Check(again == text);
        Check(hbt::ProfileString(again, u"Company", u"Name", u"0", bufferChars) == name);
    }
    // A CR before every LF changes no line.
    std::u16string crlf;
    for (char16_t c : text) {
        if (c == u'\n') crlf += u'\r';
        crlf += c;
    }
    Check(hbt::ProfileString(crlf, u"Company", u"Name", u"0", bufferChars) == name);
    return 0;
}
