// QDRSettingTool: sends the printer's own settings over USB or a COM port.
#include <windows.h>

#include "app/app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CWPNSettingToolApp app;
    return app.Run();
}
