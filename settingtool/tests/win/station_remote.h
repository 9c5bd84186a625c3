// Test-only: the station window of a running QDRSettingTool.exe seen from another process, as
// an operator's keyboard or a barcode scanner reaches it. Its tiles' texts are read with
// WM_GETTEXT, which the system copies across processes.
#pragma once

#include <windows.h>

#include <string>

#include "app/station_dialog.h"

namespace qdr::test {

struct StationSearch {
    DWORD process;  // 0: any
    HWND found;
};

inline BOOL CALLBACK FindStation(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<StationSearch*>(param);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // A dialog box with the station's counters and its first tile, whatever its language, once
    // it shows (its tiles are made before).
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(window) && (search->process == 0 || pid == search->process) &&
        GetDlgItem(window, CStationDlg::kCountersId) &&
        GetDlgItem(window, CStationDlg::TileControlId(0, TilePart::kFrame))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The station window of the process (0: of any), or null.
inline HWND StationWindow(DWORD process = 0) {
    StationSearch search{process, nullptr};
    EnumWindows(FindStation, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::wstring ControlText(HWND control) {
    wchar_t text[512] = {};
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &got))
        return L"";
    return text;
}

inline std::wstring TileText(HWND station, int tile, TilePart part) {
    return ControlText(GetDlgItem(station, CStationDlg::TileControlId(tile, part)));
}

inline int TileCount(HWND station) {
    int n = 0;
    while (GetDlgItem(station, CStationDlg::TileControlId(n, TilePart::kFrame))) ++n;
    return n;
}

// Keys as they arrive from a keyboard: the characters into the entry, then Enter, which the
// window's dialog manager turns into its default command.
inline void TypeLine(HWND station, const std::wstring& keys) {
    HWND entry = GetDlgItem(station, CStationDlg::kEntryId);
    for (wchar_t k : keys) PostMessageW(entry, WM_CHAR, k, 1);
    PostMessageW(entry, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(entry, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001));
}

}  // namespace qdr::test
