#include "app/window_texts.h"

#include <algorithm>
#include <string>

#include "winkit/controls.h"

namespace qdr {

namespace {

// The child's rectangle in the parent's client area.
RECT ClientRectOf(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The width the text needs in the control's font.
int TextWidth(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    if (!dc) return 0;
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return extent.cx;
}

}  // namespace

void FitLabelToText(HWND dialog, int labelId, int neighbourId) {
    HWND label = GetDlgItem(dialog, labelId), neighbour = GetDlgItem(dialog, neighbourId);
    if (!label || !neighbour) return;
    const int needed = TextWidth(label, winkit::Window(label).Text());
    RECT client{};
    GetClientRect(label, &client);
    if (needed <= client.right) return;
    // Room for the font at another DPI, whose widths do not grow exactly with it.
    const int grow = needed - client.right + needed / 10 + 2;
    RECT l = ClientRectOf(dialog, label), n = ClientRectOf(dialog, neighbour);
    l.right += grow;
    n.left = std::min(n.right - 1, n.left + grow);
    MoveWindow(label, l.left, l.top, l.right - l.left, l.bottom - l.top, TRUE);
    MoveWindow(neighbour, n.left, n.top, n.right - n.left, n.bottom - n.top, TRUE);
}

}  // namespace qdr
