#include "testkit/program.h"

#include <cwchar>
#include <cwctype>
#include <map>

#include "winkit/system_text.h"
#include "winkit/wide.h"

namespace testkit {
namespace {

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The caller's environment with `changes` applied, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::map<std::wstring, std::wstring> variables;  // by upper-case name: names ignore case
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
            const std::wstring text = entry;
            const size_t equals = text.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (equals == std::wstring::npos) continue;
            variables[Upper(text.substr(0, equals))] = text;
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            variables.erase(Upper(name));
        } else {
            variables[Upper(name)] = name + L"=" + value;
        }
    }
    std::wstring block;
    for (const auto& [key, entry] : variables) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

struct WindowSearch {
    DWORD id;
    HWND found;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->id || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

bool Program::Fail(const char16_t* call, DWORD error, const std::wstring& subject) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    failure_ = common::Failed(call, error);
    wchar_t when[16] = {};
    swprintf(when, 16, L"%02u:%02u:%02u.%03u", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    std::wstring line = winkit::W(call);
    if (!subject.empty()) line += L" \"" + subject + L"\"";
    line += L" failed at " + std::wstring(when) + L": error " + std::to_wstring(error);
    const std::wstring text = winkit::SystemErrorText(error);
    if (!text.empty()) line += L", " + text;
    why_ = Utf8(line);
    return false;
}

bool Program::Start(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options) {
    failure_ = {};
    why_.clear();
    // The output goes to a file, not a pipe: Wine's helper processes that a program starts (the
    // desktop, services) inherit its standard handles and outlive it, so a pipe would not end.
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t file[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0) return Fail(u"GetTempPathW", GetLastError(), L"");
    if (length > MAX_PATH) return Fail(u"GetTempPathW", ERROR_BUFFER_OVERFLOW, L"");
    if (!GetTempFileNameW(folder, L"out", 0, file)) return Fail(u"GetTempFileNameW", GetLastError(), folder);
    outputPath_ = file;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    winkit::UniqueFile writeEnd(CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!writeEnd) return Fail(u"CreateFileW", GetLastError(), file);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    std::wstring environment;
    if (!options.environment.empty()) environment = EnvironmentBlock(options.environment);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(),
                        options.directory.empty() ? nullptr : options.directory.c_str(), &startup, &started))
        return Fail(u"CreateProcessW", GetLastError(), exe);
    process_.reset(started.hProcess);
    CloseHandle(started.hThread);
    id_ = started.dwProcessId;
    return true;
}

Program::~Program() {
    if (!outputPath_.empty()) DeleteFileW(outputPath_.c_str());
}

ProgramResult Program::Finish(DWORD timeoutMs) {
    ProgramResult result;
    if (!process_) {
        result.exitCode = ExitCode(kNotStarted, why_.empty() ? "not started" : "not started: " + why_);
        result.failure = failure_;
        return result;
    }
    std::string why;
    const DWORD waited = WaitForSingleObject(process_.get(), timeoutMs);
    if (waited == WAIT_TIMEOUT) {
        why = "did not end within " + std::to_string(timeoutMs) + " ms and was ended";
        TerminateProcess(process_.get(), kTimedOut);
        WaitForSingleObject(process_.get(), INFINITE);
    } else if (waited != WAIT_OBJECT_0) {
        Fail(u"WaitForSingleObject", GetLastError(), L"");
        why = why_;
    }
    DWORD code = kNotStarted;
    if (!GetExitCodeProcess(process_.get(), &code) && why.empty()) {
        Fail(u"GetExitCodeProcess", GetLastError(), L"");
        why = why_;
    }
    process_.reset();
    winkit::UniqueFile output(CreateFileW(outputPath_.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    if (!output && why.empty()) {
        Fail(u"CreateFileW", GetLastError(), outputPath_);
        why = "its output is lost: " + why_;
    }
    char buffer[4096];
    DWORD read = 0;
    while (output && ReadFile(output.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        result.output.append(buffer, read);
    result.exitCode = ExitCode(code, why);
    result.failure = failure_;
    return result;
}

ProgramResult RunProgram(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options,
                         DWORD timeoutMs) {
    Program program;
    program.Start(exe, arguments, options);
    return program.Finish(timeoutMs);
}

std::ostream& operator<<(std::ostream& out, const ExitCode& code) {
    out << code.value();
    if (!code.why().empty()) out << " (" << code.why() << ")";
    return out;
}

HWND WaitForWindowOf(DWORD id, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    winkit::UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id));
    if (process) WaitForInputIdle(process.get(), timeoutMs);  // its first message loop is running
    for (;;) {
        WindowSearch search{id, nullptr};
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount64() >= deadline) return search.found;
        Sleep(50);  // polls for a window of another process; nothing to wait on instead
    }
}

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace testkit
