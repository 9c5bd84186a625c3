// Pixels at the display's scale. Pixel numbers in the code are written for 96 DPI (100%) and
// scaled to the DPI of the window they are used in, rounded as Windows rounds (MulDiv), so at
// 96 DPI every number is the one written.
//
// A dialog made from a template needs none of this for its template's controls: the dialog
// manager sizes them from dialog units and the font. Use ScalePx for what the code itself
// places or draws in pixels (a control made with CreateWindowEx, a font made with a pixel
// height, a picture's frame), with the DPI of the window it goes into:
//     const UINT dpi = winkit::WindowDpi(hwnd());
//     MoveWindow(preview, winkit::ScalePx(10, dpi), winkit::ScalePx(75, dpi),
//                winkit::ScalePx(128, dpi), winkit::ScalePx(128, dpi), TRUE);
// and lay them out again when the window is told of another DPI (WM_DPICHANGED, LOWORD of
// wParam; the main window of the settings tool shows how).
#pragma once

#include <windows.h>

namespace winkit {

inline constexpr UINT kDefaultDpi = 96;

// `px` pixels at 96 DPI, at `dpi`.
inline int ScalePx(int px, UINT dpi) { return MulDiv(px, static_cast<int>(dpi), static_cast<int>(kDefaultDpi)); }
// Every edge scaled; the sides stay the difference of scaled edges, so rectangles that touch
// at 96 DPI still touch.
inline RECT ScaleRect(const RECT& r, UINT dpi) {
    return RECT{ScalePx(r.left, dpi), ScalePx(r.top, dpi), ScalePx(r.right, dpi), ScalePx(r.bottom, dpi)};
}

// The DPI the system draws the window at: GetDpiForWindow where the system has it (Windows 10
// 1607 and later), else the system DPI. Never 0: a null window gives the system DPI.
UINT WindowDpi(HWND window);
// The DPI of the primary display as the process sees it (GetDeviceCaps LOGPIXELSX of the screen).
UINT SystemDpi();

// Tells the dialog manager to leave the dialog's size, controls and fonts alone when its DPI
// changes (Windows 10 1703 and later scale dialogs of per-monitor aware programs themselves),
// because the dialog lays itself out. Does nothing on systems without that behaviour.
void KeepDialogLayoutOnDpiChange(HWND dialog);

// A copy of `font` for text `toDpi` / `fromDpi` times as high (the same face and weight), or
// null. The caller owns it.
HFONT ScaledFont(HFONT font, UINT fromDpi, UINT toDpi);

}  // namespace winkit
