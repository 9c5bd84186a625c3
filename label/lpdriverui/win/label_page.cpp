// The advanced settings page of the document properties: it edits the private DEVMODE block
// in place and puts the block back when the sheet is left without applying.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <cwchar>

#include "core/oem_devmode.h"
#include "core/wtoi.h"
#include "intrface/debug.h"
#include "res/resource.h"
#include "win/pages.h"
#include "winkit/wide.h"

namespace {

// One per page, from the driver's OEM heap.
struct LabelPageContext {
    PDEVMODEW publicDevmode;  // recorded, not read
    lpui::OemDevmode* oemDevmode;
    BYTE* savedCopy;  // the block as the page was added; null if it could not be allocated
    HANDLE heap;
    DWORD applied;                         // 1 after PSN_APPLY, 0 after PSN_RESET
    WCHAR printerName[kPrinterNameChars];  // the sheet's printer, for the trace lines
};

constexpr LANGID kChinesePrc = 0x0804;
constexpr int kEditChars = 63;

struct RadioValue {
    int id;
    int16_t value;
    PCWSTR trace;
};
constexpr RadioValue kPaperRadios[] = {
    {IDC_RAD_SERIAL, 0, L"UI:  IOEMUI::IDC_RAD_SERIAL entry.[%d]\r\n"},
    {IDC_RAD_BLACK, 1, L"UI:  IOEMUI::IDC_RAD_BLACK entry.[%d]\r\n"},
    {IDC_RAD_GAP, 2, L"UI:  IOEMUI::IDC_RAD_GAP entry.[%d]\r\n"},
    {IDC_RAD_SYS, 3, L"UI:  IOEMUI::IDC_RAD_SYS entry.[%d]\r\n"},
};
constexpr RadioValue kRotateRadios[] = {
    {IDC_ROTATE_0, 0, L"UI:  IOEMUI::IDC_ROTATE_0 entry.[%d]\r\n"},
    {IDC_ROTATE_90, 1, L"UI:  IOEMUI::IDC_ROTATE_90 entry.[%d]\r\n"},
    {IDC_ROTATE_180, 2, L"UI:  IOEMUI::IDC_ROTATE_180 entry.[%d]\r\n"},
    {IDC_ROTATE_270, 3, L"UI:  IOEMUI::IDC_ROTATE_270 entry.[%d]\r\n"},
};

bool ChineseTemplate() { return GetUserDefaultLangID() == kChinesePrc; }

int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); }

