// HBTInstaller.exe /quiet as a deployment script runs it: a separate process whose standard
// output is a pipe, on the package and USB fixtures.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "winkit/handles.h"

namespace hbt {
namespace {

struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // UTF-8
};

// Starts the installer with `arguments` in the current directory and collects its output.
ProgramRun RunInstaller(const std::wstring& arguments) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    winkit::UniqueHandle readEnd, writeEnd;
    if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) return run;
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    std::wstring command = std::wstring(L"\"") + HBT_INSTALLER_EXE + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return run;
    winkit::UniqueHandle processHandle(process.hProcess), thread(process.hThread);
    writeEnd.reset();  // the child holds the only writer now

    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) run.output.append(buffer, read);
    WaitForSingleObject(processHandle.get(), INFINITE);
    GetExitCodeProcess(processHandle.get(), &run.exitCode);
    return run;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

TEST(Quiet, InstallsAddsRemovesAndLeavesAloneWithExitCodes) {
    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    ASSERT_TRUE(package.ok());

    // No printer connected yet.
    ProgramRun none = RunInstaller(L"/quiet");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_EQ(none.output, Utf8(L"请插入打印机\r\n"));

    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIET3", 3).empty());
    const std::wstring name = test::kTestDriver;

    ProgramRun installed = RunInstaller(L"/quiet");
    EXPECT_EQ(installed.exitCode, 0u);
    EXPECT_EQ(installed.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + name + L"\r\n"));
    EXPECT_EQ(test::PrinterNamesOfDriver(name), std::vector<std::wstring>{name});
    EXPECT_EQ(test::DefaultPrinter(), name);
    // The machine's platform, x64, also for the shipped 32-bit installer.
    EXPECT_TRUE(test::RegisteredDriver(name, L"Windows x64"));
    EXPECT_TRUE(test::FileExists(test::DriverDirectory(L"Windows x64") + L"\\QDRDriverUI.dll"));

    ProgramRun added = RunInstaller(L"/quiet /add");
    EXPECT_EQ(added.exitCode, 0u);
    EXPECT_EQ(added.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + name + L"(Copy 1)\r\n"));

    ProgramRun unanswered = RunInstaller(L"/quiet");
    EXPECT_EQ(unanswered.exitCode, 1u);
    EXPECT_EQ(unanswered.output, Utf8(L"提示: 当前系统已经安装 2 个打印机，是否删除，还是要继续安装?\r\n"));
    EXPECT_EQ(test::PrinterNamesOfDriver(name).size(), 2u) << "nothing changed";

    ProgramRun removed = RunInstaller(L"/quiet /remove");
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_EQ(removed.output, Utf8(L"恭喜，打印机删除成功\r\n"));
    EXPECT_TRUE(test::PrinterNamesOfDriver(name).empty());
    EXPECT_FALSE(test::RegisteredDriver(name, L"Windows x64"));

    package.RemoveFolder(L"driver\\depends");
    ProgramRun failed = RunInstaller(L"/quiet");
    EXPECT_EQ(failed.exitCode, 2u);
    EXPECT_EQ(failed.output, Utf8(L"copy driver file error, 错误号:3\r\n"));

    ProgramRun wrong = RunInstaller(L"/quiet /add /remove");
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_NE(wrong.output.find("usage: HBTInstaller.exe [/quiet [/add | /remove]]"), std::string::npos);
}

}  // namespace
}  // namespace hbt
