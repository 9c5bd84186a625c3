// CommonUIProp and the two property-sheet handlers: what the driver's document and printer
// properties get from the plug-in.
#include <cwchar>

#include "core/option_hide.h"
#include "intrface/debug.h"
#include "intrface/intrface.h"
#include "win/pages.h"

HRESULT hrOEMCommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
    if (pOemCUIPParam == nullptr) {
        OEM_TRACE(TRACE_ERROR, L"ERROR UI:  hrOEMCommonUIProp() ERROR_INVALID_PARAMETER.\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    const PCWSTR name = pOemCUIPParam->pPrinterName != nullptr ? pOemCUIPParam->pPrinterName : L"";
    OEM_TRACE(TRACE_UI, L"UI:  IOEMUI::CommonUIProp entry. [%ls]\r\n", name);
    // Remembered for the process; the pages take the name of their own sheet instead, as
    // sheets of other printers may be open in the same process.
    wcsncpy(gPrinterName, name, ARRAYSIZE(gPrinterName) - 1);
    gPrinterName[ARRAYSIZE(gPrinterName) - 1] = 0;

    if (dwMode != OEMCUIP_DOCPROP && dwMode != OEMCUIP_PRNPROP) {
        OEM_TRACE(TRACE_ERROR, L"ERROR UI:  hrOEMCommonUIProp() ERROR_INVALID_PARAMETER.\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (dwMode == OEMCUIP_DOCPROP && pOemCUIPParam->pDrvOptItems != nullptr) {
        const DWORD count = pOemCUIPParam->cDrvOptItems;
        for (DWORD i = 0; i < count; ++i) {
            OPTITEM& item = pOemCUIPParam->pDrvOptItems[i];
            if (lpui::HidesOption(item.DMPubID, i + 1 == count)) item.Flags |= OPTIF_HIDE;
        }
    }
    return S_OK;
}

namespace {

bool SheetInfoIsValid(PPROPSHEETUI_INFO info) { return info != nullptr && info->Version == PROPSHEETUI_INFO_VERSION; }

// The reasons other than adding pages are answered alike by both sheets.
void AnswerOtherReason(PPROPSHEETUI_INFO info, LPARAM lParam) {
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
    case PROPSHEETUI_REASON_DESTROY:
    case PROPSHEETUI_REASON_GET_ICON:
        info->Result = 1;
        break;
    case PROPSHEETUI_REASON_SET_RESULT:
        info->Result = reinterpret_cast<PSETRESULT_INFO>(lParam)->Result;
        break;
    default:
        break;
    }
}

}  // namespace

HRESULT hrOEMDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    if (!SheetInfoIsValid(pPSUIInfo)) {
        OEM_TRACE(TRACE_ERROR, L"ERROR UI:  hrOEMDocumentPropertySheets() ERROR_INVALID_PARAMETER.\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    OEM_TRACE(TRACE_UI, L"UI:  IOEMUI::hrOEMDocumentPropertySheets entry.\r\n");
    if (pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT) {
        OEM_TRACE(TRACE_UI, L"UI:  IOEMUI::hrOEMDocumentPropertySheets PROPSHEETUI_REASON_INIT.\r\n");
        pPSUIInfo->Result = AddLabelPage(pPSUIInfo);
    } else {
        AnswerOtherReason(pPSUIInfo, lParam);
    }
    return S_OK;
}

HRESULT hrOEMDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    if (!SheetInfoIsValid(pPSUIInfo)) {
        OEM_TRACE(TRACE_ERROR, L"ERROR UI:  hrOEMDevicePropertySheets() ERROR_INVALID_PARAMETER.\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT) {
        AddStatusPage(pPSUIInfo);  // its result is not looked at
        pPSUIInfo->Result = AddAboutPage(pPSUIInfo);
    } else {
        AnswerOtherReason(pPSUIInfo, lParam);
    }
    return S_OK;
}
