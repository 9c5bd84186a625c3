// Text to a standard handle: UTF-16 through WriteConsoleW when the handle is a console,
// UTF-8 otherwise (pipes, files), so that output a script redirects is plain UTF-8.
#pragma once

#include <windows.h>

#include <string_view>

namespace winkit {

// Writes all of `text`, in pieces the console and the pipe take whole; stops at the first
// failed write. Does nothing for a null or invalid handle.
void WriteText(HANDLE handle, std::wstring_view text);

}  // namespace winkit
