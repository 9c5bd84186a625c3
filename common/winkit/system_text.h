// Texts the system keeps: an error code's message and the program's own path.
#pragma once

#include <windows.h>

#include <string>

namespace winkit {

// The system message table's text for `error` in the user's language (falling back as
// FormatMessage does), without trailing blanks and line breaks; empty when there is none.
std::wstring SystemErrorText(DWORD error);

// The full path of `module` (null: the program's file), however long; empty on failure.
std::wstring ModulePath(HMODULE module = nullptr);

}  // namespace winkit
