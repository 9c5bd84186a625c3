// The lines of the installer's log: one per step, "time<TAB>step<TAB>arguments<TAB>result",
// and a header line at the start of each run. Written as UTF-8 by the Windows layer.
#pragma once

#include <string>
#include <string_view>

#include "core/status.h"

namespace hbt {

struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "2026-12-15 13:20:01.123".
std::u16string FormatLogTime(const LogTime& time);

// One line, without its line end. Tabs and line breaks inside a field become blanks, so every
// entry stays one line of four fields.
std::u16string LogLine(const LogTime& time, std::u16string_view step, std::u16string_view arguments,
                       std::u16string_view result);

// "ok", or "error 5: <the system's text>" for a Win32 error.
std::u16string LogResult(bool ok, unsigned long error, std::u16string_view systemText);
// "ok", or the code as its kind is written ("NTSTATUS 0xC0000034: <the system's text>").
std::u16string LogResult(const common::Status& status, std::u16string_view systemText);

// The first line of a run: the program's version, its command line and the user's language.
std::u16string LogHeader(const LogTime& time, std::u16string_view version, std::u16string_view commandLine,
                         unsigned languageId, bool chinese);

}  // namespace hbt
