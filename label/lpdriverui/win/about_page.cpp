// The About page: logo.txt of the printer driver directory as text, logo.bmp as a picture.
#include <string>

#include "intrface/debug.h"
#include "res/resource.h"
#include "win/pages.h"
#include "winkit/handles.h"

namespace {

// Only the first 1024 bytes of logo.txt are shown, read as UTF-16.
constexpr DWORD kTextBytes = 1024;

// The file's full name, or empty when the driver directory is unknown: a bare "\\logo.txt"
// would name a file at the root of the current drive.
std::wstring DriverFile(PCWSTR name) {
    const std::wstring dir = PrinterDriverDirectory();
    return dir.empty() ? std::wstring() : dir + L"\\" + name;
}

void LoadText(HWND page) {
    const std::wstring path = DriverFile(L"logo.txt");
    if (path.empty()) return;
    // OPEN_ALWAYS: a missing file is created empty where the user may write.
    winkit::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    // Zero-filled and twice the bytes read: what was read is always terminated, and an odd
    // last byte becomes a character with a zero high byte.
    WCHAR text[kTextBytes] = {};
    DWORD read = 0;
    ReadFile(file.get(), text, kTextBytes, &read, nullptr);
    file.reset();
    SetDlgItemTextW(page, IDC_ABOUT_TEXT, text);
}

void PaintLogo(HWND page) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(page, &ps);
    const std::wstring path = DriverFile(L"logo.bmp");
    winkit::UniqueGdiObject bitmap(
        path.empty() ? nullptr
                     : LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    BITMAP info = {};
    if (bitmap && GetObjectW(bitmap.get(), sizeof(info), &info) != 0) {
        winkit::UniqueDc memory(CreateCompatibleDC(dc));
        if (memory) {
            const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
            StretchBlt(dc, 50, 10, info.bmWidth, info.bmHeight, memory.get(), 0, 0, info.bmWidth, info.bmHeight,
                       SRCCOPY);
            SelectObject(memory.get(), previous);
        }
    }
    EndPaint(page, &ps);
}

}  // namespace

LONG_PTR AddAboutPage(PPROPSHEETUI_INFO info) { return AddPrinterPage(info, IDD_ABOUT_PAGE, DlgAboutProc); }

// FALSE for every message, the handled ones included.
INT_PTR CALLBACK DlgAboutProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        AttachPrinterPage(hwnd, lParam);
        OEM_TRACE(TRACE_CALL, L"UI:  pageclbk DlgAboutProc WM_INITDIALOG [%ls] entry.\r\n", PrinterPageName(hwnd));
        LoadText(hwnd);
        break;
    case WM_PAINT:
        OEM_TRACE(TRACE_CALL, L"UI:  pageclbk DlgAboutProc WM_PAINT [%ls] entry.\r\n", PrinterPageName(hwnd));
        PaintLogo(hwnd);
        break;
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        if (code == PSN_APPLY || code == PSN_KILLACTIVE) SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        break;
    }
    default:
        break;
    }
    return FALSE;
}
