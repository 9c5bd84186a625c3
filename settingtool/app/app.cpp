#include "app/app.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/station_open.h"
#include "core/text.h"
#include "win/ui_language.h"
#include "winkit/wide.h"

namespace {

// The program's arguments as UTF-8, without its name.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.push_back(qdr::Utf16ToUtf8(winkit::U16(argv[i])));
    LocalFree(argv);
    return args;
}

}  // namespace

CWPNSettingToolApp::CWPNSettingToolApp() { RegisterApplicationRestart(nullptr, 0); }

int CWPNSettingToolApp::Run() {
    // The user's language, before any text is made.
    qdr::win::UseUserLanguage();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // With arguments the program is a station: the engineer's shortcut for the operators.
    const std::vector<std::string> args = Arguments();
    if (!args.empty()) return qdr::RunStationCommand(args);
    // The catalogue is loaded here, before any window: its message box comes first.
    CWPNSettingToolDlg dialog;
    dialog.DoModal();
    // A worker that did not end within the bound must not see the program's static objects
    // destroyed under it.
    if (dialog.RunUnderWay()) ExitProcess(0);
    return 0;
}
