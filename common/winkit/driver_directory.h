// The spooler's printer-driver directory.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace winkit {

using GetPrinterDriverDirectoryCall = BOOL(WINAPI*)(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE info,
                                                    DWORD size, LPDWORD needed);

// The local printer-driver directory of `environment` ("Windows x64"; null: the caller's
// own), read through `call` (GetPrinterDriverDirectoryW or a test's stand-in). Nothing when
// it cannot be read; the last error is then the call's.
std::optional<std::wstring> PrinterDriverDirectory(const wchar_t* environment, GetPrinterDriverDirectoryCall call);

}  // namespace winkit
