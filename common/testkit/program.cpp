#include "testkit/program.h"

#include <cwctype>
#include <map>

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

bool Program::Start(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options) {
    // The output goes to a file, not a pipe: Wine's helper processes that a program starts (the
    // desktop, services) inherit its standard handles and outlive it, so a pipe would not end.
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t file[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"out", 0, file)) return false;
    outputPath_ = file;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    winkit::UniqueFile writeEnd(CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!writeEnd) return false;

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
        return false;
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
    if (!process_) return result;
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_.get(), kTimedOut);
        WaitForSingleObject(process_.get(), INFINITE);
    }
    GetExitCodeProcess(process_.get(), &result.exitCode);
    process_.reset();
    winkit::UniqueFile output(CreateFileW(outputPath_.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    char buffer[4096];
    DWORD read = 0;
    while (output && ReadFile(output.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        result.output.append(buffer, read);
    return result;
}

ProgramResult RunProgram(const std::wstring& exe, const std::wstring& arguments, const ProgramOptions& options,
                         DWORD timeoutMs) {
    Program program;
    if (!program.Start(exe, arguments, options)) return {};
    return program.Finish(timeoutMs);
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
