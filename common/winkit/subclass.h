// Takes over the window procedure of one existing control (a custom edit that filters
// keys, an owner-drawn static): the control's messages reach WindowProc first, and
// DefaultProc hands them on to the control's own procedure. Built on the common controls'
// SetWindowSubclass, so several subclasses of one window stay independent. The subclass
// detaches itself when the window is destroyed; the object must outlive its window or
// detach first (the destructor does).
#pragma once

#include <windows.h>

namespace winkit {

class Subclass {
public:
    Subclass() noexcept = default;
    virtual ~Subclass();
    Subclass(const Subclass&) = delete;
    Subclass& operator=(const Subclass&) = delete;

    // Starts receiving `hwnd`'s messages; false when already attached or refused.
    bool Attach(HWND hwnd);
    void Detach();
    HWND hwnd() const noexcept { return hwnd_; }

protected:
    // The default passes every message on unchanged.
    virtual LRESULT WindowProc(UINT id, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT id, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId, DWORD_PTR data);

    HWND hwnd_ = nullptr;
};

}  // namespace winkit
