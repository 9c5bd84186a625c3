// Pages with a context of their own, and the context of the printer-property pages: the name
// of the sheet's printer.
#include <cwchar>

#include "intrface/debug.h"
#include "win/pages.h"

namespace {

struct PrinterPageContext {
    HANDLE heap;
    WCHAR printerName[kPrinterNameChars];
};

// Called by the sheet with the page's copy of its PROPSHEETPAGEW.
UINT CALLBACK PrinterPageCallback(HWND, UINT message, LPPROPSHEETPAGEW page) {
    if (message != PSPCB_RELEASE || page == nullptr) return 1;
    auto* context = reinterpret_cast<PrinterPageContext*>(page->lParam);
    if (context != nullptr) HeapFree(context->heap, 0, context);
    return 1;
}

}  // namespace

void CopyPrinterName(WCHAR (&to)[kPrinterNameChars], const OEMUIPSPARAM& sheet) {
    const PCWSTR name = sheet.pPrinterName != nullptr ? sheet.pPrinterName : L"";
    wcsncpy(to, name, kPrinterNameChars - 1);
    to[kPrinterNameChars - 1] = 0;
}

LONG_PTR AddPageWithContext(PPROPSHEETUI_INFO info, WORD templateId, DLGPROC dialogProc, void* context,
                            LPFNPSPCALLBACKW release) {
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_USECALLBACK;
    page.hInstance = gModule;
    page.pszTemplate = MAKEINTRESOURCEW(templateId);
    page.pfnDlgProc = dialogProc;
    page.lParam = reinterpret_cast<LPARAM>(context);
    page.pfnCallback = release;
    return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
}

LONG_PTR AddPrinterPage(PPROPSHEETUI_INFO info, WORD templateId, DLGPROC dialogProc) {
    const auto* param = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
    if (param == nullptr || param->hOEMHeap == nullptr) return ERR_CPSUI_ALLOCMEM_FAILED;
    auto* context =
        static_cast<PrinterPageContext*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(PrinterPageContext)));
    if (context == nullptr) return ERR_CPSUI_ALLOCMEM_FAILED;
    context->heap = param->hOEMHeap;
    CopyPrinterName(context->printerName, *param);
    return AddPageWithContext(info, templateId, dialogProc, context, PrinterPageCallback);
}

void AttachPrinterPage(HWND page, LPARAM initParam) {
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
    SetWindowLongPtrW(page, GWLP_USERDATA, sheetPage != nullptr ? sheetPage->lParam : 0);
}

PCWSTR PrinterPageName(HWND page) {
    const auto* context = reinterpret_cast<const PrinterPageContext*>(GetWindowLongPtrW(page, GWLP_USERDATA));
    return context != nullptr ? context->printerName : L"";
}