void Changed(HWND page) { SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

void SetDecimal(HWND page, int id, int value) {
    WCHAR text[16];
    _snwprintf(text, ARRAYSIZE(text) - 1, L"%d", value);
    text[ARRAYSIZE(text) - 1] = 0;
    SetDlgItemTextW(page, id, text);
}

// The edit's text, up to 63 characters.
std::u16string EditText(HWND page, int id) {
    WCHAR text[kEditChars + 1] = L"";
    GetDlgItemTextW(page, id, text, ARRAYSIZE(text));
    return winkit::U16(text);
}

void FillList(HWND page, int id, int count, bool chinese, int16_t selected) {
    SendDlgItemMessageW(page, id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(chinese ? L"跟随打印机" : L"Printer setting"));
    for (int i = 1; i < count; ++i) {
        WCHAR text[8];
        _snwprintf(text, ARRAYSIZE(text) - 1, L"%d", i);
        text[ARRAYSIZE(text) - 1] = 0;
        SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // An index outside the list selects nothing.
    SendDlgItemMessageW(page, id, CB_SETCURSEL, selected >= 0 && selected < count ? selected : -1, 0);
}

void FillControls(HWND page, const lpui::OemDevmode& block) {
    for (const RadioValue& r : kPaperRadios)
        if (block.paperType == r.value) CheckDlgButton(page, r.id, BST_CHECKED);
    const bool chinese = ChineseTemplate();
    FillList(page, IDC_COMBO_SPEED, 6, chinese, block.speed);
    FillList(page, IDC_COMBO_DENSITY, 16, chinese, block.density);
    SetDecimal(page, IDC_EDIT_HOR, block.padHor);
    SetDecimal(page, IDC_EDIT_VER, block.padVer);
    int rotateId = IDC_ROTATE_0;  // any other value, 0 included
    for (const RadioValue& r : kRotateRadios)
        if (block.rotate == r.value) rotateId = r.id;
    CheckDlgButton(page, rotateId, BST_CHECKED);
}

// A radio button writes its value when it differs from the stored one.
bool OnRadio(HWND page, int id, int16_t& field, const RadioValue (&radios)[4]) {
    for (const RadioValue& r : radios) {
        if (r.id != id) continue;
        OEM_TRACE(TRACE_UI, r.trace, static_cast<int>(field));
        if (field != r.value) {
            field = r.value;
            Changed(page);
        }
        return true;
    }
    return false;
}

INT_PTR OnCommand(HWND page, LabelPageContext* context, int id, int code) {
    lpui::OemDevmode& block = *context->oemDevmode;
    if (OnRadio(page, id, block.paperType, kPaperRadios)) return TRUE;
    if (OnRadio(page, id, block.rotate, kRotateRadios)) return TRUE;
    switch (id) {
    case IDC_COMBO_SPEED:
    case IDC_COMBO_DENSITY: {
        if (code != CBN_SELCHANGE) return TRUE;
        int16_t& field = id == IDC_COMBO_SPEED ? block.speed : block.density;
        const int16_t selected = static_cast<int16_t>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
        if (field != selected) {
            field = selected;
            Changed(page);
        }
        return TRUE;
    }
    case IDC_EDIT_HOR:
    case IDC_EDIT_VER: {
        int16_t& field = id == IDC_EDIT_HOR ? block.padHor : block.padVer;
        OEM_TRACE(TRACE_UI,
                  id == IDC_EDIT_HOR ? L"UI:  IOEMUI::IDC_EDIT_HOR entry.[%d]\r\n"
                                     : L"UI:  IOEMUI::IDC_EDIT_VER entry.[%d]\r\n",
                  static_cast<int>(field));
        if (code != EN_CHANGE) return TRUE;
        const std::u16string text = EditText(page, id);
        if (text.empty()) return TRUE;  // a cleared edit keeps the previous value
        field = Low16(common::WToI(text));
        Changed(page);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void OnSpin(HWND page, LabelPageContext* context, int spinId, int delta) {
    OEM_TRACE(TRACE_CALL, L"UI:  pageclbk DlgLabelProc UDN_DELTAPOS [%ls] entry.\r\n", context->printerName);
    const int editId = spinId == IDC_SPIN_HOR ? IDC_EDIT_HOR : IDC_EDIT_VER;
    // The controls keep their default range, whose maximum lies below its minimum: the up
    // arrow proposes -1 and raises the offset, the down arrow proposes +1 and lowers it.
    // (Unsigned steps wrap at the ends of the 32-bit range instead of overflowing.)
    const uint32_t read = static_cast<uint32_t>(common::WToI(EditText(page, editId)));
    const int32_t value = static_cast<int32_t>(delta == 1 ? read - 1u : read + 1u);
    int16_t& field = spinId == IDC_SPIN_HOR ? context->oemDevmode->padHor : context->oemDevmode->padVer;
    // Writing the edit sends EN_CHANGE, which stores the same value; the field is set here
    // as well so the spin does not depend on it.
    SetDecimal(page, editId, value);
    field = Low16(value);
    Changed(page);
}

INT_PTR OnNotify(HWND page, LabelPageContext* context, WPARAM wParam, NMHDR* header) {
    switch (header->code) {
    case UDN_DELTAPOS:
        if (context != nullptr && (wParam == IDC_SPIN_HOR || wParam == IDC_SPIN_VER))
            OnSpin(page, context, static_cast<int>(wParam), reinterpret_cast<NMUPDOWN*>(header)->iDelta);
        break;
    case PSN_KILLACTIVE:
        SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);  // nothing to validate
        break;
    case PSN_APPLY:
        if (context != nullptr) context->applied = 1;
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        break;
    case PSN_RESET:
        if (context != nullptr) context->applied = 0;
        break;
    default:
        break;
    }
    return TRUE;
}

// Called by the sheet with the page's copy of its PROPSHEETPAGEW.
UINT CALLBACK LabelPageCallback(HWND, UINT message, LPPROPSHEETPAGEW page) {
    if (message != PSPCB_RELEASE || page == nullptr) return 1;
    auto* context = reinterpret_cast<LabelPageContext*>(page->lParam);
    if (context == nullptr) return 1;
    // Without a private block from the driver there is nothing to put back.
    if (context->applied == 0 && context->savedCopy != nullptr && context->oemDevmode != nullptr)
        std::memcpy(context->oemDevmode, context->savedCopy, lpui::kOemDevSize);
    if (context->savedCopy != nullptr) HeapFree(context->heap, 0, context->savedCopy);
    HeapFree(context->heap, 0, context);
    return 1;
}

}  // namespace

LONG_PTR AddLabelPage(PPROPSHEETUI_INFO info) {
    const auto* param = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
    // The page cannot work without its context: it is then not added, and the sheet's result
    // tells the driver so.
    if (param == nullptr || param->hOEMHeap == nullptr) return ERR_CPSUI_ALLOCMEM_FAILED;
    auto* context =
        static_cast<LabelPageContext*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(LabelPageContext)));
    if (context == nullptr) return ERR_CPSUI_ALLOCMEM_FAILED;
    context->publicDevmode = param->pPublicDM;
    context->oemDevmode = static_cast<lpui::OemDevmode*>(param->pOEMDM);
    context->heap = param->hOEMHeap;
    context->savedCopy = static_cast<BYTE*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, lpui::kOemDevSize));
    if (context->savedCopy != nullptr && context->oemDevmode != nullptr)
        std::memcpy(context->savedCopy, context->oemDevmode, lpui::kOemDevSize);
    context->applied = 0;
    CopyPrinterName(context->printerName, *param);
    return AddPageWithContext(info, ChineseTemplate() ? IDD_LABEL_PAGE : IDD_LABEL_PAGE_EN, DlgLabelProc, context,
                              LabelPageCallback);
}

INT_PTR CALLBACK DlgLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* context = reinterpret_cast<LabelPageContext*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        context = reinterpret_cast<LabelPageContext*>(reinterpret_cast<LPPROPSHEETPAGEW>(lParam)->lParam);
        OEM_TRACE(TRACE_CALL, L"UI:  pageclbk DlgLabelProc WM_INITDIALOG [%ls] entry.\r\n",
                  context != nullptr ? context->printerName : L"");
        // The controls are filled before the context is attached, so that the edits' own
        // change notifications do not mark the untouched page as changed.
        if (context != nullptr && context->oemDevmode != nullptr) FillControls(hwnd, *context->oemDevmode);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
        return TRUE;
    }
    case WM_COMMAND:
        if (context == nullptr || context->oemDevmode == nullptr) return FALSE;
        return OnCommand(hwnd, context, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
        if (context != nullptr && context->oemDevmode == nullptr) context = nullptr;
        return OnNotify(hwnd, context, wParam, reinterpret_cast<NMHDR*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    default:
        return FALSE;
    }
}
