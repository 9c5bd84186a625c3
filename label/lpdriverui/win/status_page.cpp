// The printer status page and its device query dialog. Every press reads one printer-data
// value, which the printer's port monitor answers, and shows the answer in a message box.
#include <cwchar>
#include <string>

#include "core/language.h"
#include "core/status_text.h"
#include "intrface/debug.h"
#include "res/resource.h"
#include "win/pages.h"
#include "winkit/handles.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::W;

// The portable core names the query buttons by the dialog template's control ids.
static_assert(lpui::kBtnRibbon == IDC_BTN_RIBBON && lpui::kBtnQueryId == IDC_BTN_QUERY_ID &&
                  lpui::kBtnBattery == IDC_BTN_BATTERY && lpui::kBtnWireless == IDC_BTN_WIRELESS &&
                  lpui::kBtnState == IDC_BTN_STATUS,
              "status_text.h and res/resource.h disagree on a query button's id");

namespace {

// Asked afresh on every message.
bool IsChineseUi() { return common::IsChineseLanguage(GetUserDefaultLangID()); }

// The page offers the monitor 128 bytes for an answer.
constexpr DWORD kAnswerBytes = 128;

void Query(HWND page, int button) {
    const char16_t* value = lpui::StatusValueName(button);
    WCHAR answer[256] = L"";
    if (!GetPrintStatus2(PrinterPageName(page), winkit::W(value), answer, ARRAYSIZE(answer))) return;
    const bool chinese = IsChineseUi();
    const std::u16string text = lpui::StatusMessage(button, U16(answer), chinese);
    const std::u16string title = lpui::StatusTitle(button, chinese);
    MessageBoxW(page, W(text), W(title), MB_ICONINFORMATION);
}

}  // namespace

BOOL GetPrintStatus2(PCWSTR printerName, PCWSTR valueName, PWSTR answer, size_t answerChars) {
    if (printerName == nullptr || printerName[0] == 0 || answer == nullptr || answerChars == 0) return FALSE;
    // Reading printer data needs no more than use access, which every user of the printer has.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    winkit::UniquePrinter printer;
    if (!OpenPrinterW(const_cast<PWSTR>(printerName), printer.put(), &defaults)) return FALSE;

    // One character more than the monitor is offered, so an answer that fills the 128 bytes
    // is still terminated.
    WCHAR buffer[kAnswerBytes / sizeof(WCHAR) + 1] = {};
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD result = GetPrinterDataW(printer.get(), const_cast<PWSTR>(valueName), &type,
                                         reinterpret_cast<BYTE*>(buffer), kAnswerBytes, &needed);
    if (result != ERROR_SUCCESS) buffer[0] = 0;
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::GetPrintStatus2 ret=%d, dwInput=%d, dwNeed=%d, szOutput=%ls\r\n",
              static_cast<int>(result), static_cast<int>(type), static_cast<int>(needed), buffer);
    if (result != ERROR_SUCCESS) return FALSE;
    wcsncpy(answer, buffer, answerChars - 1);
    answer[answerChars - 1] = 0;
    return TRUE;
}

LONG_PTR AddStatusPage(PPROPSHEETUI_INFO info) { return AddPrinterPage(info, IDD_STATUS_PAGE, DlgStatusProc); }

INT_PTR CALLBACK DlgStatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        AttachPrinterPage(hwnd, lParam);
        OEM_TRACE(TRACE_CALL, L"UI:  pageclbk DlgStatusProc WM_INITDIALOG [%ls] entry.\r\n", PrinterPageName(hwnd));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BTN_QUERY_ID:
            // The dialog asks the printer of this page; the page outlives the modal dialog.
            DialogBoxParamW(gModule, MAKEINTRESOURCEW(IDD_QUERY_ID), hwnd, QueryIdProc,
                            reinterpret_cast<LPARAM>(PrinterPageName(hwnd)));
            break;
        case IDC_BTN_RIBBON:
        case IDC_BTN_BATTERY:
        case IDC_BTN_WIRELESS:
        case IDC_BTN_STATUS:
            Query(hwnd, LOWORD(wParam));
            break;
        default:
            break;
        }
        return TRUE;
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        if (code == PSN_APPLY || code == PSN_KILLACTIVE) SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK QueryIdProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);  // the page's printer name
        const bool chinese = IsChineseUi();
        for (int i = 0; i < lpui::kQueryItemCount; ++i)
            SendDlgItemMessageW(hwnd, IDC_COMBO_ITEM, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(winkit::W(lpui::QueryItemText(i, chinese))));
        SendDlgItemMessageW(hwnd, IDC_COMBO_ITEM, CB_SETCURSEL, 0, 0);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const int index = static_cast<int>(SendDlgItemMessageW(hwnd, IDC_COMBO_ITEM, CB_GETCURSEL, 0, 0));
            OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::QueryIdProc ret:[%d]\r\n", index);
            const std::u16string name = lpui::QueryValueName(index);
            WCHAR answer[128] = L"";
            const auto printerName = reinterpret_cast<PCWSTR>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            const BOOL ok = GetPrintStatus2(printerName, W(name), answer, ARRAYSIZE(answer));
            const std::u16string text = lpui::QueryResultText(ok, U16(answer), IsChineseUi());
            MessageBoxW(hwnd, W(text), L"Result", MB_ICONINFORMATION);
            return FALSE;  // the dialog stays open for further queries
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, static_cast<INT_PTR>(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
