// The test host as a program: shows the plug-in's document or printer properties as the
// printer driver would, so that people (and the screenshot script) can look at the pages.
//   lpdriverui_host DLL document|device [--page N] [--rect FILE] [--done FILE]
// With --rect it writes the sheet's screen rectangle "x y width height" to FILE once the page
// is drawn, then keeps the sheet open until --done FILE exists (at most a minute). Without
// them the sheet stays until it is closed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "tests/host/plugin_host.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int Usage() {
    std::fwprintf(stderr, L"usage: lpdriverui_host DLL document|device [--page N] [--rect FILE] [--done FILE]\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return Usage();
    const std::wstring which = argv[2];
    if (which != L"document" && which != L"device") return Usage();
    int page = 0;
    std::wstring rectFile, doneFile;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::wstring option = argv[i];
        if (option == L"--page") page = _wtoi(argv[i + 1]);
        else if (option == L"--rect") rectFile = argv[i + 1];
        else if (option == L"--done") doneFile = argv[i + 1];
        else return Usage();
    }

    InitCommonControls();
    host::Plugin plugin(argv[1]);
    if (!plugin.loaded()) {
        std::fwprintf(stderr, L"cannot load %ls (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    IPrintOemUI* ui = plugin.CreateUi();
    if (ui == nullptr) return 1;
    host::DriverUi driver;
    ui->PublishDriverInterface(&driver);

    host::Sheet sheet(L"QDR Label Printer");
    OEMCUIPPARAM common = {};
    common.cbSize = sizeof(common);
    common.pPrinterName = sheet.param.pPrinterName;
    const bool document = which == L"document";
    ui->CommonUIProp(document ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP, &common);
    if (document) {
        // The block starts as the driver would make it: a default request.
        OEMDMPARAM dm = {};
        dm.cbSize = sizeof(dm);
        dm.pPublicDMIn = &sheet.publicDm;
        dm.pOEMDMOut = &sheet.block;
        ui->DevMode(OEMDM_DEFAULT, &dm);
    }
    const HRESULT hr = document ? sheet.InitDocument(ui) : sheet.InitDevice(ui);
    if (FAILED(hr) || sheet.pages.empty() || sheet.Show(page) == nullptr) {
        std::fwprintf(stderr, L"no pages (hr 0x%08lx, result %ld)\n", static_cast<unsigned long>(hr),
                      static_cast<long>(sheet.info.Result));
        ui->Release();
        return 1;
    }
    SetWindowPos(sheet.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);

    if (rectFile.empty()) {
        MSG msg;
        while (!sheet.Ended() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!PropSheet_IsDialogMessage(sheet.window(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    } else {
        // Let the page draw itself fully before its rectangle is handed out.
        for (int i = 0; i < 20; ++i) {
            host::Pump();
            Sleep(50);
        }
        RECT r;
        GetWindowRect(sheet.window(), &r);
        if (FILE* f = _wfopen(rectFile.c_str(), L"wb")) {
            std::fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            std::fclose(f);
        }
        for (int i = 0; i < 1200 && !(doneFile.empty() || Exists(doneFile)); ++i) {
            host::Pump();
            Sleep(50);
        }
    }
    sheet.Destroy();
    ui->Release();
    return 0;
}
