#include "station/connection_string.h"

#include <vector>

namespace qdr::station {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool IsWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Whether `text` at `at` holds `word` in any case.
bool WordAt(std::u16string_view text, size_t at, std::u16string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

// A password attribute found in the text: where its value starts and ends (end excluded).
struct Value {
    size_t begin = 0, end = 0;
};

// The password attributes' values, in order. A value is braced ("{a;b}", "}}" inside stands for
// "}"; an unclosed brace runs to the end) or runs to the next ';'.
std::vector<Value> PasswordValues(std::u16string_view text) {
    std::vector<Value> values;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && IsWordChar(text[i - 1])) continue;
        size_t key = 0;
        if (WordAt(text, i, u"password")) key = 8;
        else if (WordAt(text, i, u"pwd")) key = 3;
        if (key == 0) continue;
        size_t at = i + key;
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] != u'=') continue;
        ++at;
        Value value;
        value.begin = at;
        if (at < text.size() && text[at] == u'{') {
            size_t j = at + 1;
            while (j < text.size()) {
                if (text[j] == u'}') {
                    if (j + 1 < text.size() && text[j + 1] == u'}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            value.end = j;
        } else {
            size_t j = at;
            while (j < text.size() && text[j] != u';') ++j;
            value.end = j;
        }
        values.push_back(value);
        i = value.end > i ? value.end - 1 : i;
    }
    return values;
}

}  // namespace

std::u16string MaskPasswords(std::u16string_view text) {
    std::u16string out;
    size_t from = 0;
    for (const Value& v : PasswordValues(text)) {
        out.append(text.substr(from, v.begin - from));
        out.append(kPasswordMask);
        from = v.end;
    }
    out.append(text.substr(from));
    return out;
}

std::u16string ConnectionPassword(std::u16string_view connection) {
    const std::vector<Value> values = PasswordValues(connection);
    if (values.empty()) return {};
    // The last one holds, as drivers read a keyword given twice.
    std::u16string_view raw = connection.substr(values.back().begin, values.back().end - values.back().begin);
    if (raw.empty() || raw.front() != u'{') return std::u16string(raw);
    raw.remove_prefix(1);
    if (!raw.empty() && raw.back() == u'}') raw.remove_suffix(1);
    std::u16string password;
    for (size_t i = 0; i < raw.size(); ++i) {
        password += raw[i];
        if (raw[i] == u'}' && i + 1 < raw.size() && raw[i + 1] == u'}') ++i;
    }
    return password;
}

std::u16string HideSecret(std::u16string_view text, std::u16string_view secret) {
    std::u16string out = MaskPasswords(text);
    if (secret.empty()) return out;
    for (size_t at = out.find(secret); at != std::u16string::npos; at = out.find(secret, at + kPasswordMask.size()))
        out.replace(at, secret.size(), kPasswordMask);
    return out;
}

}  // namespace qdr::station
