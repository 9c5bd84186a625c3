#include "app/window_texts.h"

#include <algorithm>
#include <string>

#include "winkit/controls.h"
#include "winkit/wide.h"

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

void SetTexts(HWND dialog, std::initializer_list<ControlText> texts) {
    for (const ControlText& t : texts) {
        HWND target = t.id == 0 ? dialog : GetDlgItem(dialog, t.id);
        if (target) SetWindowTextW(target, winkit::W(Tr(t.text)));
    }
}

std::wstring FileFilter(std::initializer_list<FilterText> filters) {
    std::wstring out;
    for (const FilterText& f : filters) {
        out += winkit::Wide(Tr(f.name));
        out += L'\0';
        out += f.patterns;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

void FitLabelToText(HWND dialog, int labelId, int neighbourId) {
    // The templates are laid out for the Chinese texts.
    if (!EnglishTexts()) return;
    HWND label = GetDlgItem(dialog, labelId), neighbour = neighbourId ? GetDlgItem(dialog, neighbourId) : nullptr;
    if (!label || (neighbourId && !neighbour)) return;
    // Room for the font at another DPI, whose widths do not grow exactly with it.
    const int extent = TextWidth(label, winkit::Window(label).Text());
    const int needed = extent + extent / 10 + 2;
    RECT client{};
    GetClientRect(label, &client);
    if (needed <= client.right) return;
    const int grow = needed - client.right;
    RECT l = ClientRectOf(dialog, label);
    if (!neighbour) {  // a right-aligned label with room on its left
        l.left -= grow;
        MoveWindow(label, l.left, l.top, l.right - l.left, l.bottom - l.top, TRUE);
        return;
    }
    RECT n = ClientRectOf(dialog, neighbour);
    l.right += grow;
    n.left = std::min(n.right - 1, n.left + grow);
    MoveWindow(label, l.left, l.top, l.right - l.left, l.bottom - l.top, TRUE);
    MoveWindow(neighbour, n.left, n.top, n.right - n.left, n.bottom - n.top, TRUE);
}

}  // namespace qdr
