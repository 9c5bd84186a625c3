// The installer's windows under Xvfb: the prompt, the main dialog that ends by itself, the
// message language, and the program's resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "testkit/modal_driver.h"
#include "win/app.h"
#include "win/dialogs.h"
#include "win/resource.h"
#include "winkit/dpi.h"
#include "winkit/handles.h"

namespace hbt {
namespace {

using testkit::ModalDriver;
using testkit::SeenDialog;

TEST(Prompt, ShowsTheCountAndItsButtonsGiveAddDeleteOrExit) {
    struct Case {
        int press;  // a button id, or 0 for the close box
        INT_PTR result;
        int add;
    };
    const Case cases[] = {{IDOK, IDOK, 1}, {IDC_BTN_DELETE, IDOK, 0}, {IDCANCEL, IDCANCEL, -1}, {0, IDCANCEL, -1}};
    for (const Case& c : cases) {
        std::wstring text;
        bool topmost = false;
        SIZE picture{};
        UINT dpi = 0;
        ModalDriver driver([&](const SeenDialog& seen) {
            wchar_t tip[256] = {};
            GetDlgItemTextW(seen.hwnd, IDC_STATIC_TIP, tip, 256);
            text = tip;
            topmost = (GetWindowLongPtrW(seen.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            BITMAP shown{};
            GetObjectW(reinterpret_cast<HGDIOBJ>(
                           SendDlgItemMessageW(seen.hwnd, IDC_PROMPT_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0)),
                       sizeof shown, &shown);
            picture = SIZE{shown.bmWidth, shown.bmHeight};
            dpi = winkit::WindowDpi(seen.hwnd);
            EXPECT_EQ(seen.caption, L"打印机重复安装");
            EXPECT_EQ(seen.buttons, (std::vector<std::pair<int, std::wstring>>{
                                        {IDOK, L"添加"}, {IDC_BTN_DELETE, L"删除"}, {IDCANCEL, L"退出"}}));
            if (c.press == 0) {
                PostMessageW(seen.hwnd, WM_CLOSE, 0, 0);
                return ModalDriver::kAnsweredByCaller;
            }
            return c.press;
        });
        CPrompt prompt(2);
        prompt.add = -1;
        EXPECT_EQ(prompt.DoModal(), c.result) << c.press;
        if (c.add >= 0) {
            EXPECT_EQ(prompt.add, c.add) << c.press;
        }
        EXPECT_EQ(text, L"提示: 当前系统已经安装 2 个打印机，是否删除，还是要继续安装?");
        EXPECT_TRUE(topmost);
        // The 100-pixel picture at the display's DPI (QDR_TEST_DPI: that of the prefix).
        if (const char* expected = std::getenv("QDR_TEST_DPI")) {
            EXPECT_EQ(dpi, static_cast<UINT>(std::atoi(expected)));
        }
        EXPECT_EQ(picture.cx, winkit::ScalePx(100, dpi));
        EXPECT_EQ(picture.cy, winkit::ScalePx(100, dpi));
        EXPECT_FALSE(driver.timedOut());
    }
}

// What the main dialog had done by the time its first message box was up.
struct MainDialogState {
    std::wstring printerNameEdit;
    std::wstring aboutItem;
    bool hasIcon = false;
};

MainDialogState ReadOwner(const SeenDialog& box) {
    MainDialogState state;
    HWND owner = GetWindow(box.hwnd, GW_OWNER);
    wchar_t text[256] = {};
    GetDlgItemTextW(owner, IDC_EDIT_PRINTER_NAME, text, 256);
    state.printerNameEdit = text;
    wchar_t item[256] = {};
    GetMenuStringW(GetSystemMenu(owner, FALSE), IDM_ABOUTBOX, item, 256, MF_BYCOMMAND);
    state.aboutItem = item;
    state.hasIcon = SendMessageW(owner, WM_GETICON, ICON_BIG, 0) != 0;
    return state;
}

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(package.ok());
        ASSERT_FALSE(devices.AddUsbPrinter(L"WINDOW3", 3).empty());
        theApp.packageRoot = package.root();
        theApp.set_command_line(CommandLine{});
    }
    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    testkit::DeviceFixture devices;
};

TEST_F(MainDialogTest, InstallsWhileStartingAndEndsByItself) {
    MainDialogState state;
    ModalDriver driver([&](const SeenDialog& seen) {
        state = ReadOwner(seen);
        return IDOK;
    });
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    EXPECT_TRUE(testkit::DrainQuitMessage()) << "the dialog ends through the quit message";
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].text, std::wstring(L"恭喜，打印机安装成功，打印机名称为: ") + test::kTestDriver);
    EXPECT_EQ(driver.seen()[0].caption, L"提示");
    EXPECT_EQ(state.printerNameEdit, L"DQR Print Driver");
    EXPECT_EQ(state.aboutItem, L"关于 HBTInstaller(&A)...");
    EXPECT_TRUE(state.hasIcon);
    EXPECT_EQ(test::PrinterNamesOfDriver(test::kTestDriver), std::vector<std::wstring>{test::kTestDriver});

    // Again, with the printer there: the prompt asks, and its exit button ends everything
    // without another window.
    ModalDriver again([](const SeenDialog& seen) { return seen.caption == L"打印机重复安装" ? IDCANCEL : IDOK; });
    theApp.InitInstance();
    testkit::DrainQuitMessage();
    ASSERT_EQ(again.seen().size(), 1u);
    EXPECT_EQ(again.seen()[0].caption, L"打印机重复安装");
    EXPECT_EQ(test::PrinterNamesOfDriver(test::kTestDriver).size(), 1u);
}

