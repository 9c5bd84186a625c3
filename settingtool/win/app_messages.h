// The settings tool's two window messages, sent synchronously to the main window.
#pragma once

#include <windows.h>

namespace qdr {

// wParam: a NUL-terminated wide text to append as a status line (the receiver copies it);
// lParam 1 (wParam ignored): empty the status pane instead.
inline constexpr UINT WM_APP_LOG = WM_USER + 8;
// wParam nonzero enables the Set button, 0 disables it.
inline constexpr UINT WM_APP_ENABLE_SET = WM_USER + 9;

}  // namespace qdr
