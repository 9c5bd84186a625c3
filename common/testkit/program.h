// Test-only: runs a program of the build as a separate process, the way a script or a user
// would start it, with its own working folder and environment, and collects its standard
// output (and error) and exit code.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "winkit/handles.h"

namespace testkit {

struct ProgramOptions {
    std::wstring directory;  // the working folder; empty keeps the caller's
    // Variables set (or replaced) in the program's environment; an empty value removes one.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
};

// The exit code of a program that had to be ended because it did not end in time.
constexpr DWORD kTimedOut = 0xFFFFFFFE;

struct ProgramResult {
    DWORD exitCode = 0xFFFFFFFF;  // stays so when the program could not be started
    std::string output;           // standard output and error, as written
};

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts `exe` with the command-line `arguments`; false when it cannot be started.
    bool Start(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options = {});
    DWORD id() const { return id_; }
    HANDLE process() const { return process_.get(); }
    // Waits for the program to end (ending it after `timeoutMs`) and reads its output.
    ProgramResult Finish(DWORD timeoutMs = kDefaultTimeoutMs);
    static constexpr DWORD kDefaultTimeoutMs = 120000;

private:
    winkit::UniqueHandle process_;
    std::wstring outputPath_;
    DWORD id_ = 0;
};

// Start and Finish in one.
ProgramResult RunProgram(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options = {},
                         DWORD timeoutMs = Program::kDefaultTimeoutMs);

// The first visible top-level window of process `id`, waited for up to `timeoutMs`.
HWND WaitForWindowOf(DWORD id, DWORD timeoutMs);

// UTF-16 to UTF-8, for comparing with a program's output.
std::string Utf8(const std::wstring& text);

}  // namespace testkit
