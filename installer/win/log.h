// The installer's log: every step of a run with its arguments and result, as UTF-8 lines,
// appended to the file of /log, or written to a new file of the run's own in %TEMP% (see
// OpenDefaultLog). One log per process; the steps write to it through LogStep and LogNote, which
// do nothing while no log is open.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/status.h"
#include "winkit/handles.h"

namespace hbt {

class LogFile {
public:
    // Opens `path` for appending, making it when missing: /log, the administrator's own choice.
    common::Status Open(const std::wstring& path);
    // Makes `path`, which must not exist yet: an existing file, or a link of that name, is
    // never opened.
    common::Status CreateNew(const std::wstring& path);
    bool is_open() const { return static_cast<bool>(file_); }
    // Appends one line and its line end.
    void WriteLine(std::u16string_view line);

private:
    winkit::UniqueFile file_;
};

// The log of a run without /log: a new file %TEMP%\HBTInstaller-YYYYMMDD-HHMMSS-XXXX.log (local
// time, XXXX four random hex digits), made with CREATE_NEW, so that an elevated run never writes
// into a file or through a link that the user's processes placed in the user's own %TEMP%; on a
// name that is taken it tries other random digits. `path` gets the name made.
common::Status OpenDefaultLog(LogFile& log, std::wstring& path);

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
