// The whole installation against Wine's spooler, on the package and USB fixtures.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "win/app.h"
#include "win/install_driver.h"
#include "win/install_steps.h"
#include "win/system_calls.h"

namespace hbt {
namespace {

using test::kTestDriver;

std::u16string U(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.useChinese = 1;
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        ASSERT_FALSE(devices.AddUsbPrinter(L"ENGINE3", 3).empty()) << testing::PrintToString(devices.error());
    }
    // One run as the main dialog does it, answering a prompt with `answer`.
    test::RecordingUi Install(PromptAnswer answer, InstallOutcome expected, Action action = Action::kPlain) {
        test::RecordingUi ui;
        ui.answer = answer;
        EXPECT_EQ(test::LookUpAndInstall(ui, package.root(), action).outcome, expected);
        return ui;
    }

    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    testkit::DeviceFixture devices;
    const std::wstring copy1 = std::wstring(kTestDriver) + L"(Copy 1)";
    const std::wstring copy2 = std::wstring(kTestDriver) + L"(Copy 2)";
};

TEST_F(EngineTest, FreshInstallCopiesRegistersAndMakesTheDefaultPrinter) {
    // A second printer, found after the first: the printer goes on the first one's port.
    ASSERT_FALSE(devices.AddUsbPrinter(L"ENGINE5", 5).empty());
    const test::RecordingUi ui = Install(PromptAnswer::kExit, InstallOutcome::kInstalled);
    EXPECT_TRUE(ui.prompts.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机安装成功，打印机名称为: " + U(kTestDriver));
    EXPECT_EQ(ui.messages[0].caption, u"提示");
    EXPECT_STREQ(driverName, kTestDriver);

    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    for (const std::wstring& file : test::PackageFileNames())
        EXPECT_TRUE(test::FileExists(directory + L"\\" + file)) << testing::PrintToString(file);
    EXPECT_FALSE(test::FileExists(directory + L"\\not-copied.txt"));
    // The real system folder: a 32-bit installer on 64-bit Windows turns redirection off, so
    // that the 64-bit spooler finds the monitor.
    test::RealSystemFolder system;
    EXPECT_TRUE(test::FileExists(system.Path(L"QDRPJLMON.dll")));
    EXPECT_TRUE(test::MonitorRegistered());

    const auto driver = test::RegisteredDriver(kTestDriver, L"Windows x64");
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->dataFile, directory + L"\\3\\QDRPrinter.gpd");
    EXPECT_EQ(driver->dependentFiles,
              (std::vector<std::wstring>{L"UNIRES.DLL", L"QDRPrinter.ini", L"QDRDriverUI.dll", L"QDRDriverUNI.dll"}));
    EXPECT_EQ(driver->monitor, L"QDR PJL Monitor");
    EXPECT_EQ(driver->dataType, L"RAW");

    const auto printers = test::LocalPrinters();
    const auto made =
        std::find_if(printers.begin(), printers.end(), [](const auto& p) { return p.name == kTestDriver; });
    ASSERT_NE(made, printers.end());
    EXPECT_EQ(made->port, L"USB003");
    EXPECT_EQ(made->driver, kTestDriver);
    EXPECT_EQ(made->processor, L"WinPrint");
    EXPECT_EQ(made->attributes, 0x40u);
    EXPECT_EQ(test::DefaultPrinter(), std::wstring(kTestDriver));
}

TEST_F(EngineTest, AddAnswerCreatesTheNextCopyAndUnrelatedNamesCountForTheNumberOnly) {
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    ASSERT_TRUE(test::AddUnrelatedPrinter(std::wstring(kTestDriver) + L" Office"));

    test::RecordingUi second = Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    EXPECT_EQ(second.prompts, std::vector<int>{1}) << "the unrelated printer is not a duplicate";
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_EQ(second.messages[0].text, u"恭喜，打印机安装成功，打印机名称为: " + U(copy1));
    EXPECT_EQ(test::DefaultPrinter(), copy1);

    test::RecordingUi third = Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    EXPECT_EQ(third.prompts, std::vector<int>{2});
    EXPECT_EQ(third.messages.back().text, u"恭喜，打印机安装成功，打印机名称为: " + U(copy2));
    auto names = test::PrinterNamesOfDriver(kTestDriver);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{kTestDriver, copy1, copy2}));
}

TEST_F(EngineTest, AddNeverTakesANameThatIsTaken) {
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    // Without the plain name, (Copy 1) is enumerated first; (Copy 2) is taken all the same. Under
    // Wine a taken name would silently replace that printer; Windows would refuse it.
    ASSERT_TRUE(DeletePrinterNamed(kTestDriver));
    const test::RecordingUi ui = Install(PromptAnswer::kExit, InstallOutcome::kInstalled, Action::kAdd);
    EXPECT_TRUE(ui.prompts.empty()) << "/add answers the question beforehand";
    const std::wstring copy3 = std::wstring(kTestDriver) + L"(Copy 3)";
    EXPECT_EQ(ui.messages.back().text, u"恭喜，打印机安装成功，打印机名称为: " + U(copy3));
    auto names = test::PrinterNamesOfDriver(kTestDriver);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{copy1, copy2, copy3}));
}

