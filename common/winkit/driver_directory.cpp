#include "winkit/driver_directory.h"

#include <cwchar>

namespace winkit {

std::optional<std::wstring> PrinterDriverDirectory(const wchar_t* environment, GetPrinterDriverDirectoryCall call) {
    std::wstring env = environment ? environment : L"";
    LPWSTR envArg = environment ? env.data() : nullptr;
    DWORD needed = 0;
    call(nullptr, envArg, 1, nullptr, 0, &needed);
    // The size is asked again when the directory grew between the two calls.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (needed < sizeof(wchar_t)) return std::nullopt;
        std::wstring directory((needed + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
        const DWORD size = static_cast<DWORD>(directory.size() * sizeof(wchar_t));
        if (call(nullptr, envArg, 1, reinterpret_cast<BYTE*>(directory.data()), size, &needed)) {
            directory.resize(wcsnlen(directory.c_str(), directory.size()));
            return directory;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace winkit
