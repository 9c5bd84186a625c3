// An installation that fails at any one of its steps, then a second, clean run of the program:
// the machine ends as after one clean installation. The failures are injected through the table
// of system calls, one step per row.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "testkit/program.h"
#include "win/app.h"
#include "win/system_calls.h"

namespace hbt {
namespace {

using test::kTestDriver;

// The error every injected failure leaves (ERROR_DISK_FULL: one Wine never gives here).
constexpr DWORD kInjected = 112;

BOOL Refuse() {
    SetLastError(kInjected);
    return FALSE;
}

// Which copies fail: those whose target holds `gTo`, when the written file is moved over it.
const wchar_t* gTo = L"";
BOOL WINAPI FailingMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (to && wcsstr(to, gTo)) return Refuse();
    return MoveFileExW(from, to, flags);
}

// Which enumerations fail: those of this level.
DWORD gLevel = 0;
BOOL WINAPI FailingEnumPrinters(DWORD flags, LPWSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                                LPDWORD returned) {
    if (level == gLevel) return Refuse();
    return EnumPrintersW(flags, name, level, info, size, needed, returned);
}

HDEVINFO WINAPI FailingClassDevs(const GUID*, PCWSTR, HWND, DWORD) {
    SetLastError(kInjected);
    return INVALID_HANDLE_VALUE;
}
BOOL WINAPI FailingDriverDirectory(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) { return Refuse(); }
BOOL WINAPI FailingCreateDirectory(LPCWSTR, LPSECURITY_ATTRIBUTES) { return Refuse(); }
BOOL WINAPI FailingAddMonitor(LPWSTR, DWORD, LPBYTE) { return Refuse(); }
BOOL WINAPI FailingAddDriver(LPWSTR, DWORD, LPBYTE) { return Refuse(); }
HANDLE WINAPI FailingAddPrinter(LPWSTR, DWORD, LPBYTE) {
    SetLastError(kInjected);
    return nullptr;
}
BOOL WINAPI FailingSetDefault(LPCWSTR) { return Refuse(); }

template <typename Function>
std::shared_ptr<void> Inject(winkit::SystemCall<Function>& entry,
                             typename winkit::SameType<Function>::type replacement) {
    return std::make_shared<ScopedSystemCall<Function>>(entry, replacement);
}

// Fails the copies to a target holding `to`.
std::shared_ptr<void> FailCopies(const wchar_t* to) {
    gTo = to;
    return Inject(Sys().MoveFileExW, &FailingMove);
}

std::shared_ptr<void> FailEnumerations(DWORD level) {
    gLevel = level;
    return Inject(Sys().EnumPrintersW, &FailingEnumPrinters);
}

struct Step {
    const char* name;
    std::function<std::shared_ptr<void>()> inject;
    InstallOutcome firstOutcome;
};

const Step kSteps[] = {
    {"SetupDiGetClassDevsW (no printer found)", [] { return Inject(Sys().SetupDiGetClassDevsW, &FailingClassDevs); },
     InstallOutcome::kNothingDone},
    {"EnumPrintersW level 2 (printers of the driver)", [] { return FailEnumerations(2); }, InstallOutcome::kFailed},
    {"GetPrinterDriverDirectoryW", [] { return Inject(Sys().GetPrinterDriverDirectoryW, &FailingDriverDirectory); },
     InstallOutcome::kFailed},
    {"CreateDirectoryW (driver directory)", [] { return Inject(Sys().CreateDirectoryW, &FailingCreateDirectory); },
     InstallOutcome::kFailed},
    {"the copy of driver\\depends, a later file", [] { return FailCopies(L"\\UNIRES.DLL"); }, InstallOutcome::kFailed},
    // Into system32, not into the driver directory.
    {"the copy into the system folder", [] { return FailCopies(L"32\\QDRPJLMON.dll"); }, InstallOutcome::kFailed},
    {"the copy of the platform's folder", [] { return FailCopies(L"\\QDRDriverUNI.dll"); }, InstallOutcome::kFailed},
    {"the copy of data", [] { return FailCopies(L"\\QDRPrinter.ini"); }, InstallOutcome::kFailed},
    {"AddMonitorW", [] { return Inject(Sys().AddMonitorW, &FailingAddMonitor); }, InstallOutcome::kFailed},
    {"AddPrinterDriverW", [] { return Inject(Sys().AddPrinterDriverW, &FailingAddDriver); }, InstallOutcome::kFailed},
    {"EnumPrintersW level 1 (the copy number)", [] { return FailEnumerations(1); }, InstallOutcome::kFailed},
    {"AddPrinterW", [] { return Inject(Sys().AddPrinterW, &FailingAddPrinter); }, InstallOutcome::kFailed},
    {"SetDefaultPrinterW", [] { return Inject(Sys().SetDefaultPrinterW, &FailingSetDefault); },
     InstallOutcome::kFailed},
};

TEST(Interruption, ASecondCleanRunFinishesAnInstallationThatFailedAtAnyStep) {
    theApp.useChinese = 1;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        test::SpoolerCleaner spooler;
        test::PackageFixture package;
        const std::wstring program = package.AddProgram();
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        testkit::DeviceFixture devices;
        ASSERT_FALSE(devices.AddUsbPrinter(L"BREAK3", 3).empty());

        {
            const std::shared_ptr<void> fault = step.inject();
            test::RecordingUi ui;
            DWORD handlesBefore = 0, handlesAfter = 0;
            GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
            EXPECT_EQ(test::LookUpAndInstall(ui, package.root()).outcome, step.firstOutcome);
            GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
            EXPECT_EQ(handlesAfter, handlesBefore) << "a failed step leaves no handle open";
            // Only a finished installation leaves a printer of the driver.
            EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
        }

        const testkit::ProgramResult second = testkit::RunProgram(program, L"/quiet");
        EXPECT_EQ(second.exitCode, 0u) << second.output;
        EXPECT_EQ(second.output,
                  testkit::Utf8(std::wstring(L"恭喜，打印机安装成功，打印机名称为: ") + kTestDriver + L"\r\n"));

        // One printer, not a copy, on the printer's port, the default; driver, monitor, files.
        std::vector<std::wstring> ports;
        for (const test::PrinterFacts& printer : test::LocalPrinters())
            if (printer.driver == kTestDriver) {
                EXPECT_EQ(printer.name, kTestDriver);
                ports.push_back(printer.port);
            }
        EXPECT_EQ(ports, std::vector<std::wstring>{L"USB003"});
        EXPECT_EQ(test::DefaultPrinter(), std::wstring(kTestDriver));
        EXPECT_TRUE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
        EXPECT_TRUE(test::MonitorRegistered());
        const std::wstring directory = test::DriverDirectory(L"Windows x64");
        for (const std::wstring& file : test::PackageFileNames())
            EXPECT_TRUE(test::FileExists(directory + L"\\" + file)) << testing::PrintToString(file);
        test::RealSystemFolder system;
        EXPECT_TRUE(test::FileExists(system.Path(L"QDRPJLMON.dll")));
    }
}

}  // namespace
}  // namespace hbt
