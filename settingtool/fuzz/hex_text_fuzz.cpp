// HexTextToBytes against a plain, obviously-correct reading of the same rules.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/hex_text.h"

namespace {

qdr::Bytes Reference(const std::u16string& text) {
    qdr::Bytes out;
    std::u16string pending;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
        if (std::u16string_view(u"0123456789ABCDEF").find(c) != std::u16string_view::npos) {
            pending.push_back(c);
            if (pending.size() == 2) {
                out.push_back(
                    static_cast<uint8_t>(std::stoi(std::string(pending.begin(), pending.end()), nullptr, 16)));
                pending.clear();
            }
        } else if (c == u'/') {
            const size_t j = text.find(u"\r\n", i);
            if (j == std::u16string::npos) break;
            i = j;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const qdr::Bytes bytes = qdr::HexTextToBytes(text);
    if (bytes != Reference(text)) std::abort();
    if (bytes.size() > text.size() / 2) std::abort();
    // Bytes -> hex text -> bytes is the identity.
    if (qdr::HexTextToBytes(qdr::BytesToHexText(bytes)) != bytes) std::abort();
    return 0;
}
