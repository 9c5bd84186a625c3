// The profile parser on any bytes: it never crashes or hangs, each refusal is a reason with a
// line number, and what it accepts is written back and read again as the same lines. Each
// value's braces and placeholders read the same after the window's escaping.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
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
