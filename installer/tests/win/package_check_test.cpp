// A release's installer checks its package against the list built into it: the SHA-256 of each
// file, the files held against change from their check until the run ends, a refusal before
// anything changes, and copies that read only the files the check holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "core/check.h"
#include "win/app.h"
#include "testkit/modal_driver.h"
#include "testkit/program.h"
#include "win/check_facts.h"
#include "win/installer_ui.h"
#include "win/log.h"
#include "winkit/wide.h"
#include "win/package_check.h"
#include "win/system_calls.h"

namespace hbt {
namespace {

using test::kTestDriver;

std::string Hex(const Sha256& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

winkit::UniqueFile OpenForReading(const std::wstring& path) {
    return winkit::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The error of an attempt, 0 when it worked.
DWORD ErrorOf(bool ok) { return ok ? 0 : GetLastError(); }

DWORD OpenForWriting(const std::wstring& path) {
    winkit::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    return ErrorOf(static_cast<bool>(file));
}

std::string ReadWholeFile(const std::wstring& path) {
    winkit::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

// The lines `run` wrote to the installer's log (UTF-8).
std::vector<std::string> LoggedRun(const std::function<void()>& run) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"hbt-logged-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(path.c_str());
    {
        LogFile log;
        if (!log.Open(path)) return {"cannot open the log"};
        SetLog(&log);
        run();
        SetLog(nullptr);
    }
    const std::string text = ReadWholeFile(path);
    DeleteFileW(path.c_str());
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(PackageCheck, Sha256OfKnownContents) {
    test::PackageFixture package;
    ASSERT_TRUE(package.ok());
    struct Case {
        std::string content;
        std::string sha256;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // Many reads of the file: a million "a".
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(package.WriteFile(L"hashed", c.content));
        winkit::UniqueFile file = OpenForReading(package.Path(L"hashed"));
        const common::Result<Sha256> digest = FileSha256(file.get());
        ASSERT_TRUE(digest);
        EXPECT_EQ(Hex(*digest), c.sha256) << c.content.size() << " bytes";
    }
}

TEST(PackageCheck, CheckedFilesCannotBeWrittenRenamedOrDeletedUntilTheCheckEnds) {
    test::PackageFixture package;
    ASSERT_TRUE(package.ok());
    const std::string list = test::PackageListOf(package.root());
    const std::wstring file = package.Path(L"data\\QDRPrinter.gpd");
    {
        CheckedPackage checked;
        const PackageVerdict verdict = checked.Check(package.root(), list, kPlatformX64);
        ASSERT_TRUE(verdict.ok()) << testing::PrintToString(verdict.file);
        EXPECT_EQ(verdict.filesChecked, 14u);

        EXPECT_EQ(OpenForWriting(file), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(ErrorOf(DeleteFileW(file.c_str())), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_NE(ErrorOf(MoveFileW(file.c_str(), package.Path(L"data\\moved.gpd").c_str())), 0u);
        // Reading, as the copies do, stays possible.
        EXPECT_TRUE(OpenForReading(file));
    }
    EXPECT_EQ(OpenForWriting(file), 0u);
    EXPECT_EQ(ErrorOf(MoveFileW(file.c_str(), package.Path(L"data\\moved.gpd").c_str())), 0u);
}

TEST(PackageCheck, AFileSomeoneHoldsForWritingIsNotCheckedButRefused) {
    test::PackageFixture package;
    ASSERT_TRUE(package.ok());
    const std::string list = test::PackageListOf(package.root());
    winkit::UniqueFile writer(CreateFileW(package.Path(L"driver\\depends\\UNIDRV.DLL").c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    CheckedPackage checked;
    const PackageVerdict verdict = checked.Check(package.root(), list, kPlatformX64);
    EXPECT_EQ(verdict.state, PackageFileState::kUnreadable);
    EXPECT_EQ(verdict.file, u"driver\\depends\\UNIDRV.DLL");
    EXPECT_EQ(verdict.error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
}

// Every path opened while a run checks and copies the package, and a file that appears in the
// data folder once the first copy has begun.
std::vector<std::wstring> openedPaths;
int copyFileCalls = 0;
std::wstring lateFile;

HANDLE WINAPI RecordingCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
    openedPaths.emplace_back(path);
    if ((access & GENERIC_WRITE) && !lateFile.empty()) {
        test::PackageFixture::WriteFileAt(lateFile, "appeared after the check");
        lateFile.clear();
    }
    return CreateFileW(path, access, share, security, disposition, flags, templateFile);
}

BOOL WINAPI CountingCopyFile(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    ++copyFileCalls;
    return CopyFileW(from, to, failIfExists);
}

class CheckedInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.useChinese = 0;
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        ASSERT_FALSE(devices.AddUsbPrinter(L"CHECKED3", 3).empty()) << testing::PrintToString(devices.error());
        list = test::PackageListOf(package.root());
        openedPaths.clear();
        copyFileCalls = 0;
    }
    void TearDown() override { theApp.useChinese = 1; }

    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    testkit::DeviceFixture devices;
    std::string list;
};

TEST_F(CheckedInstallTest, APackageAsListedIsInstalledFromTheFilesTheCheckHolds) {
    lateFile = package.Path(L"data\\late.dll");
    test::RecordingUi ui;
    {
        ScopedSystemCall open(Sys().CreateFileW, &RecordingCreateFile);
        ScopedSystemCall copy(Sys().CopyFileW, &CountingCopyFile);
        EXPECT_EQ(test::LookUpAndInstall(ui, package.root(), Action::kPlain, list).outcome, InstallOutcome::kInstalled);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"Congratulations, the printer is installed successfully, the printer name is: " +
                                       std::u16string(kTestDriver, kTestDriver + wcslen(kTestDriver)));
    // Each file of the package was opened once, by the check; every copy read that handle.
    EXPECT_EQ(copyFileCalls, 0);
    const std::wstring prefix = package.root() + L"\\";
    std::vector<std::wstring> packagePaths;
    for (const std::wstring& path : openedPaths)
        if (path.compare(0, prefix.size(), prefix) == 0) packagePaths.push_back(path.substr(prefix.size()));
    EXPECT_EQ(packagePaths.size(), 14u) << testing::PrintToString(packagePaths);
    for (const std::wstring& path : packagePaths)
        EXPECT_EQ(std::count(packagePaths.begin(), packagePaths.end(), path), 1) << testing::PrintToString(path);
    // The copies are whole.
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    EXPECT_EQ(ReadWholeFile(directory + L"\\QDRPrinter.gpd"), "*GPDSpecVersion: \"1.0\"\r\n");
    EXPECT_EQ(ReadWholeFile(directory + L"\\UNIDRV.DLL"), "placeholder");
    // A file that was not there for the check is not installed.
    EXPECT_TRUE(test::FileExists(package.Path(L"data\\late.dll")));
    EXPECT_FALSE(test::FileExists(directory + L"\\late.dll"));
    EXPECT_FALSE(test::FileExists(directory + L"\\not-copied.txt")) << "sub-folders are not copied";
    // Once the run has ended the package is free again.
    EXPECT_EQ(OpenForWriting(package.Path(L"data\\config.ini")), 0u);
}

// A copy that breaks off leaves no half-written file, and fails the step.
BOOL WINAPI FailingWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(CheckedInstallTest, ACopyThatBreaksOffLeavesNoHalfFile) {
    test::RecordingUi ui;
    {
        ScopedSystemCall write(Sys().WriteFile, &FailingWrite);
        EXPECT_EQ(test::LookUpAndInstall(ui, package.root(), Action::kPlain, list).outcome, InstallOutcome::kFailed);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"copy driver file error, error no:112");
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    for (const std::wstring& name : test::PackageFileNames())
        EXPECT_FALSE(test::FileExists(directory + L"\\" + name)) << testing::PrintToString(name);
}

// The spooler holds a driver file open: the run passes over it, as it always has, and the log
// says that the copy there is not the verified one.
TEST_F(CheckedInstallTest, AFileInUseThatDiffersIsPassedOverAndNamed) {
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    const std::wstring inUse = directory + L"\\QDRDriverUI.dll";
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(inUse, "an older plug-in"));
    winkit::UniqueFile holder(CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    test::RecordingUi ui;
    const std::vector<std::string> log = LoggedRun([&] {
        EXPECT_EQ(test::LookUpAndInstall(ui, package.root(), Action::kPlain, list).outcome, InstallOutcome::kInstalled);
    });
    EXPECT_EQ(ReadWholeFile(inUse), "an older plug-in");
    EXPECT_EQ(ReadWholeFile(directory + L"\\QDRDriverUNI.dll"), "placeholder") << "the others are copied";
    const std::string expected = "\tin use, not replaced\t" + testkit::Utf8(inUse) +
                                 " differs from the package's driver\\amd64\\QDRDriverUI.dll\t";
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& line) { return line.find(expected) != std::string::npos; }),
              1)
        << testing::PrintToString(log);

    // /check says so on a line of its own, and its exit code is 1.
    const CheckReport report = MakeCheckReport(ReadCheckFacts(package.root(), kPlatformX64, list), Action::kAdd);
    std::vector<std::u16string> lines;
    for (const CheckLine& line : report.lines)
        if (line.name == u"in use") lines.push_back(FormatCheckLine(line));
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], u"in use\tfail\t" + winkit::U16(inUse) +
                            u" differs from the package's driver\\amd64\\QDRDriverUI.dll and is held open: a run "
                            u"leaves it in place");
    EXPECT_EQ(report.exitCode, 1);
    holder.reset();
    const CheckReport free = MakeCheckReport(ReadCheckFacts(package.root(), kPlatformX64, list), Action::kAdd);
    for (const CheckLine& line : free.lines) EXPECT_NE(line.name, u"in use");
}

// Between the check and the copies the duplicate prompt waits for the administrator. A process
// of the user swaps driver\amd64 for a link to a folder of its own (outside wine, as a junction
// is re-pointed on Windows); the run must install the files it verified, never the swapped ones.
TEST(CheckedInstallSwap, AFolderSwappedForALinkWhileThePromptIsUpInstallsTheVerifiedFiles) {
    const std::optional<std::wstring> requests = test::OutsideRequests();
    if (!requests) GTEST_SKIP() << "needs its helper outside wine: the test installer.win.swapped_folder";
    const std::wstring& requestFolder = *requests;
    theApp.useChinese = 0;
    test::SpoolerCleaner spooler;
    // A printer of the package's driver already there, so that the run asks.
    ASSERT_TRUE(test::AddUnrelatedPrinter(L"HBT Other Printer"));
    test::PackageFixture package(test::kOtherDriver);
    ASSERT_TRUE(package.ok());
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"SWAPPED3", 3).empty());
    const std::string list = test::PackageListOf(package.root());