BOOL WINAPI RefuseDeletion(HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST_F(EngineTest, RemoveNamesWhatIsRefusedAndStillRemovesTheRest) {
    Install(PromptAnswer::kExit, InstallOutcome::kInstalled);
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    theApp.useChinese = 0;
    test::RecordingUi ui;
    {
        ScopedSystemCall refuse(Sys().DeletePrinter, &RefuseDeletion);
        ui = Install(PromptAnswer::kExit, InstallOutcome::kLeftOver, Action::kRemove);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"printer \"" + U(kTestDriver) + u"\" not removed: access denied, error no:5\r\n" +
                                       u"printer \"" + U(copy1) + u"\" not removed: access denied, error no:5");
    EXPECT_EQ(ui.messages[0].caption, u"error");
    EXPECT_EQ(test::PrinterNamesOfDriver(kTestDriver).size(), 2u);
    EXPECT_TRUE(test::MonitorRegistered()) << "the printers that stay use it";

    // Once nothing refuses, everything goes.
    const test::RecordingUi again = Install(PromptAnswer::kExit, InstallOutcome::kRemoved, Action::kRemove);
    ASSERT_EQ(again.messages.size(), 1u);
    EXPECT_EQ(again.messages[0].text, u"Congratulations, printer deleted successfully");
    EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
    EXPECT_FALSE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
    EXPECT_FALSE(test::MonitorRegistered());
}

TEST_F(EngineTest, UnrelatedPrinterAloneGivesCopyOneWithoutAPrompt) {
    ASSERT_TRUE(test::AddUnrelatedPrinter(std::wstring(kTestDriver) + L" Office"));
    const test::RecordingUi ui = Install(PromptAnswer::kExit, InstallOutcome::kInstalled);
    EXPECT_TRUE(ui.prompts.empty());
    EXPECT_EQ(test::PrinterNamesOfDriver(kTestDriver), std::vector<std::wstring>{copy1});
}

TEST_F(EngineTest, DeleteAnswerRemovesEveryPrinterOfTheDriverAndTheDriver) {
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    ASSERT_EQ(test::PrinterNamesOfDriver(kTestDriver).size(), 2u);

    const test::RecordingUi ui = Install(PromptAnswer::kDelete, InstallOutcome::kRemoved);
    EXPECT_EQ(ui.prompts, std::vector<int>{2});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"恭喜，打印机删除成功");
    EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
    EXPECT_FALSE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
    EXPECT_TRUE(test::MonitorRegistered()) << "the monitor stays";
}

TEST_F(EngineTest, ExitAnswerChangesAndShowsNothing) {
    Install(PromptAnswer::kAdd, InstallOutcome::kInstalled);
    const auto before = test::LocalPrinters().size();
    const test::RecordingUi ui = Install(PromptAnswer::kExit, InstallOutcome::kNothingDone);
    EXPECT_EQ(ui.prompts, std::vector<int>{1});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(test::LocalPrinters().size(), before);
}

TEST_F(EngineTest, MissingDependsFolderStopsBeforeAnythingIsRegistered) {
    package.RemoveFolder(L"driver\\depends");
    theApp.useChinese = 0;
    const test::RecordingUi ui = Install(PromptAnswer::kExit, InstallOutcome::kFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, u"copy driver file error, error no:" + U(std::to_wstring(ERROR_PATH_NOT_FOUND)));
    EXPECT_EQ(ui.messages[0].caption, u"error");
    EXPECT_FALSE(test::MonitorRegistered());
    EXPECT_FALSE(test::RegisteredDriver(kTestDriver, L"Windows x64"));
    EXPECT_TRUE(test::PrinterNamesOfDriver(kTestDriver).empty());
}

TEST_F(EngineTest, LongDriverNameFailsARegistrationStepWithoutOverrun) {
    // config.ini names a driver far longer than the name buffer: the name is cut to 259
    // characters, which the spooler refuses.
    const std::wstring ini = L"\xFEFF[Company]\r\nName=HBTLONG" + std::wstring(400, L'N') + L"\r\n";
    ASSERT_TRUE(
        package.WriteFile(L"data\\config.ini", std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2)));
    const test::RecordingUi ui = Install(PromptAnswer::kExit, InstallOutcome::kFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind(u"Add print", 0), 0u)
        << testing::PrintToString(std::wstring(ui.messages[0].text.begin(), ui.messages[0].text.end()));
    EXPECT_EQ(wcslen(driverName), kNameChars - 1);
}

}  // namespace
}  // namespace hbt
