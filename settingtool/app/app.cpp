#include "app/app.h"

#include <commctrl.h>

#include "app/main_dialog.h"
#include "win/ui_language.h"

CWPNSettingToolApp::CWPNSettingToolApp() { RegisterApplicationRestart(nullptr, 0); }

int CWPNSettingToolApp::Run() {
    // The user's language, before any text is made.
    qdr::win::UseUserLanguage();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The catalogue is loaded here, before any window: its message box comes first.
    CWPNSettingToolDlg dialog;
    dialog.DoModal();
    // A worker that did not end within the bound must not see the program's static objects
    // destroyed under it.
    if (dialog.RunUnderWay()) ExitProcess(0);
    return 0;
}