    const std::string monitor = ReadWholeFile(HBT_TEST_MONITOR);
    ASSERT_FALSE(monitor.empty());
    const std::wstring swapped = package.Path(L"swapped");
    ASSERT_TRUE(CreateDirectoryW(swapped.c_str(), nullptr));
    ASSERT_TRUE(package.WriteFile(L"swapped\\QDRDriverUI.dll", "swapped plug-in"));
    ASSERT_TRUE(package.WriteFile(L"swapped\\QDRDriverUNI.dll", "swapped render plug-in"));
    ASSERT_TRUE(package.WriteFile(L"swapped\\QDRPJLMON.dll", monitor + "swapped"));
    const std::string folderUnix = test::UnixPath(package.Path(L"driver\\amd64")),
                      swappedUnix = test::UnixPath(swapped);
    ASSERT_FALSE(folderUnix.empty());

    bool asked = false, swappedInTime = false;
    testkit::ModalDriver driver([&](const testkit::SeenDialog& seen) {
        if (seen.caption != L"打印机重复安装") return IDOK;
        asked = true;
        test::AskOutside(requestFolder, L"swap", folderUnix + "\n" + swappedUnix + "\n");
        swappedInTime = test::WaitForFile(requestFolder + L"\\swapped");
        return IDOK;  // 添加
    });
    WindowUi ui(nullptr);
    const InstallResult result = test::LookUpAndInstall(ui, package.root(), Action::kPlain, list);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(swappedInTime);
    EXPECT_EQ(ReadWholeFile(package.Path(L"driver\\amd64\\QDRDriverUI.dll")), "swapped plug-in")
        << "the link is in place";
    test::AskOutside(requestFolder, L"restore", "");
    EXPECT_TRUE(test::WaitForFile(requestFolder + L"\\restored"));

    EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    EXPECT_EQ(ReadWholeFile(directory + L"\\QDRDriverUI.dll"), "placeholder");
    EXPECT_EQ(ReadWholeFile(directory + L"\\QDRDriverUNI.dll"), "placeholder");
    test::RealSystemFolder system;
    EXPECT_TRUE(ReadWholeFile(system.Path(L"QDRPJLMON.dll")) == monitor) << "the monitor is the verified file";
    theApp.useChinese = 1;
}

TEST_F(CheckedInstallTest, OneChangedByteRefusesTheRunBeforeAnythingChanges) {
    // The last byte of the GPD file, and a file the installer copies into the system folder.
    for (const wchar_t* changed : {L"data\\QDRPrinter.gpd", L"driver\\amd64\\QDRPJLMON.dll"}) {
        test::PackageFixture fresh;
        ASSERT_TRUE(fresh.ok());
        const std::string freshList = test::PackageListOf(fresh.root());
        winkit::UniqueFile file(CreateFileW(fresh.Path(changed).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        char last = 0;
        DWORD done = 0;
        SetFilePointer(file.get(), -1, nullptr, FILE_END);
        ASSERT_TRUE(ReadFile(file.get(), &last, 1, &done, nullptr));
        last ^= 1;
        SetFilePointer(file.get(), -1, nullptr, FILE_END);
        ASSERT_TRUE(WriteFile(file.get(), &last, 1, &done, nullptr));
        file.reset();

        for (const Action action : {Action::kPlain, Action::kRemove}) {
            test::RecordingUi ui;
            EXPECT_EQ(test::LookUpAndInstall(ui, fresh.root(), action, freshList).outcome, InstallOutcome::kFailed);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, u"The package file " + std::u16string(changed, changed + wcslen(changed)) +
                                               u" has been changed\r\n"
                                               u"Nothing was changed. Download and unpack the package again.");
            EXPECT_EQ(ui.messages[0].caption, u"error");
        }
        EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
        EXPECT_FALSE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
        EXPECT_FALSE(test::MonitorRegistered());
        const std::wstring directory = test::DriverDirectory(L"Windows x64");
        for (const std::wstring& name : test::PackageFileNames())
            EXPECT_FALSE(test::FileExists(directory + L"\\" + name)) << testing::PrintToString(name);
        test::RealSystemFolder system;
        EXPECT_FALSE(test::FileExists(system.Path(L"QDRPJLMON.dll")));
    }
}

TEST_F(CheckedInstallTest, WithoutTheListTheInstallerChecksNothing) {
    EXPECT_FALSE(EmbeddedPackageList()) << "a program built without the list carries none";
    // A changed file is installed as it is, as a developer's build has always done.
    ASSERT_TRUE(package.WriteFile(L"data\\QDRPrinter.ini", "[OEMFiles]\r\nchanged\r\n"));
    test::RecordingUi ui;
    EXPECT_EQ(test::LookUpAndInstall(ui, package.root()).outcome, InstallOutcome::kInstalled);
}

}  // namespace
}  // namespace hbt
