// A stand-in for the universal printer driver: it loads the plug-in DLL, creates its object
// through the class factory, publishes a driver interface of its own, owns the DEVMODE blocks
// and parameter blocks it hands over, and collects and shows the property pages that the
// plug-in adds through pfnComPropSheet. The plug-in's tests and the screenshot program use it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "core/oem_devmode.h"
#include "intrface/oem_interface.h"

namespace host {

// What the process writes to the debugger: OutputDebugString raises an exception that a
// debugger would turn into its output event; a vectored handler takes the text instead.
// Wide lines arrive converted to the ANSI code page and are converted back.
class DebugCapture {
public:
    static void Install();
    static void Clear();
    static std::vector<std::wstring> Lines();
    // The number of captured lines equal to `line`.
    static int Count(const std::wstring& line);
};

// The plug-in DLL as the driver loads it.
class Plugin {
public:
    explicit Plugin(const wchar_t* path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool loaded() const { return module_ != nullptr; }
    HMODULE module() const { return module_; }
    HRESULT GetClassObject(const GUID& clsid, const GUID& iid, void** ppv) const;
    HRESULT CanUnloadNow() const;
    // Factory, then an IPrintOemUI object; null on any failure.
    IPrintOemUI* CreateUi() const;

private:
    HMODULE module_ = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject_)(REFCLSID, REFIID, LPVOID*) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow_)() = nullptr;
};

// The driver's own IPrintOemDriverUI, counting what the plug-in asks of it.
class DriverUi : public IPrintOemDriverUI {
public:
    explicit DriverUi(bool offersDriverUi = true) : offers_(offersDriverUi) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&refs_); }
    STDMETHODIMP DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
    STDMETHODIMP DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
    STDMETHODIMP DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }

    LONG refs() const { return refs_; }  // references held beyond the host's own
    int queries() const { return queries_; }

private:
    bool offers_;
    volatile LONG refs_ = 0;  // the host owns the object; it is never freed by Release
    int queries_ = 0;
};

// One property sheet: the PROPSHEETUI_INFO and OEMUIPSPARAM the driver passes, the heap it
// owns, and the pages the plug-in added.
class Sheet {
public:
    explicit Sheet(std::wstring printerName = L"QDR Test Printer");
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    PROPSHEETUI_INFO info{};
    OEMUIPSPARAM param{};
    DEVMODEW publicDm{};
    lpui::OemDevmode block{};  // the private block the document sheet edits
    std::vector<HPROPSHEETPAGE> pages;
    // When set, pfnComPropSheet refuses every page with this result.
    LONG_PTR refuseWith = 0;

    // PROPSHEETUI_REASON_INIT through the given method of the plug-in's object.
    HRESULT InitDocument(IPrintOemUI* ui);
    HRESULT InitDevice(IPrintOemUI* ui);

    // Shows the collected pages as a modeless sheet; its window, or null.
    HWND Show(int startPage = 0);
    HWND window() const { return window_; }
    HWND Page(int index) const;
    // Presses OK, Cancel or Apply and lets the sheet handle it; OK and Cancel end the sheet.
    void Press(int button);
    bool Ended() const;
    // Destroys the sheet's window and releases its pages, shown or not, as the driver does
    // when the sheet closes: each page's release callback runs.
    void Destroy();
    bool ApplyEnabled() const;

    // The HeapAlloc blocks still held in the driver's OEM heap.
    int HeapBlocks() const;

private:
    static LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

    std::wstring printerName_;
    HANDLE heap_ = nullptr;
    HWND window_ = nullptr;
};

// Runs the message queue until it is empty.
void Pump();

// Answers modal windows (message boxes, the query dialog) as they open on this thread: each
// handler gets the window when it is first activated and may post messages to it. The texts
// of every message box are recorded.
class ModalScript {
public:
    struct Box {
        std::wstring title;
        std::wstring text;
    };
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Handlers for dialogs that are not message boxes, used in order.
    void OnDialog(std::function<void(HWND)> handler) { dialogs_.push_back(std::move(handler)); }
    const std::vector<Box>& boxes() const { return boxes_; }
    int dialogsSeen() const { return dialogsSeen_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    void Activated(HWND window);

    HHOOK hook_ = nullptr;
    std::vector<HWND> seen_;
    std::vector<std::function<void(HWND)>> dialogs_;
    std::vector<Box> boxes_;
    int dialogsSeen_ = 0;
};

// Text of a window, and of a dialog's control.
std::wstring WindowText(HWND window);
std::wstring ItemText(HWND dialog, int id);

// The user's actions on a page's controls, as the system delivers them.
void Click(HWND dialog, int id);                               // BM_CLICK
void SelectListItem(HWND dialog, int id, int index);           // CB_SETCURSEL and CBN_SELCHANGE
void TypeInto(HWND dialog, int id, const std::wstring& text);  // select all, then WM_CHAR
void ClickSpin(HWND dialog, int id, bool up);                  // a click on the upper or lower arrow

}  // namespace host
