#include "app/window_texts.h"

#include <algorithm>
#include <string>

#include "winkit/controls.h"
#include "winkit/dpi.h"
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

void FitButtonPair(HWND dialog, int leftId, int rightId, int frameId) {
    if (!EnglishTexts()) return;
    HWND left = GetDlgItem(dialog, leftId), right = GetDlgItem(dialog, rightId), frame = GetDlgItem(dialog, frameId);
    if (!left || !right || !frame) return;
    const int dpi = static_cast<int>(winkit::WindowDpi(dialog));
    const auto px = [&](int at96) { return MulDiv(at96, dpi, 96); };
    bool fits = true;
    for (HWND button : {left, right}) {
        RECT client{};
        GetClientRect(button, &client);
        const int extent = TextWidth(button, winkit::Window(button).Text());
        // The button's frame, and room for the font at another DPI.
        if (extent + extent / 10 + px(6) > client.right) fits = false;
    }
    if (fits) return;
    const RECT f = ClientRectOf(dialog, frame), l = ClientRectOf(dialog, left), r = ClientRectOf(dialog, right);
    const int inset = px(3), gap = px(4);
    const int width = (f.right - f.left - 2 * inset - gap) / 2;
    MoveWindow(left, f.left + inset, l.top, width, l.bottom - l.top, TRUE);
    MoveWindow(right, f.right - inset - width, r.top, width, r.bottom - r.top, TRUE);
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
