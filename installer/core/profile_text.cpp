#include "core/profile_text.h"

#include <algorithm>

namespace hbt {
namespace {

bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

std::u16string_view TrimStart(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}
std::u16string_view TrimEnd(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}
std::u16string_view Trim(std::u16string_view text) { return TrimEnd(TrimStart(text)); }

// The text as the system's strings hold it: up to its first NUL.
std::u16string_view UpToNul(std::u16string_view text) {
    const size_t nul = text.find(u'\0');
    return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// A value (or the fallback) into a buffer of `bufferChars` characters.
std::u16string CopyEntry(std::u16string_view value, size_t bufferChars) {
    if (bufferChars == 0) return u"";
    bool quoted = false;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        quoted = true;
        value.remove_prefix(1);
    }
    std::u16string copied(value.substr(0, std::min(value.size(), bufferChars - 1)));
    // The closing quote goes when the rest of the value fits; if it was cut off, the last
    // character kept goes in its place, as the system does.
    if (quoted && bufferChars >= value.size() && !copied.empty()) copied.pop_back();
    return copied;
}

std::u16string Utf16(std::string_view bytes, bool bigEndian) {
    std::u16string text((bytes.size() + 1) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned first = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned second = 2 * i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[2 * i + 1]) : 0u;
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

}  // namespace

std::u16string DecodeProfileText(std::string_view bytes, const ProfileDecoders& decoders) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return decoders.utf8(bytes.substr(3));
    if (StartsWith(bytes, "\xFF\xFE")) return Utf16(bytes.substr(2), false);
    if (StartsWith(bytes, "\xFE\xFF")) return Utf16(bytes.substr(2), true);
    return decoders.ansi(bytes);
}

std::u16string ProfileString(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                             std::u16string_view fallback, size_t bufferChars) {
    while (fallback.size() > 1 && fallback.back() == u' ') fallback.remove_suffix(1);
    bool inSection = false;  // in the first section of the name asked for
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !IsLineEnd(text[end])) ++end;
        const std::u16string_view line = Trim(text.substr(start, end - start));
        while (end < text.size() && IsLineEnd(text[end])) ++end;
        start = end;
        if (line.empty()) continue;

        const size_t closing = line.front() == u'[' ? line.rfind(u']') : std::u16string_view::npos;
        if (closing != std::u16string_view::npos) {
            // Only the first section of the name is looked at.
            if (inSection) break;
            inSection = SameName(UpToNul(Trim(line.substr(1, closing - 1))), section);
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) {
            // A key without a value gives the fallback.
            if (SameName(UpToNul(line), key)) break;
            continue;
        }
        if (SameName(UpToNul(TrimEnd(line.substr(0, equals))), key))
            return CopyEntry(UpToNul(TrimStart(line.substr(equals + 1))), bufferChars);
    }
    return CopyEntry(fallback, bufferChars);
}

}  // namespace hbt
