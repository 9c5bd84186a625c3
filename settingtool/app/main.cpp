// QDRSettingTool: sends the printer's own settings over USB or a COM port.
#include <windows.h>

#include "app/app.h"
#include "winkit/dll_search.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    winkit::LimitDllSearchToSystemFolder();
    CWPNSettingToolApp app;
    return app.Run();
}
