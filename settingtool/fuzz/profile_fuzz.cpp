// The profile parser on any bytes: it never crashes or hangs, each refusal is a reason with a
// line number, and what it accepts is written back and read again as the same lines. Each
// value's braces and placeholders read the same after the window's escaping. Every line, checked
// or not, goes to the expansions too, which never drop text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "core/text.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

std::u16string WithoutBraces(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s)
        if (c != u'{' && c != u'}') out += c;
    return out;
}

// A value that no check has seen: its literal form keeps every character but braces, and both
// forms keep the text after the last piece, whatever the pieces are.
void CheckNoTextLost(std::u16string_view value) {
    Check(WithoutBraces(qdr::LiteralValue(value)) == WithoutBraces(value));
    const std::u16string marked = std::u16string(value) + u"|end";
    const auto endsMarked = [](const std::u16string& s) {
        return s.size() >= 4 && s.compare(s.size() - 4, 4, u"|end") == 0;
    };
    Check(endsMarked(qdr::LiteralValue(marked)) && endsMarked(qdr::ExpandPlaceholders(marked, 7)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= bytes.size();) {
        const size_t eol = std::min(bytes.find('\n', start), bytes.size());
        CheckNoTextLost(qdr::Utf8ToUtf16(bytes.substr(start, eol - start)));
        start = eol + 1;
    }
    std::vector<qdr::ProfileLine> lines;
    qdr::ProfileError error;
    if (!qdr::ParseProfile(bytes, lines, error)) {
        Check(error.line >= 1 && !error.reason.empty());
        Check(!qdr::ProfileErrorText(error).empty());
        return 0;
    }
    int previous = 0;
    for (const qdr::ProfileLine& line : lines) {
        Check(line.line > previous && !line.item.empty());
        previous = line.line;
        std::u16string reason;
        Check(qdr::CheckPlaceholders(line.value, reason));
        // What the window writes of a value's text reads back as that text, in and out of a batch.
        const std::u16string text = qdr::LiteralValue(line.value);
        const std::u16string written = qdr::EscapeBraces(text);
        Check(qdr::CheckPlaceholders(written, reason) && !qdr::HasPlaceholder(written));
        Check(qdr::LiteralValue(written) == text && qdr::ExpandPlaceholders(written, 7) == text);
        if (!qdr::HasPlaceholder(line.value)) Check(qdr::ExpandPlaceholders(line.value, 7) == text);
    }
    std::vector<qdr::ProfileLine> again;
    Check(qdr::ParseProfile(qdr::WriteProfile(lines), again, error));
    Check(again.size() == lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        Check(again[i].item == lines[i].item && again[i].hasValue == lines[i].hasValue);
        Check(again[i].value == lines[i].value);
    }
    return 0;
}
