// The universal printer driver's plug-in interface as this plug-in and its test host use it:
// the COM interfaces and parameter blocks that MinGW's headers lack, declared from their
// public field lists and method order, and size and offset checks on every block the driver
// shares with the plug-in (compstui.h supplies OPTITEM, PROPSHEETUI_INFO and SETRESULT_INFO).
#pragma once

#include <windows.h>
#include <objbase.h>
#include <prsht.h>
#include <compstui.h>

#include <cstddef>

// GetInfo modes.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4

// DevMode modes.
#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

// CommonUIProp modes.
#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

// The driver's own object for its plug-ins; the plug-in only passes its address on.
typedef struct _OEMUIOBJ {
    DWORD cbSize;
    PVOID pOemUIProcs;
} OEMUIOBJ, *POEMUIOBJ;

// Passed to DevQueryPrintEx, which this plug-in declines without reading it.
typedef struct _DEVQUERYPRINT_INFO* PDEVQUERYPRINT_INFO;

// The header of every plug-in's private DEVMODE block.
typedef struct _OEM_DMEXTRAHEADER {
    DWORD dwSize;
    DWORD dwSignature;
    DWORD dwVersion;
} OEM_DMEXTRAHEADER, *POEM_DMEXTRAHEADER;

typedef struct _OEMDMPARAM {
    DWORD cbSize;
    PVOID pdriverobj;
    HANDLE hPrinter;
    HANDLE hModule;
    PDEVMODEW pPublicDMIn;
    PDEVMODEW pPublicDMOut;
    PVOID pOEMDMIn;
    PVOID pOEMDMOut;
    DWORD cbBufSize;
} OEMDMPARAM, *POEMDMPARAM;

typedef struct _OEMCUIPPARAM* POEMCUIPPARAM;
typedef LONG(APIENTRY* OEMCUIPCALLBACK)(PCPSUICBPARAM, POEMCUIPPARAM);

typedef struct _OEMCUIPPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    DWORD dwFlags;
    POPTITEM pDrvOptItems;
    DWORD cDrvOptItems;
    POPTITEM pOEMOptItems;
    DWORD cOEMOptItems;
    PVOID pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
} OEMCUIPPARAM;

// What lParamInit of the PROPSHEETUI_INFO points to in the property sheet calls.
typedef struct _OEMUIPSPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    PVOID pOEMUserData;
    DWORD dwFlags;
    PVOID pOemEntry;
} OEMUIPSPARAM, *POEMUIPSPARAM;

// The driver's services to its plug-ins (IUnknown, then these three in this order).
struct IPrintOemDriverUI : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                          PDWORD pcbNeeded, PDWORD pdwOptionsReturned) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                                         DWORD dwMode) = 0;
};

// Shared by the driver's user-interface and rendering plug-ins.
struct IPrintOemCommon : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
};

// The user-interface plug-in's interface; the driver calls it by these slots.
struct IPrintOemUI : public IPrintOemCommon {
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo,
                                                      PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                                         WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM,
                                                         PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                                   LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                                  LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                                        PVOID pOEMDM, ULONG ulQueryMode, VOID* pvProfileData,
                                                        ULONG* pcbProfileData, FLONG* pflProfileData) = 0;
    virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) = 0;
};

namespace oemui {

// {ABCE80D7-9F46-11D1-882A-00C04FB961EC}: the class the driver asks every UI plug-in for.
constexpr GUID kClsidOemUi = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
constexpr GUID kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidIClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidIPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
constexpr GUID kIidIPrintOemDriverUI = {0x92B05D50, 0x78BC, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

// Identifiers are compared as 16-byte blocks.
inline bool SameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace oemui

// The layouts the driver relies on, for both pointer sizes.
#define OEMUI_AT(type, field, off64, off32) \
    static_assert(offsetof(type, field) == (sizeof(void*) == 8 ? (off64) : (off32)), #type "::" #field)
#define OEMUI_SIZE(type, size64, size32) \
    static_assert(sizeof(type) == (sizeof(void*) == 8 ? (size64) : (size32)), "size of " #type)

static_assert(sizeof(OEM_DMEXTRAHEADER) == 12, "size of OEM_DMEXTRAHEADER");
OEMUI_SIZE(OEMUIOBJ, 16, 8);

OEMUI_SIZE(OEMDMPARAM, 72, 36);
OEMUI_AT(OEMDMPARAM, hPrinter, 16, 8);
OEMUI_AT(OEMDMPARAM, pPublicDMIn, 32, 16);
OEMUI_AT(OEMDMPARAM, pOEMDMIn, 48, 24);
OEMUI_AT(OEMDMPARAM, pOEMDMOut, 56, 28);
OEMUI_AT(OEMDMPARAM, cbBufSize, 64, 32);

OEMUI_SIZE(OEMCUIPPARAM, 120, 60);
OEMUI_AT(OEMCUIPPARAM, pPrinterName, 24, 12);
OEMUI_AT(OEMCUIPPARAM, hOEMHeap, 40, 20);
OEMUI_AT(OEMCUIPPARAM, dwFlags, 64, 32);
OEMUI_AT(OEMCUIPPARAM, pDrvOptItems, 72, 36);
OEMUI_AT(OEMCUIPPARAM, cDrvOptItems, 80, 40);
OEMUI_AT(OEMCUIPPARAM, OEMCUIPCallback, 112, 56);

OEMUI_SIZE(OEMUIPSPARAM, 88, 44);
OEMUI_AT(OEMUIPSPARAM, pPrinterName, 24, 12);
OEMUI_AT(OEMUIPSPARAM, hOEMHeap, 40, 20);
OEMUI_AT(OEMUIPSPARAM, pPublicDM, 48, 24);
OEMUI_AT(OEMUIPSPARAM, pOEMDM, 56, 28);
OEMUI_AT(OEMUIPSPARAM, dwFlags, 72, 36);
OEMUI_AT(OEMUIPSPARAM, pOemEntry, 80, 40);

OEMUI_SIZE(OPTITEM, 88, 52);
OEMUI_AT(OPTITEM, Flags, 4, 4);
OEMUI_AT(OPTITEM, pName, 16, 12);
OEMUI_AT(OPTITEM, DMPubID, 52, 32);
OEMUI_AT(OPTITEM, pOIExt, 56, 36);

OEMUI_SIZE(PROPSHEETUI_INFO, 48, 28);
OEMUI_AT(PROPSHEETUI_INFO, Version, 2, 2);
OEMUI_AT(PROPSHEETUI_INFO, Reason, 6, 6);
OEMUI_AT(PROPSHEETUI_INFO, hComPropSheet, 8, 8);
OEMUI_AT(PROPSHEETUI_INFO, pfnComPropSheet, 16, 12);
OEMUI_AT(PROPSHEETUI_INFO, lParamInit, 24, 16);
OEMUI_AT(PROPSHEETUI_INFO, Result, 40, 24);

OEMUI_SIZE(SETRESULT_INFO, 24, 12);
OEMUI_AT(SETRESULT_INFO, Result, 16, 8);

#undef OEMUI_AT
#undef OEMUI_SIZE
