#include "winkit/system_text.h"

#include "winkit/handles.h"

namespace winkit {

namespace {

std::wstring MessageText(DWORD source, HMODULE module, DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                                        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    UniqueLocal owner(text);
    if (length == 0 || !text) return L"";
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}

}  // namespace

std::wstring SystemErrorText(DWORD error) { return MessageText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error); }

std::wstring StatusErrorText(const common::Status& status) {
    const DWORD code = static_cast<DWORD>(status.error);
    switch (status.kind) {
    case common::ErrorKind::kWin32:
        return SystemErrorText(code);
    case common::ErrorKind::kHResult:
        // A Win32 error wrapped in an HRESULT has the Win32 error's text.
        return SystemErrorText(HRESULT_FACILITY(code) == FACILITY_WIN32 ? HRESULT_CODE(code) : code);
    case common::ErrorKind::kNtStatus: {
        // ntdll is loaded in every process; its message table holds the NTSTATUS texts on
        // Windows. Wine's has none: there the Win32 error that the status stands for is told.
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        std::wstring text = MessageText(FORMAT_MESSAGE_FROM_HMODULE, ntdll, code);
        using ToDosError = ULONG(WINAPI*)(LONG);
        const auto toDosError =
            ntdll
                ? reinterpret_cast<ToDosError>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")))
                : nullptr;
        if (text.empty() && toDosError) {
            const ULONG dos = toDosError(static_cast<LONG>(code));
            if (dos != ERROR_MR_MID_NOT_FOUND) text = SystemErrorText(dos);
        }
        return text;
    }
    case common::ErrorKind::kConfigRet:
        break;
    }
    return L"";
}

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"";
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut to the buffer: ask again with more room
    }
}

}  // namespace winkit
