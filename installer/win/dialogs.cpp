#include "win/dialogs.h"

#include "core/messages.h"
#include "win/app.h"
#include "win/installer_ui.h"
#include "win/resource.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

using winkit::Wide;

namespace hbt {

CPrompt::CPrompt(int count) : Dialog(IDD_PROMPT), count(count) {}

bool CPrompt::HandleMessage(const winkit::Message& message, LRESULT& result) {
    switch (message.id) {
    case WM_INITDIALOG:
        SetDlgItemTextW(hwnd(), IDC_STATIC_TIP, Wide(PromptText(count)).c_str());
        SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ScalePicture(winkit::WindowDpi(hwnd()));
        result = TRUE;
        return true;
    case WM_DPICHANGED:
        // The dialog manager scales the rest of the dialog.
        ScalePicture(LOWORD(message.wParam));
        return false;
    case WM_COMMAND:
        switch (message.CommandId()) {
        case IDOK:  // "添加"
            add = 1;
            End(IDOK);
            return true;
        case IDC_BTN_DELETE:  // "删除"
            add = 0;
            End(IDOK);
            return true;
        case IDCANCEL:  // "退出", Escape, the close box
            End(IDCANCEL);
            return true;
        default:
            return false;
        }
    default:
        return Dialog::HandleMessage(message, result);
    }
}

void CPrompt::ScalePicture(UINT dpi) {
    HWND picture = GetDlgItem(hwnd(), IDC_PROMPT_PICTURE);
    BITMAP drawn{};
    winkit::UniqueGdiObject original(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_PROMPT), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!picture || !original || GetObjectW(original.get(), sizeof drawn, &drawn) == 0) return;
    const int width = winkit::ScalePx(drawn.bmWidth, dpi), height = winkit::ScalePx(drawn.bmHeight, dpi);
    BITMAP shown{};
    const auto current = reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (current && GetObjectW(current, sizeof shown, &shown) != 0 && shown.bmWidth == width && shown.bmHeight == height)
        return;
    winkit::UniqueGdiObject scaled(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_PROMPT), IMAGE_BITMAP, width, height, 0));
    if (!scaled) return;
    const auto previous = reinterpret_cast<HGDIOBJ>(
        SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled.get())));
    // The one the static loaded from the template is no longer its own once replaced; an earlier
    // scaled one is picture_.
    if (previous && previous != picture_.get()) DeleteObject(previous);
    picture_ = std::move(scaled);
}

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX) {}

CHBTInstallerDlg::CHBTInstallerDlg()
    : Dialog(IDD_HBTINSTALLER_DIALOG), icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

bool CHBTInstallerDlg::HandleMessage(const winkit::Message& message, LRESULT& result) {
    switch (message.id) {
    case WM_INITDIALOG:
        OnInitDialog();
        result = TRUE;
        return true;
    case WM_SYSCOMMAND:
        if ((message.wParam & 0xFFF0) != IDM_ABOUTBOX) return false;
        CAboutDlg().DoModal(hwnd());
        return true;
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(icon_);
        return true;
    default:
        return Dialog::HandleMessage(message, result);
    }
}

void CHBTInstallerDlg::OnInitDialog() {
    wchar_t about[128] = {};
    if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 128) > 0) AppendSystemMenuItem(IDM_ABOUTBOX, about);
    SetIcons(icon_, icon_);
    SetDlgItemTextW(hwnd(), IDC_EDIT_PRINTER_NAME, L"DQR Print Driver");

    // The platform, the USB lookup, then the installation or the "insert the printer" message
    // (or what the command line asks for instead).
    WindowUi ui(hwnd());
    theApp.exitCode = theApp.Execute(ui);
    PostQuitMessage(0);
}

bool CHBTInstallerDlg::OnPaint() {
    if (!IsIconic(hwnd())) return false;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd(), &paint);
    SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(hwnd(), &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon_);
    EndPaint(hwnd(), &paint);
    return true;
}

}  // namespace hbt
