#include "core/log_line.h"

#include <cstdio>
#include <string>

#include "core/decimal.h"

namespace hbt {
namespace {

std::u16string Ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::u16string Field(std::u16string_view text) {
    std::u16string field(text);
    for (char16_t& c : field)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return field;
}

}  // namespace

std::u16string FormatLogTime(const LogTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second, time.millisecond);
    return Ascii(text);
}

std::u16string LogLine(const LogTime& time, std::u16string_view step, std::u16string_view arguments,
                       std::u16string_view result) {
    return FormatLogTime(time) + u"\t" + Field(step) + u"\t" + Field(arguments) + u"\t" + Field(result);
}

std::u16string LogResult(bool ok, unsigned long error, std::u16string_view systemText) {
    return LogResult(ok ? common::Succeeded() : common::Failed(u"", error), systemText);
}

std::u16string LogResult(const common::Status& status, std::u16string_view systemText) {
    if (status.ok) return u"ok";
    std::u16string result = common::ErrorCodeText(status);
    if (!systemText.empty()) result += u": " + std::u16string(systemText);
    return result;
}

std::u16string LogHeader(const LogTime& time, std::u16string_view version, std::u16string_view commandLine,
                         unsigned languageId, bool chinese) {
    char language[64];
    std::snprintf(language, sizeof language, "language 0x%04X, %s texts", languageId & 0xFFFFu,
                  chinese ? "Chinese" : "English");
    return LogLine(time, u"HBTInstaller " + std::u16string(version), commandLine, Ascii(language));
}

}  // namespace hbt
