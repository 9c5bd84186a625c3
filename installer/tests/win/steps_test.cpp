// The installation steps one by one, against Wine's spooler and file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/platform.h"
#include "core/rules.h"
#include "package_fixture.h"
#include "win/install_steps.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;

namespace hbt {
namespace {

using test::FileExists;
using test::kTestDriver;

std::vector<std::u16string> Names(const std::vector<std::wstring>& names) {
    std::vector<std::u16string> converted;
    for (const std::wstring& name : names) converted.push_back(U16(name));
    return converted;
}

std::string ReadAll(const std::wstring& path) {
    winkit::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    std::string content(4096, '\0');
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr)) return "";
    content.resize(read);
    return content;
}

class StepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    }
    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    const std::wstring target = package.Path(L"target");
    const std::wstring x64Directory = test::DriverDirectory(L"Windows x64");
};

TEST_F(StepsTest, CopyFolderFilesCopiesFilesOnlyAndOverwrites) {
    ASSERT_TRUE(package.WriteFile(L"target\\QDRDriverUI.dll", "older"));
    ASSERT_TRUE(CopyFolderFiles(kPlatformX64, package.Path(L"driver"), target, true));
    EXPECT_EQ(ReadAll(target + L"\\QDRDriverUI.dll"), "placeholder");
    EXPECT_TRUE(FileExists(target + L"\\QDRDriverUNI.dll"));
    EXPECT_TRUE(FileExists(target + L"\\QDRPJLMON.dll"));
    EXPECT_FALSE(FileExists(target + L"\\sub")) << "sub-folders are not copied";
    EXPECT_FALSE(FileExists(target + L"\\not-copied.txt"));

    // Without the platform sub-folder the folder itself is copied: here it holds folders only.
    ASSERT_TRUE(CopyFolderFiles(kPlatformX64, package.Path(L"driver"), target, false));
    EXPECT_FALSE(FileExists(target + L"\\depends"));
}

TEST_F(StepsTest, CopyFolderFilesTakesThePlatformsSubFolder) {
    ASSERT_TRUE(package.WriteFile(L"driver\\x86\\only-x86.txt", "x86"));
    for (int platform : {kPlatformX86, kPlatformOther}) {
        const std::wstring folder = target + L"\\" + std::to_wstring(platform + 1);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(CopyFolderFiles(platform, package.Path(L"driver"), folder, true)) << platform;
        EXPECT_TRUE(FileExists(folder + L"\\only-x86.txt")) << platform;
    }
}

TEST_F(StepsTest, CopyFolderFilesSourceCases) {
    // An empty folder copies nothing, successfully.
    ASSERT_TRUE(CreateDirectoryW(package.Path(L"empty").c_str(), nullptr));
    EXPECT_TRUE(CopyFolderFiles(kPlatformX64, package.Path(L"empty"), target, false));

    // A missing folder: the search cannot start.
    EXPECT_FALSE(CopyFolderFiles(kPlatformX64, package.Path(L"missing"), target, false));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // A folder path past MAX_PATH fails instead of being cut.
    const std::wstring deep = package.Path(std::wstring(kMaxPathChars, L'd'));
    EXPECT_FALSE(CopyFolderFiles(kPlatformX64, deep, target, false));
    EXPECT_EQ(GetLastError(), kErrorFilenameTooLong);
    EXPECT_FALSE(CopyFolderFiles(kPlatformX64, package.Path(L"data"), target + L"\\" + std::wstring(240, L't'), false));
    EXPECT_EQ(GetLastError(), kErrorFilenameTooLong);
}

