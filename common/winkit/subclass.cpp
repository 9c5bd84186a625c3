#include "winkit/subclass.h"

#include <commctrl.h>

namespace winkit {

Subclass::~Subclass() { Detach(); }

bool Subclass::Attach(HWND hwnd) {
    if (hwnd_ || !hwnd) return false;
    // The object's address is the subclass id, so each object has its own slot.
    if (!SetWindowSubclass(hwnd, Proc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this)))
        return false;
    hwnd_ = hwnd;
    return true;
}

void Subclass::Detach() {
    if (!hwnd_) return;
    RemoveWindowSubclass(hwnd_, Proc, reinterpret_cast<UINT_PTR>(this));
    hwnd_ = nullptr;
}

LRESULT Subclass::WindowProc(UINT id, WPARAM wParam, LPARAM lParam) { return DefaultProc(id, wParam, lParam); }

LRESULT Subclass::DefaultProc(UINT id, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(hwnd_, id, wParam, lParam);
}

LRESULT CALLBACK Subclass::Proc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Subclass*>(data);
    LRESULT result = 0;
    try {
        result = self->WindowProc(id, wParam, lParam);
    } catch (...) {
        result = DefSubclassProc(hwnd, id, wParam, lParam);
    }
    if (id == WM_NCDESTROY) self->Detach();
    return result;
}

}  // namespace winkit
