// Test-only: runs a program of the build as a separate process, the way a script or a user
// would start it, with its own working folder and environment, and collects its standard
// output (and error) and exit code.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/status.h"
#include "winkit/handles.h"

namespace testkit {

struct ProgramOptions {
    std::wstring directory;  // the working folder; empty keeps the caller's
    // Variables set (or replaced) in the program's environment; an empty value removes one.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
};

// The exit code of a program that could not be started.
constexpr DWORD kNotStarted = 0xFFFFFFFF;
// The exit code of a program that had to be ended because it did not end in time.
constexpr DWORD kTimedOut = 0xFFFFFFFE;

// A program's exit code. It converts and compares as the DWORD it is; printed (by a failed
// assertion or a stream) it also tells why the program gave no code of its own: the call that
// failed to start it or to wait for it, with its error and the time, or the time-out.
class ExitCode {
public:
    ExitCode() = default;
    ExitCode(DWORD value) : value_(value) {}  // NOLINT: a code converts implicitly
    ExitCode(DWORD value, std::string why) : value_(value), why_(std::move(why)) {}
    operator DWORD() const { return value_; }  // NOLINT: and back, for comparisons
    DWORD value() const { return value_; }
    // Why there is no code of the program's own; empty when there is one.
    const std::string& why() const { return why_; }

private:
    DWORD value_ = kNotStarted;
    std::string why_;
};

std::ostream& operator<<(std::ostream& out, const ExitCode& code);

struct ProgramResult {
    ExitCode exitCode;   // kNotStarted when the program could not be started
    std::string output;  // standard output and error, as written
    // The call that failed to start the program, wait for it or read its output, with its
    // error; ok when none did.
    common::Status failure;
};

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts `exe` with the command-line `arguments`; false when it cannot be started, and
    // failure() and Why() say which call failed and how.
    bool Start(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options = {});
    DWORD id() const { return id_; }
    HANDLE process() const { return process_.get(); }
    // Waits for the program to end (ending it after `timeoutMs`) and reads its output.
    ProgramResult Finish(DWORD timeoutMs = kDefaultTimeoutMs);
    static constexpr DWORD kDefaultTimeoutMs = 120000;

    // The last failed call of Start or Finish, with its error; ok when none failed.
    const common::Status& failure() const { return failure_; }
    // That failure as a line for a test's message ("CreateProcessW \"X.exe\" failed at
    // 12:00:01.250: error 2, <the system's text>"); empty when none failed.
    const std::string& Why() const { return why_; }

private:
    // Keeps `error` of `call` (on `subject`, when there is one) as the failure; false.
    bool Fail(const char16_t* call, DWORD error, const std::wstring& subject);

    winkit::UniqueHandle process_;
    std::wstring outputPath_;
    DWORD id_ = 0;
    common::Status failure_;
    std::string why_;
};

// Start and Finish in one.
ProgramResult RunProgram(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options = {},
                         DWORD timeoutMs = Program::kDefaultTimeoutMs);

// The first visible top-level window of process `id`, waited for up to `timeoutMs`.
HWND WaitForWindowOf(DWORD id, DWORD timeoutMs);

// UTF-16 to UTF-8, for comparing with a program's output.
std::string Utf8(const std::wstring& text);

}  // namespace testkit
