#include "win/app.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/check.h"
#include "core/decimal.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/rules.h"
#include "win/check_facts.h"
#include "win/dialogs.h"
#include "win/install_driver.h"
#include "win/installer_ui.h"
#include "win/package_check.h"
#include "win/usb_lookup.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {

CHBTInstallerApp theApp;

std::wstring ProgramFolder() {
    const std::wstring path = winkit::ModulePath();
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

int NativeInstallPlatform() {
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    return InstallPlatformFromArchitecture(system.wProcessorArchitecture);
}

void CHBTInstallerApp::ChooseLanguage() { useChinese = common::IsChineseLanguage(GetUserDefaultLangID()) ? 1 : 0; }

int CHBTInstallerApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ChooseLanguage();
    CHBTInstallerDlg dialog;
    dialog.DoModal();
    return FALSE;
}

int CHBTInstallerApp::Execute(InstallerUi& shown) {
    LoggedUi ui(shown);
    const int platform = NativeInstallPlatform();
    const std::wstring& root = packageRoot;
    LogNote(u"package", U16(root));
    if (line_.check) {
        const CheckReport report = MakeCheckReport(ReadCheckFacts(root, platform, EmbeddedPackageList()), line_.action);
        std::u16string text;
        for (const CheckLine& line : report.lines) text += (text.empty() ? u"" : u"\r\n") + FormatCheckLine(line);
        ui.ShowMessage({text, u"HBTInstaller /check"});
        return report.exitCode;
    }
    InstallRequest request;
    request.action = line_.action;
    request.chinese = useChinese != 0;
    request.platform = platform;
    if (const std::optional<std::wstring> ports = FindUsbPortNumbers()) request.usbPort = LeadingNumber(U16(*ports));
    return ExitCodeOf(InstallDriver(ui, request, root, EmbeddedPackageList()));
}

common::Status CHBTInstallerApp::OpenLog(const wchar_t* commandLine) {
    const bool named = line_.logFile.has_value();
    std::wstring path;
    const common::Status opened = named ? log_.Open(Wide(*line_.logFile)) : OpenDefaultLog(log_, path);
    if (opened) {
        SetLog(&log_);
        LogHeader(U16(commandLine ? commandLine : L""), GetUserDefaultLangID(), useChinese != 0);
    }
    // Without /log the run goes on without a log; a log that was asked for must be there.
    return named ? opened : common::Succeeded();
}

void CHBTInstallerApp::ReportUsage(const std::u16string& error) {
    LogNote(u"command line", error);
    const std::u16string text = error + u"\r\n" + kUsage;
    if (line_.quiet) {
        const StandardOutput out;
        out.WriteLine(text);
    } else {
        MessageBoxW(nullptr, Wide(text).c_str(), L"HBTInstaller", MB_ICONINFORMATION | MB_TOPMOST);
    }
}

int CHBTInstallerApp::Run(const wchar_t* commandLine) {
    std::vector<std::u16string> arguments;
    int count = 0;
    winkit::UniqueLocal owner;
    if (wchar_t** argv = CommandLineToArgvW(commandLine, &count)) {
        owner.reset(argv);
        for (int i = 1; i < count; ++i) arguments.push_back(U16(argv[i]));
    }
    line_ = ParseCommandLine(arguments);
    ChooseLanguage();
    // The package is the one beside the program, never the one in the current directory: the
    // installer runs elevated and registers a DLL of the package that the spooler loads.
    packageRoot = ProgramFolder();
    if (const common::Status opened = OpenLog(commandLine); !opened) {
        ReportUsage(u"cannot open the log file " + *line_.logFile + u": " + U16(winkit::SystemErrorText(opened.error)));
        return kExitFailed;
    }
    if (!line_.error.empty()) {
        ReportUsage(line_.error);
        return kExitFailed;
    }
    int result = kExitDone;
    if (line_.quiet) {
        const StandardOutput out;
        QuietUi ui(out);
        result = Execute(ui);
    } else {
        InitInstance();
        result = exitCode;
    }
    LogNote(u"exit code", common::Decimal(result));
    SetLog(nullptr);
    return result;
}

}  // namespace hbt
