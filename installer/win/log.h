// The installer's log: every step of a run with its arguments and result, appended as UTF-8
// lines to the file of /log, or to %TEMP%\HBTInstaller.log. One log per process; the steps
// write to it through LogStep and LogNote, which do nothing while no log is open.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/status.h"
#include "winkit/handles.h"

namespace hbt {

class LogFile {
public:
    // Opens `path` for appending, making it when missing.
    common::Status Open(const std::wstring& path);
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

// One call: its arguments and its result, named by the result's call; a failure with its error
// code and the system's text.
void LogStep(std::u16string_view arguments, const common::Status& status);
// A decision or a message of the run.
void LogNote(std::u16string_view what, std::u16string_view detail);
// The run's first line: version, command line and the user's language.
void LogHeader(std::u16string_view commandLine, unsigned languageId, bool chinese);

// Logs `status` as LogStep does and returns it.
common::Status Logged(std::u16string_view arguments, common::Status status);

}  // namespace hbt
