#include "winkit/driver_directory.h"

#include <cwchar>

namespace winkit {

common::Result<std::wstring> PrinterDriverDirectory(const wchar_t* environment, GetPrinterDriverDirectoryCall call) {
    constexpr char16_t kCall[] = u"GetPrinterDriverDirectoryW";
    std::wstring env = environment ? environment : L"";
    LPWSTR envArg = environment ? env.data() : nullptr;
    DWORD needed = 0;
    DWORD error = call(nullptr, envArg, 1, nullptr, 0, &needed) ? ERROR_INVALID_DATA : GetLastError();
    // The size is asked again when the directory grew between the two calls.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (needed < sizeof(wchar_t)) return common::Failed(kCall, error);
        std::wstring directory((needed + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
        const DWORD size = static_cast<DWORD>(directory.size() * sizeof(wchar_t));
        if (call(nullptr, envArg, 1, reinterpret_cast<BYTE*>(directory.data()), size, &needed)) {
            directory.resize(wcsnlen(directory.c_str(), directory.size()));
            return directory;
        }
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER || needed <= size) return common::Failed(kCall, error);
    }
    return common::Failed(kCall, error);
}

}  // namespace winkit
