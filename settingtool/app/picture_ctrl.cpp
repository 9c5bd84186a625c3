#include "app/picture_ctrl.h"

// GDI+ needs the COM declarations that the lean Windows headers leave out.
#include <objidl.h>
#include <propidl.h>
#include <gdiplus.h>

namespace {

// GDI+ runs while any picture control exists.
int gGdiplusUsers = 0;
ULONG_PTR gGdiplusToken = 0;

void StartGdiplus() {
    if (gGdiplusUsers++ == 0) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&gGdiplusToken, &input, nullptr);
    }
}

void StopGdiplus() {
    if (--gGdiplusUsers == 0) {
        Gdiplus::GdiplusShutdown(gGdiplusToken);
        gGdiplusToken = 0;
    }
}

}  // namespace

CPictureCtrl::CPictureCtrl() { StartGdiplus(); }

CPictureCtrl::~CPictureCtrl() {
    Detach();
    FreeData();
    StopGdiplus();
}

bool CPictureCtrl::Attach(HWND hwnd) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~SS_TYPEMASK) | SS_OWNERDRAW);
    return Subclass::Attach(hwnd);
}

void CPictureCtrl::FreeData() {
    bitmap_.reset();
    size_ = SIZE{};
    loaded_ = 0;
}

bool CPictureCtrl::LoadFromFile(const std::wstring& path) {
    SetLastError(0);
    if (loaded_) FreeData();
    {
        Gdiplus::Bitmap picture(path.c_str());
        HBITMAP handle = nullptr;
        if (picture.GetLastStatus() == Gdiplus::Ok &&
            picture.GetHBITMAP(Gdiplus::Color(255, 255, 255), &handle) == Gdiplus::Ok) {
            bitmap_.reset(handle);
            size_ = SIZE{static_cast<LONG>(picture.GetWidth()), static_cast<LONG>(picture.GetHeight())};
        }
    }
    loaded_ = 1;  // also when the load failed: there is then nothing to draw
    if (hwnd()) RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return true;
}

void CPictureCtrl::DrawItem(const DRAWITEMSTRUCT& item) {
    if (!loaded_ || !bitmap_) return;
    RECT client{};
    GetClientRect(item.hwndItem, &client);
    winkit::UniqueDc memory(CreateCompatibleDC(item.hDC));
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory.get(), bitmap_.get());
    SetStretchBltMode(item.hDC, COLORONCOLOR);
    StretchBlt(item.hDC, client.left, client.top, client.right - client.left, client.bottom - client.top, memory.get(),
               0, 0, size_.cx, size_.cy, SRCCOPY);
    SelectObject(memory.get(), old);
}

LRESULT CPictureCtrl::WindowProc(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id == WM_MOUSEMOVE) SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return DefaultProc(id, wParam, lParam);
}
