#include "tests/host/plugin_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace host {

// ---- DebugCapture ----

namespace {

constexpr DWORD kDbgPrintWide = 0x4001000A;    // DBG_PRINTEXCEPTION_WIDE_C
constexpr DWORD kDbgPrintNarrow = 0x40010006;  // DBG_PRINTEXCEPTION_C

std::mutex gCaptureLock;
std::vector<std::wstring> gCaptured;

LONG CALLBACK CaptureHandler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    std::wstring line;
    if (record->ExceptionCode == kDbgPrintWide) {
        line = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
    } else if (record->ExceptionCode == kDbgPrintNarrow) {
        const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        if (n > 0) {
            line.resize(n);
            MultiByteToWideChar(CP_ACP, 0, text, -1, line.data(), n);
            line.resize(n - 1);
        }
    } else {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    std::lock_guard<std::mutex> lock(gCaptureLock);
    gCaptured.push_back(std::move(line));
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void DebugCapture::Install() {
    static bool installed = false;
    if (!installed) AddVectoredExceptionHandler(1, CaptureHandler);
    installed = true;
}

void DebugCapture::Clear() {
    std::lock_guard<std::mutex> lock(gCaptureLock);
    gCaptured.clear();
}

std::vector<std::wstring> DebugCapture::Lines() {
    std::lock_guard<std::mutex> lock(gCaptureLock);
    return gCaptured;
}

int DebugCapture::Count(const std::wstring& line) {
    std::lock_guard<std::mutex> lock(gCaptureLock);
    return static_cast<int>(std::count(gCaptured.begin(), gCaptured.end(), line));
}

// ---- Plugin ----

namespace {

// The driver's process goes down with a faulting plug-in, and so does the host: with a line on
// standard error and the exception code as its exit code, rather than waiting on the crash
// dialog that Wine would show.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    std::fprintf(stderr, "host: unhandled exception 0x%08lx at %p\n", static_cast<unsigned long>(record->ExceptionCode),
                 record->ExceptionAddress);
    std::fflush(stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

Plugin::Plugin(const wchar_t* path) {
    SetUnhandledExceptionFilter(ReportCrash);
    module_ = LoadLibraryW(path);
    if (module_ == nullptr) return;
    getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ =
        reinterpret_cast<decltype(canUnloadNow_)>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    if (getClassObject_ == nullptr || canUnloadNow_ == nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

Plugin::~Plugin() {
    if (module_ != nullptr) FreeLibrary(module_);
}

HRESULT Plugin::GetClassObject(const GUID& clsid, const GUID& iid, void** ppv) const {
    return getClassObject_(clsid, iid, ppv);
}

HRESULT Plugin::CanUnloadNow() const { return canUnloadNow_(); }

IPrintOemUI* Plugin::CreateUi() const {
    IClassFactory* factory = nullptr;
    if (FAILED(GetClassObject(oemui::kClsidOemUi, oemui::kIidIClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IPrintOemUI* ui = nullptr;
    factory->CreateInstance(nullptr, oemui::kIidIPrintOemUI, reinterpret_cast<void**>(&ui));
    factory->Release();
    return ui;
}

// ---- DriverUi ----

STDMETHODIMP DriverUi::QueryInterface(REFIID riid, void** ppv) {
    ++queries_;
    if (offers_ &&
        (oemui::SameGuid(riid, oemui::kIidIPrintOemDriverUI) || oemui::SameGuid(riid, oemui::kIidIUnknown))) {
        *ppv = static_cast<IPrintOemDriverUI*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// ---- Sheet ----

Sheet::Sheet(std::wstring printerName) : printerName_(std::move(printerName)) {
    heap_ = HeapCreate(0, 0, 0);
    publicDm.dmSize = sizeof(publicDm);
    publicDm.dmSpecVersion = DM_SPECVERSION;
    block = {lpui::kOemDevSize, lpui::kOemDevSignature, lpui::kOemDevVersion, 3, 0, 0, 0, 0, 0};

    param.cbSize = sizeof(param);
    param.pPrinterName = printerName_.data();
    param.hOEMHeap = heap_;
    param.pPublicDM = &publicDm;
    param.pOEMDM = &block;

    info.cbSize = sizeof(info);
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = reinterpret_cast<HANDLE>(this);
    info.pfnComPropSheet = ComPropSheet;
    info.lParamInit = reinterpret_cast<LPARAM>(&param);
}

Sheet::~Sheet() {
    Destroy();
    if (heap_ != nullptr) HeapDestroy(heap_);
}

LONG_PTR CALLBACK Sheet::ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM) {
    Sheet* sheet = reinterpret_cast<Sheet*>(hComPropSheet);
    if (function != CPSFUNC_ADD_PROPSHEETPAGEW) return ERR_CPSUI_FUNCTION_NOT_IMPLEMENTED;
    if (sheet->refuseWith != 0) return sheet->refuseWith;
    HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
    if (page == nullptr) return ERR_CPSUI_GETLASTERROR;
    sheet->pages.push_back(page);
    return static_cast<LONG_PTR>(sheet->pages.size());  // a page's handle is positive
}

HRESULT Sheet::InitDocument(IPrintOemUI* ui) {
    info.Reason = PROPSHEETUI_REASON_INIT;
    return ui->DocumentPropertySheets(&info, 0);
}

HRESULT Sheet::InitDevice(IPrintOemUI* ui) {
    info.Reason = PROPSHEETUI_REASON_INIT;
    return ui->DevicePropertySheets(&info, 0);
}

HWND Sheet::Show(int startPage) {
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_MODELESS;
    header.hwndParent = nullptr;
    header.pszCaption = printerName_.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = startPage;
    header.phpage = pages.data();
    window_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (window_ == nullptr) return nullptr;
    // The sheet owns the pages from here on.
    pages.clear();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    Pump();
    return window_;
}

HWND Sheet::Page(int index) const {
    if (window_ == nullptr) return nullptr;
    HWND page = PropSheet_IndexToHwnd(window_, index);
    if (page == nullptr) {
        // A page is created when it is first shown.
        PropSheet_SetCurSel(window_, nullptr, index);
        Pump();
        page = PropSheet_IndexToHwnd(window_, index);
    }
    return page;
}

void Sheet::Press(int button) {
    PropSheet_PressButton(window_, button);
    Pump();
}

bool Sheet::Ended() const { return window_ == nullptr || PropSheet_GetCurrentPageHwnd(window_) == nullptr; }

void Sheet::Destroy() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
        Pump();
    }
    for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);  // pages never shown
    pages.clear();
}

bool Sheet::ApplyEnabled() const {
    constexpr int kApplyButton = 0x3021;  // the sheet's Apply button
    return IsWindowEnabled(GetDlgItem(window_, kApplyButton)) != FALSE;
}

int Sheet::HeapBlocks() const {
    int blocks = 0;
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heap_);
    while (HeapWalk(heap_, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++blocks;
    HeapUnlock(heap_);
    return blocks;
}

// ---- messages ----

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// ---- ModalScript ----

namespace {
ModalScript* gScript = nullptr;
}

ModalScript::ModalScript() {
    gScript = this;
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

ModalScript::~ModalScript() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    gScript = nullptr;
}

LRESULT CALLBACK ModalScript::Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && gScript != nullptr) gScript->Activated(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

namespace {

// A message box's text is its only static control with text.
std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR cls[32] = L"";
        GetClassNameW(child, cls, ARRAYSIZE(cls));
        if (lstrcmpiW(cls, L"Static") == 0 && GetWindowTextLengthW(child) > 0) text = WindowText(child);
    }
    return text;
}

bool IsMessageBox(HWND window) {
    // Message boxes have no menu of their own and hold an OK button with a static text; the
    // plug-in's dialogs are told apart by their combo box.
    return FindWindowExW(window, nullptr, L"ComboBox", nullptr) == nullptr;
}

}  // namespace

void ModalScript::Activated(HWND window) {
    WCHAR cls[32] = L"";
    GetClassNameW(window, cls, ARRAYSIZE(cls));
    if (lstrcmpW(cls, L"#32770") != 0) return;
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) return;
    if (std::find(seen_.begin(), seen_.end(), window) != seen_.end()) return;
    // A modeless property sheet is a dialog too; only owned modal windows are answered.
    if (GetWindow(window, GW_OWNER) == nullptr) return;
    seen_.push_back(window);
    if (IsMessageBox(window)) {
        boxes_.push_back({WindowText(window), MessageBoxText(window)});
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return;
    }
    if (dialogsSeen_ < static_cast<int>(dialogs_.size())) dialogs_[dialogsSeen_](window);
    ++dialogsSeen_;
}

// ---- controls ----

std::wstring WindowText(HWND window) {
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

std::wstring ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

void Click(HWND dialog, int id) {
    SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0);
    Pump();
}

void SelectListItem(HWND dialog, int id, int index) {
    HWND list = GetDlgItem(dialog, id);
    SendMessageW(list, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Pump();
}

void TypeInto(HWND dialog, int id, const std::wstring& text) {
    HWND edit = GetDlgItem(dialog, id);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    if (text.empty()) SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
    Pump();
}

void ClickSpin(HWND dialog, int id, bool up) {
    HWND spin = GetDlgItem(dialog, id);
    RECT r;
    GetClientRect(spin, &r);
    const LPARAM at = MAKELPARAM((r.right - r.left) / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
    SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(spin, WM_LBUTTONUP, 0, at);
    Pump();
}

}  // namespace host
