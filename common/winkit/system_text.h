// Texts the system keeps: an error code's message and the program's own path.
#pragma once

#include <windows.h>

#include <string>

#include "core/status.h"

namespace winkit {

// The system message table's text for `error` in the user's language (falling back as
// FormatMessage does), without trailing blanks and line breaks; empty when there is none.
std::wstring SystemErrorText(DWORD error);
// The system's text for a failure's code, as its kind has one: a Win32 error's or an HRESULT's
// from the system's table, an NTSTATUS's from ntdll's; empty for a CONFIGRET, which has none.
std::wstring StatusErrorText(const common::Status& status);

// The full path of `module` (null: the program's file), however long; empty on failure.
std::wstring ModulePath(HMODULE module = nullptr);

}  // namespace winkit
