// Dialogs made from resource templates, modal or modeless, with one message handler per
// class. A static dialog procedure finds the object in GWLP_USERDATA (stored at
// WM_INITDIALOG) and calls HandleMessage; results that Windows expects in DWLP_MSGRESULT
// (WM_NOTIFY and most others) are put there, the few that are returned directly are
// returned. No exception leaves the dialog procedure.
#pragma once

#include <windows.h>

#include <string>

#include "winkit/controls.h"

namespace winkit {

// One message as the dialog procedure received it, decoded once.
struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;

    // WM_COMMAND
    int CommandId() const { return LOWORD(wParam); }
    int CommandCode() const { return HIWORD(wParam); }
    HWND CommandControl() const { return reinterpret_cast<HWND>(lParam); }
    // WM_NOTIFY
    const NMHDR& Notify() const { return *reinterpret_cast<const NMHDR*>(lParam); }
};

// The base of every dialog window. Derived classes override HandleMessage and call the base
// for what they leave alone. The object must outlive its window.
class Dialog {
public:
    // `instance` holds the template; nullptr means the program's own module.
    explicit Dialog(UINT templateId, HINSTANCE instance = nullptr) noexcept;
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally and returns what EndDialog was given; -1 when the dialog
    // cannot be made (the reason is in the last error).
    INT_PTR DoModal(HWND owner = nullptr);
    // Makes the dialog modeless (a child window when its template has WS_CHILD). The window
    // is destroyed with Destroy, by its parent, or at the latest by the destructor.
    HWND Create(HWND parent);
    void Destroy();
    // Ends a modal dialog with `result`.
    void End(INT_PTR result);

    HWND hwnd() const noexcept { return hwnd_; }
    bool IsModal() const noexcept { return modal_; }
    UINT TemplateId() const noexcept { return templateId_; }
    Window Item(int id) const { return Window(GetDlgItem(hwnd_, id)); }

    // Adds a separator and `text` with `commandId` to the window menu. `commandId` must be
    // below 0xF000 and a multiple of 16, since Windows uses the low four bits itself.
    bool AppendSystemMenuItem(UINT commandId, const std::wstring& text) const;
    // Sets the big and the small window icon.
    void SetIcons(HICON big, HICON small) const;

protected:
    // The one message handler: true when the message was handled, with the answer in
    // `result` (for WM_INITDIALOG: TRUE lets Windows set the focus). The default answers
    // WM_INITDIALOG with TRUE and ends a modal dialog on IDOK and IDCANCEL with that id.
    virtual bool HandleMessage(const Message& message, LRESULT& result);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);

    UINT templateId_;
    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
};

}  // namespace winkit
