#include "winkit/dpi.h"

#include "winkit/dll_search.h"

namespace winkit {
namespace {

// Per-monitor DPI functions of user32 that Windows 7 and 8 lack: looked up once at run time,
// since a program that imports them does not start there.
struct PerMonitorFunctions {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);

    GetDpiForWindowFn getDpiForWindow = nullptr;
    SetDialogDpiChangeBehaviorFn setDialogDpiChangeBehavior = nullptr;

    PerMonitorFunctions() {
        HMODULE user32 = LoadSystemDll("user32.dll");
        if (!user32) return;
        getDpiForWindow =
            reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
        setDialogDpiChangeBehavior = reinterpret_cast<SetDialogDpiChangeBehaviorFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetDialogDpiChangeBehavior")));
    }
};

const PerMonitorFunctions& PerMonitor() {
    static const PerMonitorFunctions functions;
    return functions;
}

// DIALOG_DPI_CHANGE_BEHAVIORS: DDC_DISABLE_ALL (the toolchain's headers predate it).
constexpr int kDialogDisableAll = 0x0001;

}  // namespace

UINT SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT WindowDpi(HWND window) {
    if (window && PerMonitor().getDpiForWindow) {
        const UINT dpi = PerMonitor().getDpiForWindow(window);
        if (dpi != 0) return dpi;
    }
    return SystemDpi();
}

void KeepDialogLayoutOnDpiChange(HWND dialog) {
    if (PerMonitor().setDialogDpiChangeBehavior)
        PerMonitor().setDialogDpiChangeBehavior(dialog, kDialogDisableAll, kDialogDisableAll);
}

HFONT ScaledFont(HFONT font, UINT fromDpi, UINT toDpi) {
    LOGFONTW face{};
    if (!font || fromDpi == 0 || GetObjectW(font, sizeof face, &face) != sizeof face) return nullptr;
    face.lfHeight = MulDiv(face.lfHeight, static_cast<int>(toDpi), static_cast<int>(fromDpi));
    face.lfWidth = MulDiv(face.lfWidth, static_cast<int>(toDpi), static_cast<int>(fromDpi));
    return CreateFontIndirectW(&face);
}

}  // namespace winkit
