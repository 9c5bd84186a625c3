#include "app/app.h"

#include <commctrl.h>

#include "app/main_dialog.h"

CWPNSettingToolApp::CWPNSettingToolApp() { RegisterApplicationRestart(nullptr, 0); }

int CWPNSettingToolApp::Run() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The catalogue is loaded here, before any window: its message box comes first.
    CWPNSettingToolDlg dialog;
    dialog.DoModal();
    return 0;
}
