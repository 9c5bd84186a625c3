// The installer's log: every step of a run with its arguments and result, appended as UTF-8
// lines to the file of /log, or to %TEMP%\HBTInstaller.log. One log per process; the steps
// write to it through LogStep and LogNote, which do nothing while no log is open.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "winkit/handles.h"

namespace hbt {

class LogFile {
public:
    // Opens `path` for appending, making it when missing; false with the last error set.
    bool Open(const std::wstring& path);
    bool is_open() const { return static_cast<bool>(file_); }
    // Appends one line and its line end.
    void WriteLine(std::u16string_view line);

private:
    winkit::UniqueFile file_;
};

// %TEMP%\HBTInstaller.log.
std::wstring DefaultLogPath();

// The log the steps write to; null for none. The caller keeps it alive while it is set.
void SetLog(LogFile* log);

// One step: its arguments and, when it failed, the error code with the system's text. The
// thread's last error is the same afterwards.
void LogStep(std::u16string_view step, std::u16string_view arguments, bool ok, DWORD error = 0);
// A decision or a message of the run.
void LogNote(std::u16string_view what, std::u16string_view detail);
// The run's first line: version, command line and the user's language.
void LogHeader(std::u16string_view commandLine, unsigned languageId, bool chinese);

// Logs the step whose result is `ok`, taking the failure's code from the last error, which it
// leaves unchanged; returns `ok`.
bool Logged(std::u16string_view step, std::u16string_view arguments, bool ok);

}  // namespace hbt
