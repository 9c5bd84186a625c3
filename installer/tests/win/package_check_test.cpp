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
#include "core/command_line.h"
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

class CheckedInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.useChinese = 0;
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        ASSERT_FALSE(devices.AddUsbPrinter(L"CHECKED3", 3).empty()) << testing::PrintToString(devices.error());
        list = test::PackageListOf(package.root());
        openedPaths.clear();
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
        EXPECT_EQ(test::LookUpAndInstall(ui, package.root(), Action::kPlain, list).outcome, InstallOutcome::kInstalled);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"Congratulations, the printer is installed successfully, the printer name is: " +
                                       std::u16string(kTestDriver, kTestDriver + wcslen(kTestDriver)));
    // Each file of the package was opened once, by the check; every copy read that handle, and
    // config.ini was read from the bytes the check hashed.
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

// A copy that breaks off half way (a full disk) fails the step, naming the file, and leaves the
// file it was to replace as it was: an upgrade never leaves a registered monitor without its DLL.
BOOL WINAPI WriteHalfThenFail(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
    ::WriteFile(file, data, size / 2, written, nullptr);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(CheckedInstallTest, ACopyThatBreaksOffHalfWayLeavesTheOldFileAndNoTemporaryOne) {
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    test::RealSystemFolder system;
    const std::wstring monitor = system.Path(L"QDRPJLMON.dll");
    // An earlier version of every file of the package in place.
    for (const std::wstring& name : test::PackageFileNames())
        ASSERT_TRUE(test::PackageFixture::WriteFileAt(directory + L"\\" + name, "earlier " + testkit::Utf8(name)));
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(monitor, "earlier monitor"));
    test::RecordingUi ui;
    InstallResult result;
    {
        ScopedSystemCall write(Sys().WriteFile, &WriteHalfThenFail);
        result = test::LookUpAndInstall(ui, package.root(), Action::kPlain, list);
    }
    EXPECT_EQ(result.outcome, InstallOutcome::kFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The file is one of driver\\depends, the first folder copied.
    const std::u16string named = u"copy driver file error, error no:112\r\nfile: " + winkit::U16(directory) + u"\\";
    EXPECT_EQ(ui.messages[0].text.substr(0, named.size()), named);
    for (const std::wstring& name : test::PackageFileNames())
        EXPECT_EQ(ReadWholeFile(directory + L"\\" + name), "earlier " + testkit::Utf8(name))
            << testing::PrintToString(name);
    EXPECT_EQ(ReadWholeFile(monitor), "earlier monitor");
    EXPECT_TRUE(test::CopyTemporaries(directory).empty()) << testing::PrintToString(test::CopyTemporaries(directory));
    EXPECT_TRUE(test::PendingRenames().empty());
}

// The spooler holds a driver file open: the package's file waits beside it and takes its place
// at the next restart, the run goes on, and a restart finishes the installation.
TEST_F(CheckedInstallTest, AFileInUseThatDiffersIsReplacedAtTheNextRestart) {
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    const std::wstring inUse = directory + L"\\QDRDriverUI.dll";
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(inUse, "an older plug-in"));
    winkit::UniqueFile holder(CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    test::RecordingUi ui;
    InstallResult result;
    const std::vector<std::string> log =
        LoggedRun([&] { result = test::LookUpAndInstall(ui, package.root(), Action::kPlain, list); });
    EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(result.replacedAtRestart, std::vector<std::u16string>{winkit::U16(inUse)});
    EXPECT_EQ(ExitCodeOf(result), 3010);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              u"Congratulations, the printer is installed successfully, the printer name is: HBT Test Driver\r\n"
              u"These files are in use: restart Windows to finish the installation:\r\n" +
                  winkit::U16(inUse));
    EXPECT_EQ(ReadWholeFile(inUse), "an older plug-in") << "in use until the restart";
    EXPECT_EQ(ReadWholeFile(directory + L"\\QDRDriverUNI.dll"), "placeholder") << "the others are copied";

    // The rename waits in the registry: the verified file, beside the one in use, over it.
    std::vector<test::PendingRename> renames = test::PendingRenames();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].to, L"!\\??\\" + inUse);
    const std::wstring waiting = renames[0].from.substr(4);
    EXPECT_EQ(renames[0].from.substr(0, 4), L"\\??\\");
    EXPECT_EQ(waiting.substr(0, directory.size() + 1), directory + L"\\");
    EXPECT_EQ(ReadWholeFile(waiting), "placeholder");
    const std::string named = "\tin use, replaced at the next restart\t" + testkit::Utf8(inUse) +
                              " differs from the package's driver\\amd64\\QDRDriverUI.dll";
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& line) { return line.find(named) != std::string::npos; }),
              1)
        << testing::PrintToString(log);

    // /check says so on a line of its own, as a warning: the run installs.
    const CheckReport report = MakeCheckReport(ReadCheckFacts(package.root(), kPlatformX64, list), Action::kAdd);
    std::vector<std::u16string> lines;
    for (const CheckLine& line : report.lines)
        if (line.name == u"in use") lines.push_back(FormatCheckLine(line));
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], u"in use\twarn\t" + winkit::U16(inUse) +
                            u" differs from the package's driver\\amd64\\QDRDriverUI.dll and is held open: a run "
                            u"replaces it at the next restart (exit code 3010)");

    // The package's own file in use is passed over: nothing waits, and a restart is not needed.
    test::ForgetCopyRenames();
    holder.reset();
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(inUse, "placeholder"));
    holder.reset(CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    const CheckReport same = MakeCheckReport(ReadCheckFacts(package.root(), kPlatformX64, list), Action::kAdd);
    for (const CheckLine& line : same.lines) EXPECT_NE(line.name, u"in use");
    test::RecordingUi again;
    const InstallResult added = test::LookUpAndInstall(again, package.root(), Action::kAdd, list);
    EXPECT_EQ(added.outcome, InstallOutcome::kInstalled);
    EXPECT_TRUE(added.replacedAtRestart.empty());
    EXPECT_EQ(ExitCodeOf(added), 0);
    EXPECT_TRUE(test::PendingRenames().empty());
    EXPECT_TRUE(test::CopyTemporaries(directory).empty());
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

// A request to the helper outside wine, and the wait for its answer.
bool AskOutside(const std::wstring& requests, const wchar_t* request, const std::string& content,
                const wchar_t* answer) {
    return test::PackageFixture::WriteFileAt(requests + L"\\" + request, content) &&
           test::WaitForFile(requests + L"\\" + answer);
}

// The helper is asked to swap a folder once the check's last file is hashed: right after the
// check, before the run reads anything else of the package.
std::wstring swapRequests;
std::string swapFolders;
int hashesLeft = 0;
bool swappedInTime = false;
NTSTATUS WINAPI SwapAfterTheLastHash(BCRYPT_HASH_HANDLE hash, PUCHAR digest, ULONG size, ULONG flags) {
    const NTSTATUS finished = BCryptFinishHash(hash, digest, size, flags);
    if (--hashesLeft == 0) swappedInTime = AskOutside(swapRequests, L"swap", swapFolders, L"swapped");
    return finished;
}

// config.ini names the driver that a run registers and whose printers the prompt's delete
// removes. A process of the user re-points the data folder at one whose config.ini names another
// driver right after the check, and keeps it so while the prompt waits: the run registers and
// removes only what the verified config.ini names.
TEST(CheckedInstallSwap, ConfigIniRepointedAfterTheCheckChangesNotWhichDriverIsRegisteredOrRemoved) {
    const std::optional<std::wstring> requests = test::OutsideRequests();
    if (!requests) GTEST_SKIP() << "needs its helper outside wine: the test installer.win.swapped_folder";
    swapRequests = *requests;
    theApp.useChinese = 0;
    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    ASSERT_TRUE(package.ok());
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"CONFIG3", 3).empty());
    // A printer of the package's driver, so that the run asks, and one of another driver.
    test::RecordingUi first;
    ASSERT_EQ(test::LookUpAndInstall(first, package.root()).outcome, InstallOutcome::kInstalled);
    ASSERT_TRUE(test::AddUnrelatedPrinter(L"HBT Other Printer"));
    const std::optional<test::DriverFacts> other = test::RegisteredDriver(test::kOtherDriver, L"Windows x64");
    ASSERT_TRUE(other);
    const std::string list = test::PackageListOf(package.root());

    // The folder the data folder is re-pointed at: its config.ini names the other driver.
    const std::wstring otherIni = L"\xFEFF[Company]\r\nName=" + std::wstring(test::kOtherDriver) + L"\r\n";
    ASSERT_TRUE(CreateDirectoryW(package.Path(L"repointed").c_str(), nullptr));
    ASSERT_TRUE(package.WriteFile(L"repointed\\config.ini", std::string(reinterpret_cast<const char*>(otherIni.data()),
                                                                        otherIni.size() * sizeof(wchar_t))));
    swapFolders = test::UnixPath(package.Path(L"data")) + "\n" + test::UnixPath(package.Path(L"repointed")) + "\n";

    for (const PromptAnswer answer : {PromptAnswer::kAdd, PromptAnswer::kDelete}) {
        SCOPED_TRACE(answer == PromptAnswer::kAdd ? "add" : "delete");
        // The helper answers a request once: what an earlier one left goes first.
        for (const wchar_t* done : {L"swap", L"swapped", L"restore", L"restored"})
            DeleteFileW((*requests + L"\\" + done).c_str());
        // One hash per file of the list.
        hashesLeft = static_cast<int>(std::count(list.begin(), list.end(), '\n'));
        swappedInTime = false;
        test::RecordingUi ui;
        ui.answer = answer;
        InstallResult result;
        {
            ScopedSystemCall finish(Sys().BCryptFinishHash, &SwapAfterTheLastHash);
            result = test::LookUpAndInstall(ui, package.root(), Action::kPlain, list);
        }
        ASSERT_TRUE(swappedInTime);
        EXPECT_EQ(ReadWholeFile(package.Path(L"data\\config.ini")).size(), otherIni.size() * sizeof(wchar_t))
            << "the link is in place";
        ASSERT_TRUE(AskOutside(*requests, L"restore", "", L"restored"));

        EXPECT_EQ(result.driverName, winkit::U16(test::kTestDriver));
        // The printers of the verified driver: one, then that one and its copy.
        EXPECT_EQ(ui.prompts, std::vector<int>{answer == PromptAnswer::kAdd ? 1 : 2});
        // The other driver, its printer and its registration stay as they were.
        EXPECT_EQ(test::PrinterNamesOfDriver(test::kOtherDriver), std::vector<std::wstring>{L"HBT Other Printer"});
        const std::optional<test::DriverFacts> still = test::RegisteredDriver(test::kOtherDriver, L"Windows x64");
        ASSERT_TRUE(still);
        EXPECT_EQ(still->dataFile, other->dataFile);
        if (answer == PromptAnswer::kAdd) {
            EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
            EXPECT_EQ(test::PrinterNamesOfDriver(kTestDriver),
                      (std::vector<std::wstring>{kTestDriver, std::wstring(kTestDriver) + L"(Copy 1)"}));
        } else {
            EXPECT_EQ(result.outcome, InstallOutcome::kRemoved);
            EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
            EXPECT_FALSE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
        }
    }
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
