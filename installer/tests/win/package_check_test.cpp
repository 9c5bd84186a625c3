// A release's installer checks its package against the list built into it: the SHA-256 of each
// file, the files held against change from their check until the run ends, a refusal before
// anything changes, and copies that take only the files the check holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "win/app.h"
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
        EXPECT_TRUE(checked.Holds(package.Path(L"DATA\\qdrprinter.GPD")));
        EXPECT_FALSE(checked.Holds(package.Path(L"data\\other.gpd")));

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

// What the copies met: for each source, the error of an attempt to open it for writing made
// just before it was copied; and a file that appears in data\ once the copies have begun.
std::vector<std::pair<std::wstring, DWORD>> copiedSources;
std::wstring lateFile;

BOOL WINAPI CopyWhileSomeoneTriesToWrite(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    copiedSources.emplace_back(from, OpenForWriting(from));
    if (!lateFile.empty()) {
        test::PackageFixture::WriteFileAt(lateFile, "appeared after the check");
        lateFile.clear();
    }
    return CopyFileW(from, to, failIfExists);
}

class CheckedInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.useChinese = 0;
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        ASSERT_FALSE(devices.AddUsbPrinter(L"CHECKED3", 3).empty()) << testing::PrintToString(devices.error());
        list = test::PackageListOf(package.root());
        copiedSources.clear();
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
        ScopedSystemCall copy(Sys().CopyFileW, &CopyWhileSomeoneTriesToWrite);
        EXPECT_EQ(test::LookUpAndInstall(ui, package.root(), Action::kPlain, list).outcome, InstallOutcome::kInstalled);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"Congratulations, the printer is installed successfully, the printer name is: " +
                                       std::u16string(kTestDriver, kTestDriver + wcslen(kTestDriver)));
    // Every copy read a file the check held: nobody could write it in between.
    EXPECT_EQ(copiedSources.size(), 11u);
    for (const auto& [source, error] : copiedSources)
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << testing::PrintToString(source);
    // A file that was not there for the check is not installed.
    EXPECT_TRUE(test::FileExists(package.Path(L"data\\late.dll")));
    EXPECT_FALSE(test::FileExists(test::DriverDirectory(L"Windows x64") + L"\\late.dll"));
    // Once the run has ended the package is free again.
    EXPECT_EQ(OpenForWriting(package.Path(L"data\\config.ini")), 0u);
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
