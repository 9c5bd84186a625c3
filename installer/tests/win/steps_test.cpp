// The installation steps one by one, against Wine's spooler and file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "core/platform.h"
#include "core/rules.h"
#include "package_fixture.h"
#include "testkit/program.h"
#include "win/install_steps.h"
#include "win/log.h"
#include "win/system_calls.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;

namespace hbt {
namespace {

using test::FileExists;
using test::kTestDriver;

std::string Narrow(const std::wstring& text) { return testkit::Utf8(text); }

std::vector<std::u16string> Names(const std::vector<std::wstring>& names) {
    std::vector<std::u16string> converted;
    for (const std::wstring& name : names) converted.push_back(U16(name));
    return converted;
}

std::string ReadAll(const std::wstring& path) {
    winkit::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    std::string content(1 << 16, '\0');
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
        ASSERT_TRUE(log.Open(logPath));
        SetLog(&log);
    }
    void TearDown() override { SetLog(nullptr); }

    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    const std::wstring target = package.Path(L"target");
    const std::wstring x64Directory = test::DriverDirectory(L"Windows x64");
    const std::wstring logPath = package.Path(L"steps.log");
    LogFile log;
};

// The error an injected failure leaves (ERROR_NETNAME_DELETED: a share that went away while
// it was listed, which Wine never gives here).
constexpr DWORD kListingBroke = 64;
BOOL WINAPI ListingBreaks(HANDLE, LPWIN32_FIND_DATAW) {
    SetLastError(kListingBroke);
    return FALSE;
}

TEST_F(StepsTest, CopyFolderFilesCases) {
    ASSERT_TRUE(package.WriteFile(L"driver\\x86\\only-x86.txt", "x86"));
    ASSERT_TRUE(CreateDirectoryW(package.Path(L"empty").c_str(), nullptr));
    // Whatever a case needs while it runs (a lock, an injected failure) lives in what `arrange`
    // returns.
    using Arrange = std::function<std::shared_ptr<void>(const std::wstring& into)>;
    const Arrange nothing = [](const std::wstring&) { return nullptr; };
    struct Case {
        const char* name;
        Arrange arrange;
        int platform;
        std::wstring source;  // below the package
        bool subFolder;
        DWORD error;           // 0: the copy succeeds
        const char16_t* call;  // the call that fails
        std::vector<std::wstring> copied, notCopied;
        std::vector<std::wstring> atRestart = {};  // the targets replaced at the next restart
    };
    // Holds the file `name` of the target folder, with `content`, open for reading: others may
    // read it when `shareRead`, and nobody may write, rename or delete it.
    const auto holding = [](const wchar_t* name, const char* content, bool shareRead) {
        return [=](const std::wstring& into) -> std::shared_ptr<void> {
            const std::wstring held = into + L"\\" + name;
            test::PackageFixture::WriteFileAt(held, content);
            HANDLE lock = CreateFileW(held.c_str(), GENERIC_READ, shareRead ? FILE_SHARE_READ : 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            return std::shared_ptr<void>(lock, [](HANDLE h) { CloseHandle(h); });
        };
    };
    const Case cases[] = {
        {"files only, overwriting",
         [&](const std::wstring& into) {
             test::PackageFixture::WriteFileAt(into + L"\\QDRDriverUI.dll", "older");
             return nullptr;
         },
         kPlatformX64,
         L"driver",
         true,
         0,
         u"",
         {L"QDRDriverUI.dll", L"QDRDriverUNI.dll", L"QDRPJLMON.dll"},
         {L"sub", L"not-copied.txt", L"only-x86.txt"}},
        // Without the platform sub-folder the folder itself is copied: here it holds folders only.
        {"folders only", nothing, kPlatformX64, L"driver", false, 0, u"", {}, {L"depends", L"amd64"}},
        {"the x86 sub-folder", nothing, kPlatformX86, L"driver", true, 0, u"", {L"only-x86.txt"}, {L"sub"}},
        {"another processor takes x86", nothing, kPlatformOther, L"driver", true, 0, u"", {L"only-x86.txt"}, {}},
        {"an empty folder copies nothing", nothing, kPlatformX64, L"empty", false, 0, u"", {}, {}},
        {"a missing folder cannot be listed",
         nothing,
         kPlatformX64,
         L"missing",
         false,
         ERROR_PATH_NOT_FOUND,
         u"FindFirstFileW",
         {},
         {}},
        {"a folder path past MAX_PATH fails instead of being cut",
         nothing,
         kPlatformX64,
         std::wstring(kMaxPathChars, L'd'),
         false,
         kErrorFilenameTooLong,
         u"FindFirstFileW",
         {},
         {}},
        // A folder of the file's name is no file that a restart could replace: the copy fails.
        {"a folder in the way",
         [](const std::wstring& into) {
             CreateDirectoryW((into + L"\\QDRPrinter.gpd").c_str(), nullptr);
             return nullptr;
         },
         kPlatformX64,
         L"data",
         false,
         kErrorAccessDenied,
         u"MoveFileExW",
         {},
         {}},
        // A file held open (as the spooler holds a driver file it loaded) that differs, or that
        // cannot even be read: its replacement waits for the next restart, the rest is copied.
        {"a file in use that differs",
         holding(L"UNIDRV.DLL", "older", true),
         kPlatformX64,
         L"driver\\depends",
         false,
         0,
         u"",
         {L"UNIDRV.DLL", L"UNIDRVUI.DLL", L"UNIDRV.HLP", L"UNIRES.DLL"},
         {},
         {L"UNIDRV.DLL"}},
        {"a file in use that cannot be read",
         holding(L"UNIRES.DLL", "older", false),
         kPlatformX64,
         L"driver\\depends",
         false,
         0,
         u"",
         {L"UNIDRV.DLL", L"UNIDRVUI.DLL", L"UNIDRV.HLP"},
         {},
         {L"UNIRES.DLL"}},
        // The same file in use stays as it is.
        {"the same file in use",
         holding(L"UNIDRV.DLL", "placeholder", true),
         kPlatformX64,
         L"driver\\depends",
         false,
         0,
         u"",
         {L"UNIDRV.DLL", L"UNIRES.DLL"},
         {}},
        // A listing that breaks off is no complete copy.
        {"a listing that fails before its end",
         [](const std::wstring&) {
             return std::make_shared<ScopedSystemCall<decltype(&::FindNextFileW)>>(Sys().FindNextFileW, &ListingBreaks);
         },
         kPlatformX64,
         L"data",
         false,
         kListingBroke,
         u"FindNextFileW",
         {},
         {L"config.ini"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring into = target + L"\\" + std::to_wstring(++n);
        ASSERT_TRUE(CreateDirectoryW(into.c_str(), nullptr));
        const std::shared_ptr<void> arranged = c.arrange(into);
        CopyReport report;
        const Status copied = CopyFolderFiles(c.platform, package.Path(c.source), into, c.subFolder, report);
        EXPECT_EQ(copied.ok, c.error == 0);
        EXPECT_EQ(copied.error, c.error);
        if (c.error != 0) {
            EXPECT_EQ(copied.call, c.call);
        }
        for (const std::wstring& file : c.copied) EXPECT_TRUE(FileExists(into + L"\\" + file)) << Narrow(file);
        for (const std::wstring& file : c.notCopied) EXPECT_FALSE(FileExists(into + L"\\" + file)) << Narrow(file);
        std::vector<std::u16string> atRestart;
        for (const std::wstring& file : c.atRestart) atRestart.push_back(U16(into + L"\\" + file));
        EXPECT_EQ(report.replacedAtRestart, atRestart);
        // A temporary file stays only where it waits for the restart.
        EXPECT_EQ(test::CopyTemporaries(into).size(), c.atRestart.size());
    }
    for (const wchar_t* name : {L"9", L"10"}) {
        // What waits for the restart is the package's file.
        const std::wstring into = target + L"\\" + name;
        const std::vector<std::wstring> waiting = test::CopyTemporaries(into);
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(ReadAll(into + L"\\" + waiting[0]), "placeholder");
    }
    EXPECT_EQ(ReadAll(target + L"\\9\\UNIDRV.DLL"), "older") << "still in use";
    EXPECT_EQ(ReadAll(target + L"\\1\\QDRDriverUI.dll"), "placeholder") << "overwritten";
    // A target path past MAX_PATH fails too.
    CopyReport report;
    const Status tooLong =
        CopyFolderFiles(kPlatformX64, package.Path(L"data"), target + L"\\" + std::wstring(240, L't'), false, report);
    EXPECT_EQ(tooLong.error, kErrorFilenameTooLong);

    // The failed listing is in the log with its error.
    const std::string logged = ReadAll(logPath);
    EXPECT_NE(logged.find("\tFindNextFileW\t"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\terror 64"), std::string::npos) << logged;
}

TEST_F(StepsTest, CopySystemFilesPutsTheMonitorIntoTheSystemFolder) {
    std::wstring monitor;
    CopyReport report;
    ASSERT_TRUE(CopySystemFiles(kPlatformX64, package.Path(L"driver"), report));
    {
        test::RealSystemFolder system;  // not syswow64, also for a 32-bit installer
        monitor = system.Path(L"QDRPJLMON.dll");
        EXPECT_TRUE(FileExists(monitor));
    }
    EXPECT_TRUE(report.replacedAtRestart.empty());

    // The monitor in use (held open, as the spooler holds the monitor it runs) by another
    // version: the step is done, and the package's monitor takes its place at the next restart.
    {
        test::RealSystemFolder system;
        ASSERT_TRUE(test::PackageFixture::WriteFileAt(monitor, "an older monitor"));
    }
    {
        winkit::UniqueFile lock;
        {
            test::RealSystemFolder system;
            lock.reset(CreateFileW(monitor.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        }
        ASSERT_TRUE(lock);
        EXPECT_TRUE(CopySystemFiles(kPlatformX64, package.Path(L"driver"), report));
    }
    EXPECT_EQ(report.replacedAtRestart, std::vector<std::u16string>{U16(monitor)});
    bool waits = false;
    for (const test::PendingRename& rename : test::PendingRenames()) waits = waits || rename.to == L"!\\??\\" + monitor;
    EXPECT_TRUE(waits) << "the monitor of the real system folder is replaced at the next restart";

    // No monitor in the package: failure with the copy's error.
    package.RemoveFolder(L"driver\\amd64");
    const Status missing = CopySystemFiles(kPlatformX64, package.Path(L"driver"), report);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(missing.call, u"CreateFileW");
    EXPECT_EQ(report.failedFile, U16(package.Path(L"driver\\amd64\\QDRPJLMON.dll")));
}

TEST_F(StepsTest, MonitorRegistersOnceThenReportsAlreadyInstalled) {
    CopyReport report;
    ASSERT_TRUE(CopySystemFiles(kPlatformX64, package.Path(L"driver"), report));
    const Status first = RegisterMonitor(kPlatformX64);
    EXPECT_TRUE(first) << first.error;
    EXPECT_TRUE(test::MonitorRegistered());
    const Status second = RegisterMonitor(kPlatformX64);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.error, kErrorMonitorAlreadyInstalled);
    EXPECT_EQ(second.call, u"AddMonitorW");
}

TEST_F(StepsTest, DriverIsRegisteredWithTheUniversalDriverAndThePackagesFiles) {
    EXPECT_FALSE(RegisterDriver(L"", L"QDRDriverUI.dll", kPlatformX64, kTestDriver));
    const Status registered = RegisterDriver(L"QDRPrinter.gpd,QDRPrinter.ini", L"QDRDriverUI.dll,QDRDriverUNI.dll",
                                             kPlatformX64, kTestDriver);
    ASSERT_TRUE(registered) << registered.error;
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

    const Status created = CreatePrinter(kTestDriver, kTestDriver, L"USB003");
    ASSERT_TRUE(created) << created.error;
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
    const Status refused = DeleteDriverPrinters(L"HBT Never Registered", kPlatformX64, ui);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.call, u"DeletePrinterDriverW");
    // The result keeps the error whatever the box does to the last error (the recording box
    // overwrites it, as a real one may), and the box showed its text.
    EXPECT_NE(refused.error, test::RecordingUi::kErrorAfterBox);
    ASSERT_EQ(ui.systemErrors.size(), 1u);
    EXPECT_EQ(ui.systemErrors[0], winkit::U16(winkit::SystemErrorText(refused.error)));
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
    EXPECT_EQ(PrinterDriverDirectory(kPlatformX64).value_or(L""), x64Directory);
    EXPECT_EQ(PrinterDriverDirectory(kPlatformX86).value_or(L""), test::DriverDirectory(L"Windows NT x86"));
    EXPECT_NE(x64Directory, test::DriverDirectory(L"Windows NT x86"));
}

}  // namespace
}  // namespace hbt
