// The system message table's text for an error code.
#pragma once

#include <windows.h>

#include <string>

namespace hbt {

// The text for `error` (default language), without the line break; empty when there is none.
std::wstring SystemErrorText(DWORD error);

}  // namespace hbt
