#include "win/app.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "core/platform.h"
#include "core/rules.h"
#include "win/dialogs.h"
#include "win/install_driver.h"
#include "win/installer_ui.h"
#include "win/usb_lookup.h"
#include "win/wide.h"
#include "winkit/handles.h"

namespace hbt {

CHBTInstallerApp theApp;

void CHBTInstallerApp::ChooseLanguage() { useChinese = UseChineseFor(GetUserDefaultLangID()) ? 1 : 0; }

int CHBTInstallerApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ChooseLanguage();
    CHBTInstallerDlg dialog;
    dialog.DoModal();
    return FALSE;
}

int CHBTInstallerApp::RunQuiet(const CommandLine& line) {
    ChooseLanguage();
    const StandardOutput out;
    if (!line.error.empty()) {
        out.WriteLine(line.error);
        out.WriteLine(kUsage);
        return kExitFailed;
    }
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    const InstallPlatform platform = InstallPlatformFromArchitecture(system.wProcessorArchitecture);
    const std::optional<std::wstring> ports = FindUsbPortNumbers();
    if (!ports) {
        out.WriteLine(NoPrinterMessage(useChinese != 0).text);
        return kExitNothingDone;
    }
    QuietUi ui(out, line.answer);
    InstallOutcome outcome = InstallOutcome::kFailed;
    InstallDriver(ui, platform, LeadingNumber(U16(*ports)), &outcome);
    return QuietExitCode(outcome);
}

int CHBTInstallerApp::Run(const wchar_t* commandLine) {
    std::vector<std::u16string> arguments;
    int count = 0;
    winkit::UniqueLocal owner;
    if (wchar_t** argv = CommandLineToArgvW(commandLine, &count)) {
        owner.reset(argv);
        for (int i = 1; i < count; ++i) arguments.push_back(U16(argv[i]));
    }
    const CommandLine line = ParseCommandLine(arguments);
    if (line.quiet) return RunQuiet(line);
    InitInstance();
    return 0;
}

}  // namespace hbt
