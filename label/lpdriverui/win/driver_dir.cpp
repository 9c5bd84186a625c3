#include <vector>

#include "win/pages.h"

#include <winspool.h>

std::wstring PrinterDriverDirectory() {
    DWORD needed = 0;
    std::vector<BYTE> buffer(MAX_PATH * sizeof(WCHAR));
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return {};
        buffer.assign(needed, 0);
        if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed)) return {};
    }
    return std::wstring(reinterpret_cast<PCWSTR>(buffer.data()));
}