TEST_F(StepsTest, CopyFolderFilesPassesOverAccessDeniedButNotOtherFailures) {
    // A target that refuses to be overwritten with access denied (a directory of the file's
    // name does, where a read-only file would on Windows): passed over, the rest is copied.
    ASSERT_TRUE(CreateDirectoryW((target + L"\\QDRPrinter.gpd").c_str(), nullptr));
    EXPECT_TRUE(CopyFolderFiles(kPlatformX64, package.Path(L"data"), target, false));
    EXPECT_TRUE(FileExists(target + L"\\QDRPrinter.ini"));
    EXPECT_TRUE(FileExists(target + L"\\config.ini"));

    // A target held open without sharing: a sharing violation ends the copy.
    const std::wstring held = target + L"\\UNIDRV.DLL";
    ASSERT_TRUE(package.WriteFile(L"target\\UNIDRV.DLL", "held"));
    winkit::UniqueFile lock(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    EXPECT_FALSE(CopyFolderFiles(kPlatformX64, package.Path(L"driver\\depends"), target, false));
    EXPECT_EQ(GetLastError(), kErrorSharingViolation);
}

TEST_F(StepsTest, CopySystemFilesPutsTheMonitorIntoTheSystemFolder) {
    std::wstring monitor;
    ASSERT_TRUE(CopySystemFiles(kPlatformX64, package.Path(L"driver")));
    {
        test::RealSystemFolder system;  // not syswow64, also for a 32-bit installer
        monitor = system.Path(L"QDRPJLMON.dll");
        EXPECT_TRUE(FileExists(monitor));
    }

    // The monitor in use (held open): the copy there counts, the step is done.
    {
        winkit::UniqueFile lock;
        {
            test::RealSystemFolder system;
            lock.reset(CreateFileW(monitor.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        }
        ASSERT_TRUE(lock);
        EXPECT_TRUE(CopySystemFiles(kPlatformX64, package.Path(L"driver")));
    }

    // No monitor in the package: failure with the copy's error.
    package.RemoveFolder(L"driver\\amd64");
    EXPECT_FALSE(CopySystemFiles(kPlatformX64, package.Path(L"driver")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(StepsTest, MonitorRegistersOnceThenReportsAlreadyInstalled) {
    ASSERT_TRUE(CopySystemFiles(kPlatformX64, package.Path(L"driver")));
    EXPECT_TRUE(RegisterMonitor(kPlatformX64)) << GetLastError();
    EXPECT_TRUE(test::MonitorRegistered());
    EXPECT_FALSE(RegisterMonitor(kPlatformX64));
    EXPECT_EQ(GetLastError(), kErrorMonitorAlreadyInstalled);
}

TEST_F(StepsTest, DriverIsRegisteredWithTheUniversalDriverAndThePackagesFiles) {
    EXPECT_FALSE(RegisterDriver(L"", L"QDRDriverUI.dll", kPlatformX64, kTestDriver));
    ASSERT_TRUE(RegisterDriver(L"QDRPrinter.gpd,QDRPrinter.ini", L"QDRDriverUI.dll,QDRDriverUNI.dll", kPlatformX64,
                               kTestDriver))
        << GetLastError();
    const auto driver = test::RegisteredDriver(kTestDriver, L"Windows x64");
    ASSERT_TRUE(driver);
    const std::wstring version = x64Directory + L"\\3\\";
    EXPECT_EQ(driver->driverPath, version + L"UNIDRV.DLL");
    EXPECT_EQ(driver->dataFile, version + L"QDRPrinter.gpd");
    EXPECT_EQ(driver->configFile, version + L"UNIDRVUI.DLL");
    EXPECT_EQ(driver->helpFile, version + L"UNIDRV.HLP");
    EXPECT_EQ(driver->dependentFiles,
              (std::vector<std::wstring>{L"UNIRES.DLL", L"QDRPrinter.ini", L"QDRDriverUI.dll", L"QDRDriverUNI.dll"}));
    EXPECT_EQ(driver->monitor, L"QDR PJL Monitor");
    EXPECT_EQ(driver->dataType, L"RAW");
}

TEST_F(StepsTest, PrintersOfTheDriverAreCountedNamedAndDeleted) {
    ASSERT_TRUE(RegisterDriver(L"QDRPrinter.gpd,QDRPrinter.ini", L"QDRDriverUI.dll", kPlatformX64, kTestDriver));
    auto count = [] { return DriverPrinters(kTestDriver).value_or(std::vector<PrinterOnPort>(99)).size(); };
    auto copyNumber = [] {
        return CopyNumberFromNames(Names(LocalPrinterNames().value_or(std::vector<std::wstring>{})), U16(kTestDriver));
    };
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(copyNumber(), 0);

    ASSERT_TRUE(CreatePrinter(kTestDriver, kTestDriver, L"USB003")) << GetLastError();
    const auto printers = test::LocalPrinters();
    const auto made = std::find_if(printers.begin(), printers.end(),
                                   [](const test::PrinterFacts& p) { return p.name == kTestDriver; });
    ASSERT_NE(made, printers.end());
    EXPECT_EQ(made->port, L"USB003");
    EXPECT_EQ(made->driver, kTestDriver);
    EXPECT_EQ(made->processor, L"WinPrint");
    EXPECT_EQ(made->dataType, L"RAW");
    EXPECT_EQ(made->attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

    ASSERT_TRUE(CreatePrinter(std::wstring(kTestDriver) + L"(Copy 1)", kTestDriver, L"USB003"));
    ASSERT_TRUE(test::AddUnrelatedPrinter(std::wstring(kTestDriver) + L" Office"));
    EXPECT_EQ(count(), 2u) << "by driver name only";
    EXPECT_EQ(copyNumber(), 2);

    test::RecordingUi ui;
    EXPECT_TRUE(DeleteDriverPrinters(kTestDriver, kPlatformX64, ui));
    EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
    EXPECT_FALSE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
    EXPECT_EQ(test::PrinterNamesOfDriver(test::kOtherDriver),
              std::vector<std::wstring>{std::wstring(kTestDriver) + L" Office"});
    EXPECT_TRUE(ui.systemErrors.empty());
}

TEST_F(StepsTest, RefusedDriverRemovalShowsTheSystemsTextAndKeepsTheError) {
    test::RecordingUi ui;
    EXPECT_FALSE(DeleteDriverPrinters(L"HBT Never Registered", kPlatformX64, ui));
    // The error survives the box (the recording box overwrites the last error, as a real
    // one may), and the box showed its text.
    const DWORD error = GetLastError();
    EXPECT_NE(error, test::RecordingUi::kErrorAfterBox);
    ASSERT_EQ(ui.systemErrors.size(), 1u);
    EXPECT_EQ(ui.systemErrors[0], winkit::U16(winkit::SystemErrorText(error)));
}

TEST_F(StepsTest, DriverNameComesFromConfigIniOrIsZero) {
    EXPECT_EQ(ReadDriverName(package.Path(L"data\\config.ini")), kTestDriver);
    EXPECT_EQ(ReadDriverName(package.Path(L"data\\missing.ini")), L"0");
    // A name longer than the buffer is cut to it, never written past it.
    const std::wstring ini = L"\xFEFF[Company]\r\nName=" + std::wstring(400, L'N') + L"\r\n";
    ASSERT_TRUE(
        package.WriteFile(L"data\\long.ini", std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2)));
    EXPECT_EQ(ReadDriverName(package.Path(L"data\\long.ini")), std::wstring(kNameChars - 1, L'N'));
}

TEST_F(StepsTest, DriverDirectoryIsThePlatformsOwn) {
    EXPECT_EQ(PrinterDriverDirectory(kPlatformX64), x64Directory);
    EXPECT_EQ(PrinterDriverDirectory(kPlatformX86), test::DriverDirectory(L"Windows NT x86"));
    EXPECT_NE(x64Directory, test::DriverDirectory(L"Windows NT x86"));
}

}  // namespace
}  // namespace hbt
