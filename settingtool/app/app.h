// CWPNSettingToolApp: the settings tool's application object. It shows the main window
// modally and ends when that window closes.
#pragma once

#include <windows.h>

class CWPNSettingToolApp {
public:
    // Asks the restart manager for restart support only.
    CWPNSettingToolApp();
    // Initialises the common controls and runs the main window; the process exit code.
    int Run();
};
