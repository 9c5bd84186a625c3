#include "intrface/intrface.h"

#include <cassert>
#include <new>

#include "core/oem_devmode.h"
#include "intrface/debug.h"

using oemui::SameGuid;

// ---- IOEMCF ----

STDMETHODIMP IOEMCF::QueryInterface(REFIID riid, void** ppv) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMCF::QueryInterface entry.\r\n");
    if (ppv == nullptr) return E_POINTER;
    if (SameGuid(riid, oemui::kIidIUnknown) || SameGuid(riid, oemui::kIidIClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) IOEMCF::AddRef() {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMCF::AddRef entry.\r\n");
    return InterlockedIncrement(&m_cRef);
}

STDMETHODIMP_(ULONG) IOEMCF::Release() {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMCF::Release entry.\r\n");
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return count;
}

STDMETHODIMP IOEMCF::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMCF::CreateInstance entry.\r\n");
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    IOEMUI* object = new (std::nothrow) IOEMUI;
    if (object == nullptr) return E_OUTOFMEMORY;
    // A failed query frees the object again through its only reference.
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

STDMETHODIMP IOEMCF::LockServer(BOOL fLock) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMCF::LockServer entry.\r\n");
    if (fLock) InterlockedIncrement(&gLockCount);
    else InterlockedDecrement(&gLockCount);
    return S_OK;
}

// ---- IOEMUI ----

IOEMUI::IOEMUI() { InterlockedIncrement(&gObjectCount); }

IOEMUI::~IOEMUI() {
    assert(0 == m_cRef);
    if (m_pOemDriverUI != nullptr) {
        m_pOemDriverUI->Release();
        m_pOemDriverUI = nullptr;
    }
    InterlockedDecrement(&gObjectCount);
}

STDMETHODIMP IOEMUI::QueryInterface(REFIID riid, void** ppv) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::QueryInterface entry.\r\n");
    if (ppv == nullptr) return E_POINTER;
    if (SameGuid(riid, oemui::kIidIUnknown)) {
        *ppv = static_cast<IUnknown*>(this);
        OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI: Return pointer to IUnknown.\r\n");
    } else if (SameGuid(riid, oemui::kIidIPrintOemUI)) {
        *ppv = static_cast<IPrintOemUI*>(this);
        OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI: Return pointer to IPrintOemUI.\r\n");
    } else {
        *ppv = nullptr;
        OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI: No Interface. Return E_NOINTERFACE.\r\n");
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) IOEMUI::AddRef() {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::AddRef entry.\r\n");
    return InterlockedIncrement(&m_cRef);
}

STDMETHODIMP_(ULONG) IOEMUI::Release() {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::Release entry.\r\n");
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return count;
}

STDMETHODIMP IOEMUI::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::GetInfo(%d) entry.\r\n", static_cast<int>(dwMode));
    if (pcbNeeded == nullptr ||
        (dwMode != OEMGI_GETSIGNATURE && dwMode != OEMGI_GETVERSION && dwMode != OEMGI_GETPUBLISHERINFO)) {
        OEM_TRACE(TRACE_ERROR, L"UI:  IOEMUI: GetInfo() exit pcbNeeded is NULL! ERROR_INVALID_PARAMETER\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *pcbNeeded = sizeof(DWORD);
    if (cbSize < sizeof(DWORD) || pBuffer == nullptr) {
        OEM_TRACE(TRACE_WARNING, L"UI:  IOEMUI: GetInfo() exit insufficient buffer!\r\n");
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    switch (dwMode) {
    case OEMGI_GETSIGNATURE:
        *static_cast<PDWORD>(pBuffer) = lpui::kOemDevSignature;
        return S_OK;
    case OEMGI_GETVERSION:
        *static_cast<PDWORD>(pBuffer) = lpui::kOemDevVersion;
        return S_OK;
    default:  // OEMGI_GETPUBLISHERINFO
        OEM_TRACE(TRACE_WARNING, L"UI:  IOEMUI: GetInfo() exit mode not supported.\r\n");
        *pcbNeeded = 0;
        SetLastError(ERROR_NOT_SUPPORTED);
        return E_FAIL;
    }
}

STDMETHODIMP IOEMUI::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::DevMode(%d) entry.\r\n", static_cast<int>(dwMode));
    return hrOEMDevMode(dwMode, pOemDMParam);
}

STDMETHODIMP IOEMUI::PublishDriverInterface(IUnknown* pIUnknown) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::PublishDriverInterface entry.\r\n");
    if (m_pOemDriverUI != nullptr) return S_OK;  // the first interface is kept
    const HRESULT hr =
        pIUnknown->QueryInterface(oemui::kIidIPrintOemDriverUI, reinterpret_cast<void**>(&m_pOemDriverUI));
    if (FAILED(hr)) {
        m_pOemDriverUI = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP IOEMUI::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
    return hrOEMCommonUIProp(dwMode, pOemCUIPParam);
}

STDMETHODIMP IOEMUI::DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    OEM_TRACE(TRACE_UI, L"UI:  IOEMUI::DocumentPropertySheets entry.\r\n");
    return hrOEMDocumentPropertySheets(pPSUIInfo, lParam);
}

STDMETHODIMP IOEMUI::DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    OEM_TRACE(TRACE_UI, L"UI:  IOEMUI::DevicePropertySheets entry.\r\n");
    return hrOEMDevicePropertySheets(pPSUIInfo, lParam);
}

// ---- services the plug-in declines ----

STDMETHODIMP IOEMUI::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::DevQueryPrintEx entry.\r\n");
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD wCapability, PVOID, PDEVMODEW, PVOID,
                                        DWORD dwOld, DWORD*) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::DeviceCapabilities(%d, %d) entry.\r\n", static_cast<int>(wCapability),
              static_cast<int>(dwOld));
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::UpgradePrinter(DWORD, PBYTE) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::UpgradePrinter entry.\r\n");
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::PrinterEvent(PWSTR, INT, DWORD, LPARAM) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::PrinterEvent entry.\r\n");
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE, LPARAM) {
    OEM_TRACE(TRACE_UI, L"UI:  IOEMUI::DriverEvent(Event: %d, Level: %d) entry.\r\n", static_cast<int>(dwDriverEvent),
              static_cast<int>(dwLevel));
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, FLONG*) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::QueryColorProfile entry.\r\n");
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::FontInstallerDlgProc entry.\r\n");
    return E_NOTIMPL;
}

STDMETHODIMP IOEMUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) {
    OEM_TRACE(TRACE_CALL, L"UI:  IOEMUI::UpdateExternalFonts entry.\r\n");
    return E_NOTIMPL;
}