TEST_F(MainDialogTest, SwitchesWorkWithTheWindowsToo) {
    // /check: its lines in one box, and nothing changes.
    theApp.set_command_line(ParseCommandLine({u"/check"}));
    ModalDriver check([](const SeenDialog&) { return IDOK; });
    theApp.InitInstance();
    testkit::DrainQuitMessage();
    ASSERT_EQ(check.seen().size(), 1u);
    EXPECT_EQ(check.seen()[0].caption, L"HBTInstaller /check");
    const std::wstring& lines = check.seen()[0].text;
    EXPECT_EQ(lines.rfind(L"admin\t", 0), 0u);
    EXPECT_NE(lines.find(L"\r\nplan\tok\tinstall: printer \"HBT Test Driver\""), std::wstring::npos);
    EXPECT_TRUE(test::PrinterNamesOfDriver(test::kTestDriver).empty());

    // A plain run installs; /remove then removes without asking.
    theApp.set_command_line(CommandLine{});
    ModalDriver install([](const SeenDialog&) { return IDOK; });
    theApp.InitInstance();
    testkit::DrainQuitMessage();
    EXPECT_EQ(theApp.exitCode, 0);
    theApp.set_command_line(ParseCommandLine({u"/remove"}));
    ModalDriver remove([](const SeenDialog&) { return IDOK; });
    theApp.InitInstance();
    testkit::DrainQuitMessage();
    ASSERT_EQ(remove.seen().size(), 1u) << "no prompt";
    EXPECT_EQ(remove.seen()[0].text, L"恭喜，打印机删除成功");
    EXPECT_EQ(theApp.exitCode, 0);
    EXPECT_TRUE(test::PrinterNamesOfDriver(test::kTestDriver).empty());
    theApp.set_command_line(CommandLine{});
}

// The user's language follows LANG in the wine prefix the test runs in.
LANGID ExpectedLanguage() {
    const char* lang = std::getenv("LANG");
    const std::string name = lang ? lang : "";
    if (name.rfind("zh_CN", 0) == 0) return 0x0804;
    if (name.rfind("zh_TW", 0) == 0) return 0x0404;
    return 0x0409;
}

TEST(Language, NoPrinterShowsOnlyTheInsertMessageInTheUsersLanguage) {
    const LANGID language = ExpectedLanguage();
    ASSERT_EQ(GetUserDefaultLangID(), language) << "the prefix's locale is missing";
    const bool chinese = language != 0x0409;

    ModalDriver driver([](const SeenDialog&) { return IDOK; });
    theApp.InitInstance();
    testkit::DrainQuitMessage();
    EXPECT_EQ(theApp.useChinese, chinese ? 1 : 0);
    ASSERT_EQ(driver.seen().size(), 1u) << "the message box is the only window";
    EXPECT_EQ(driver.seen()[0].text, chinese ? L"请插入打印机" : L"Please insert the printer");
    EXPECT_EQ(driver.seen()[0].caption, chinese ? L"错误" : L"error");
    EXPECT_EQ(driver.seen()[0].buttons.size(), 1u);
}

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(Translation))
        return L"";
    wchar_t path[128];
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &size)) return L"";
    return value;
}

TEST(Resources, ProgramCarriesItsManifestVersionDialogsAndPictures) {
    const wchar_t* exe = HBT_INSTALLER_EXE;
    DWORD ignored = 0;
    std::vector<BYTE> version(GetFileVersionInfoSizeW(exe, &ignored));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe, 0, static_cast<DWORD>(version.size()), version.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(VersionString(version, L"FileDescription"), L"HBTInstaller");
    EXPECT_EQ(VersionString(version, L"FileVersion"), L"1.0.0.1");

    winkit::UniqueModule module(LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module);
    HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_MANIFEST));
    ASSERT_NE(manifest, nullptr);
    const auto* text = static_cast<const char*>(LockResource(LoadResource(module.get(), manifest)));
    const std::string xml(text, SizeofResource(module.get(), manifest));
    for (const char* needed : {"level=\"requireAdministrator\"", "Microsoft.Windows.Common-Controls",
                               "version=\"6.0.0.0\"", "<dpiAware", ">true</dpiAware>"})
        EXPECT_NE(xml.find(needed), std::string::npos) << needed;

    for (int dialog : {IDD_ABOUTBOX, IDD_HBTINSTALLER_DIALOG, IDD_PROMPT})
        EXPECT_NE(FindResourceExW(module.get(), reinterpret_cast<LPCWSTR>(RT_DIALOG), MAKEINTRESOURCEW(dialog),
                                  MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)),
                  nullptr)
            << dialog;
    wchar_t about[64] = {};
    LoadStringW(module.get(), IDS_ABOUTBOX, about, 64);
    EXPECT_STREQ(about, L"关于 HBTInstaller(&A)...");
    EXPECT_NE(FindResourceW(module.get(), MAKEINTRESOURCEW(IDR_MAINFRAME), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)),
              nullptr);

    HRSRC picture = FindResourceW(module.get(), MAKEINTRESOURCEW(IDB_PROMPT), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    ASSERT_NE(picture, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module.get(), picture)));
    EXPECT_EQ(header->biWidth, 100);
    EXPECT_EQ(header->biHeight, 100);
    EXPECT_EQ(header->biBitCount, 24);
}

}  // namespace
}  // namespace hbt
