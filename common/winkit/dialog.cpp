#include "winkit/dialog.h"

namespace winkit {
namespace {

// Messages whose answer the dialog procedure returns itself instead of DWLP_MSGRESULT.
bool AnswersDirectly(UINT id) {
    switch (id) {
    case WM_INITDIALOG:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return true;
    default:
        return false;
    }
}

}  // namespace

Dialog::Dialog(UINT templateId, HINSTANCE instance) noexcept
    : templateId_(templateId), instance_(instance ? instance : GetModuleHandleW(nullptr)) {}

Dialog::~Dialog() {
    if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

INT_PTR Dialog::DoModal(HWND owner) {
    modal_ = true;
    const INT_PTR result =
        DialogBoxParamW(instance_, MAKEINTRESOURCEW(templateId_), owner, DialogProc, reinterpret_cast<LPARAM>(this));
    modal_ = false;
    return result;
}

HWND Dialog::Create(HWND parent) {
    if (hwnd_) return hwnd_;
    modal_ = false;
    return CreateDialogParamW(instance_, MAKEINTRESOURCEW(templateId_), parent, DialogProc,
                              reinterpret_cast<LPARAM>(this));
}

void Dialog::Destroy() {
    if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

void Dialog::End(INT_PTR result) {
    if (hwnd_ && modal_) EndDialog(hwnd_, result);
}

bool Dialog::AppendSystemMenuItem(UINT commandId, const std::wstring& text) const {
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    if (!menu || text.empty()) return false;
    return AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) && AppendMenuW(menu, MF_STRING, commandId, text.c_str());
}

void Dialog::SetIcons(HICON big, HICON small) const {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

bool Dialog::HandleMessage(const Message& message, LRESULT& result) {
    switch (message.id) {
    case WM_INITDIALOG:
        result = TRUE;
        return true;
    case WM_COMMAND:
        if (modal_ && (message.CommandId() == IDOK || message.CommandId() == IDCANCEL)) {
            End(message.CommandId());
            return true;
        }
        return false;
    default:
        return false;
    }
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
    Dialog* self = nullptr;
    if (id == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Messages before WM_INITDIALOG (WM_SETFONT and the like) get the default handling.
    if (!self) return FALSE;

    LRESULT result = 0;
    bool handled = false;
    try {
        handled = self->HandleMessage(Message{id, wParam, lParam}, result);
    } catch (...) {
        // Unwinding through the system's window code is undefined; the message is left to
        // the default handling instead.
        handled = false;
    }
    if (id == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    if (!handled) return FALSE;
    if (AnswersDirectly(id)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace winkit
