// The result of one Win32 call, with its error read at once.
#pragma once

#include <windows.h>

#include "core/status.h"

namespace winkit {

// The result of the call named `call` that returned `ok`: on failure the thread's last error,
// read before anything else can change it.
inline common::Status CallStatus(const char16_t* call, bool ok) {
    const DWORD error = ok ? 0 : GetLastError();
    return ok ? common::Succeeded(call) : common::Failed(call, error);
}

// A failure of `call` with the thread's last error.
inline common::Status LastErrorFailure(const char16_t* call) {
    const DWORD error = GetLastError();
    return common::Failed(call, error);
}

}  // namespace winkit
