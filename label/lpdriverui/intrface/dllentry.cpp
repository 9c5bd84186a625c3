// The DLL's entry point and its two exports. There are no registration entry points: the
// driver package names the DLL and the driver calls DllGetClassObject directly.
#include <cwchar>
#include <new>

#include "intrface/debug.h"
#include "intrface/intrface.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        OEM_TRACE(TRACE_CALL, L"UI:  Process attach.\r\n");
        WCHAR line[256];
        _snwprintf(line, 255, L"UI dll process id is:%d", static_cast<int>(GetCurrentProcessId()));
        line[255] = 0;
        OutputDebugStringW(line);
        gModule = hModule;
        break;
    }
    case DLL_THREAD_ATTACH:
        OEM_TRACE(TRACE_CALL, L"UI:  Thread attach.\r\n");
        break;
    case DLL_THREAD_DETACH:
        OEM_TRACE(TRACE_CALL, L"UI:  Thread detach.\r\n");
        break;
    case DLL_PROCESS_DETACH:
        OEM_TRACE(TRACE_CALL, L"UI:  Process detach.\r\n");
        break;
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    OEM_TRACE(TRACE_CALL, L"UI:  DllGetClassObject: Create class factory.\r\n");
    if (!oemui::SameGuid(rclsid, oemui::kClsidOemUi)) return CLASS_E_CLASSNOTAVAILABLE;
    IOEMCF* factory = new (std::nothrow) IOEMCF;
    if (factory == nullptr) return E_OUTOFMEMORY;
    // On success the caller holds the only reference; on failure the factory is gone.
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    OEM_TRACE(TRACE_CALL, L"UI:  DllCanUnloadNow entry.\r\n");
    return (gObjectCount == 0 && gLockCount == 0) ? S_OK : S_FALSE;
}
