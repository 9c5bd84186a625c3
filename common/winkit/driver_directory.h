// The spooler's printer-driver directory.
#pragma once

#include <windows.h>

#include <string>

#include "core/status.h"

namespace winkit {

using GetPrinterDriverDirectoryCall = BOOL(WINAPI*)(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE info,
                                                    DWORD size, LPDWORD needed);

// The local printer-driver directory of `environment` ("Windows x64"; null: the caller's
// own), read through `call` (GetPrinterDriverDirectoryW or a test's stand-in); a failure
// carries the call's error.
common::Result<std::wstring> PrinterDriverDirectory(const wchar_t* environment, GetPrinterDriverDirectoryCall call);

}  // namespace winkit
