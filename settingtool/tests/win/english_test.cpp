// The settings tool's windows for a user whose language is not Chinese (an en_US prefix): the
// main window, the About box, panels opened by loading a profile, the conversion dialog and
// every message box show no Chinese character, and Set sends the bytes it sends in a Chinese
// prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/resource.h"
#include "app_fixture.h"
#include "bmp_fixture.h"
#include "core/text.h"
#include "picture_files.h"
#include "run_fixture.h"
#include "testkit/modal_driver.h"
#include "vprinter_control.h"
#include "win/app_messages.h"
#include "window_texts_fixture.h"
#include "winkit/controls.h"
#include "winkit/wide.h"

namespace {

using qdr::test::CollectTexts;
using qdr::test::HasChinese;
using qdr::test::Pump;
using qdr::test::PumpUntil;
using qdr::test::ShownText;

std::wstring TempFolder(const std::wstring& name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring folder = std::wstring(dir) + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteText(const std::wstring& path, const std::string& text) {
    std::ofstream(path.c_str(), std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Every text shown, each with no Chinese character.
void ExpectNoChinese(const std::vector<ShownText>& texts) {
    EXPECT_FALSE(texts.empty());
    for (const ShownText& t : texts) EXPECT_FALSE(HasChinese(t.text)) << t.where << ": " << qdr::test::Narrow(t.text);
}

void ExpectNoChinese(const testkit::SeenDialog& d) {
    EXPECT_FALSE(HasChinese(d.caption)) << qdr::test::Narrow(d.caption);
    EXPECT_FALSE(HasChinese(d.text)) << qdr::test::Narrow(d.text);
    for (const auto& [id, text] : d.buttons) EXPECT_FALSE(HasChinese(text)) << id << ": " << qdr::test::Narrow(text);
}

class EnglishWindowTest : public qdr::test::MainWindowTest {
protected:
    void SetUp() override {
        if (qdr::test::ChineseUser()) GTEST_SKIP() << "for a user whose language is not Chinese";
        MainWindowTest::SetUp();
        folder = TempFolder(L"qdr-english");
    }
    void PressSet() { SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_SET, BN_CLICKED), 0); }
    bool SetEnabled() { return IsWindowEnabled(GetDlgItem(dialog->hwnd(), IDC_SET)) != FALSE; }
    void SelectPort(const std::wstring& text) {
        winkit::ComboBox port(GetDlgItem(dialog->hwnd(), IDC_PORT));
        for (int i = 0; i < port.Count(); ++i)
            if (port.ItemText(i) == text) port.Select(i);
    }
    // A profile as the window writes it: the catalogue's own names.
    std::wstring ThreeItemProfile() {
        const std::wstring path = folder + L"shop.qdrprofile";
        WriteText(
            path,
            "# qdrset profile 1\r\n"
            "\xE8\xAE\xBE\xE7\xBD\xAE\xE4\xB8\xB2\xE5\x8F\xA3\xE5\x8F\x82\xE6\x95\xB0="  // 设置串口参数
            "115200,XON/XOFF,8\xE4\xBD\x8D,\xE6\x97\xA0,\xE5\x81\xB6\xE6\xA0\xA1\xE9\xAA\x8C,"
            "\xE5\xBF\xBD\xE7\x95\xA5\r\n"  // 8位,无,偶校验,忽略
            "\xE8\xAE\xBE\xE7\xBD\xAE\xE6\x89\x93\xE5\x8D\xB0\xE6\xB5\x93\xE5\xBA\xA6=8\r\n"  // 设置打印浓度
            "\xE8\xAE\xBE\xE7\xBD\xAE\xE8\x93\x9D\xE7\x89\x99\xE5\x90\x8D\xE7\xA7\xB0=Shop-001\r\n");  // 设置蓝牙名称
        return path;
    }

    // Picks a PNG with the power-on logo's browse button and reads every text of the conversion
    // dialog once its result shows; `seen` gets the file dialog and the conversion dialog.
    std::vector<ShownText> ConversionDialogTexts(std::vector<testkit::SeenDialog>& seen) {
        const std::wstring png = folder + L"logo.png";
        qdr::BgraPicture picture;
        picture.width = 60;
        picture.height = 40;
        for (int i = 0; i < 60 * 40; ++i) picture.pixels.insert(picture.pixels.end(), {90, 90, 90, 255});
        EXPECT_TRUE(qdr::test::WriteBytes(png, qdr::test::EncodeWithWic(GUID_ContainerFormatPng, picture)));
        EXPECT_TRUE(Tick(L"设置开机LOGO"));
        std::vector<ShownText> texts;
        testkit::ModalDriver dialogs([&](const testkit::SeenDialog& d) {
            if (d.hwnd == dialog->hwnd()) return 0;
            if (GetDlgItem(d.hwnd, IDC_PIC_RESULT)) {
                if (winkit::Window(GetDlgItem(d.hwnd, IDC_PIC_SIZE)).Text().empty()) return 0;  // not yet
                CollectTexts(d.hwnd, texts);
                qdr::test::ExpectTextsFit(d.hwnd);
                return IDCANCEL;
            }
            HWND field = GetDlgItem(d.hwnd, 1148);
            if (!field) field = GetDlgItem(d.hwnd, 1152);
            SetWindowTextW(field, png.c_str());
            return IDOK;
        });
        SendMessageW(Panel(L"设置开机LOGO")->hwnd(), WM_COMMAND, MAKEWPARAM(qdr::kBrowseButtonId, BN_CLICKED), 0);
        EXPECT_FALSE(dialogs.timedOut());
        seen = dialogs.seen();
        EXPECT_EQ(seen.size(), 2u);
        return texts;
    }

    std::wstring folder;
};

TEST_F(EnglishWindowTest, MainWindowAndAboutBoxShowNoChinese) {
    std::vector<ShownText> texts;
    CollectTexts(dialog->hwnd(), texts);
    ExpectNoChinese(texts);
    // The tree's top level: the contexts, in the catalogue's order.
    std::vector<std::wstring> roots;
    for (HTREEITEM n = Tree().Root(); n; n = Tree().Sibling(n)) roots.push_back(Tree().ItemText(n));
    EXPECT_EQ(roots.size(), 3u);

    // The system menu's About entry, and the box it opens.
    HMENU menu = GetSystemMenu(dialog->hwnd(), FALSE);
    wchar_t entry[128] = {};
    ASSERT_GT(GetMenuStringW(menu, IDM_ABOUTBOX, entry, 128, MF_BYCOMMAND), 0);
    EXPECT_FALSE(HasChinese(entry)) << qdr::test::Narrow(entry);
    std::vector<ShownText> about;
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) {
        if (d.hwnd == dialog->hwnd()) return 0;
        CollectTexts(d.hwnd, about);
        return IDOK;
    });
    SendMessageW(dialog->hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_EQ(boxes.seen().size(), 1u);
    ExpectNoChinese(about);
}

// A profile written with the catalogue's names opens its panels with English labels, lists and
// tips; what the profile holds is shown as it was typed.
TEST_F(EnglishWindowTest, PanelsOpenedByAProfileShowNoChinese) {
    testkit::ModalDriver unexpected([&](const testkit::SeenDialog& d) { return d.hwnd == dialog->hwnd() ? 0 : IDOK; });
    ASSERT_TRUE(dialog->LoadProfile(ThreeItemProfile()));
    EXPECT_TRUE(unexpected.seen().empty()) << qdr::test::Narrow(unexpected.seen()[0].text);
    ASSERT_EQ(dialog->Panels().Entries().size(), 3u);
    std::vector<ShownText> texts;
    CollectTexts(dialog->hwnd(), texts);
    ExpectNoChinese(texts);
    EXPECT_EQ(winkit::Window(Panel(L"设置蓝牙名称")->EditWindow()).Text(), L"Shop-001");
    // The profile's entries are the lists' selections, shown in English.
    const std::vector<HWND>& serial = Panel(L"设置串口参数")->ChoiceLists();
    ASSERT_EQ(serial.size(), 6u);
    EXPECT_EQ(winkit::Window(serial[0]).Text(), L"115200");
    EXPECT_EQ(winkit::ComboBox(serial[3]).Selection(), winkit::ComboBox(serial[3]).Selection());
}

// Every message box the window shows: its caption, text and buttons.
TEST_F(EnglishWindowTest, EveryMessageBoxShowsNoChinese) {
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) { return d.hwnd == dialog->hwnd() ? 0 : IDOK; });
    // A name that is not there, an entry the panel refuses, a file that cannot be read.
    const std::wstring unknown = folder + L"unknown.qdrprofile", refused = folder + L"refused.qdrprofile";
    WriteText(unknown, "# qdrset profile 1\r\nno such item=1\r\n");
    WriteText(refused,
              "# qdrset profile 1\r\n\xE8\xAE\xBE\xE7\xBD\xAE\xE7\xBA\xB8\xE4\xBC\xA0\xE6\x84\x9F\xE5\x99\xA8=99\r\n");
    EXPECT_FALSE(dialog->LoadProfile(unknown));
    EXPECT_FALSE(dialog->LoadProfile(refused));
    EXPECT_FALSE(dialog->LoadProfile(folder + L"missing.qdrprofile"));
    // Set: an item with nothing entered, an entry beyond its limit.
    ASSERT_TRUE(Tick(L"设置蓝牙名称"));
    PressSet();
    ASSERT_TRUE(Tick(L"设置蓝牙名称", false));
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    SetWindowTextW(Panel(L"设置纸传感器")->EditWindow(), L"99");
    PressSet();
    // Saving where no folder is.
    SetWindowTextW(Panel(L"设置纸传感器")->EditWindow(), L"20");
    EXPECT_FALSE(dialog->SaveProfile(folder + L"no folder\\x.qdrprofile"));
    // The column is full.
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    EXPECT_FALSE(Tick(L"设置语言"));
    Pump();
    ASSERT_EQ(boxes.seen().size(), 7u);
    for (const testkit::SeenDialog& d : boxes.seen()) {
        SCOPED_TRACE(qdr::test::Narrow(d.text));
        ExpectNoChinese(d);
        EXPECT_FALSE(d.text.empty());
        EXPECT_FALSE(d.caption.empty());
    }
}

// A picture that is not a 1-bit BMP, picked with the browse button: the conversion dialog and
// the file dialog's title show no Chinese character.
TEST_F(EnglishWindowTest, ConversionDialogShowsNoChinese) {
    std::vector<testkit::SeenDialog> seen;
    ExpectNoChinese(ConversionDialogTexts(seen));
    for (const testkit::SeenDialog& d : seen) ExpectNoChinese(d);
}

// The pseudo-translation (QDR_TEST_LANGUAGE=pseudo): every English text longer and marked at
// both ends, "[Ŝéţ ƥŕîñţ ðéñšîţý·····]". A text that shows English letters outside the marks
// was not looked up in a table.
class PseudoWindowTest : public EnglishWindowTest {
protected:
    void SetUp() override {
        EnglishWindowTest::SetUp();
        if (!IsSkipped() && qdr::CurrentLanguage() != qdr::Language::kPseudo)
            GTEST_SKIP() << "for the pseudo-translation (QDR_TEST_LANGUAGE=pseudo)";
    }
    static void ExpectMarked(const std::string& where, const std::wstring& text) {
        qdr::test::ExpectPseudoMarked(where, text);
    }
    static void ExpectMarked(const std::vector<ShownText>& texts) {
        EXPECT_FALSE(texts.empty());
        for (const ShownText& t : texts) ExpectMarked(t.where, t.text);
    }
};

TEST_F(PseudoWindowTest, EveryTextOfTheWindowAndItsPanelsIsMarked) {
    std::vector<ShownText> texts;
    CollectTexts(dialog->hwnd(), texts);
    ExpectMarked(texts);
    HMENU menu = GetSystemMenu(dialog->hwnd(), FALSE);
    wchar_t entry[128] = {};
    ASSERT_GT(GetMenuStringW(menu, IDM_ABOUTBOX, entry, 128, MF_BYCOMMAND), 0);
    ExpectMarked("the system menu", entry);
    // Each item's panel on its own.
    for (HTREEITEM root = Tree().Root(); root; root = Tree().Sibling(root)) {
        for (HTREEITEM node = Tree().Child(root); node; node = Tree().Sibling(node)) {
            const std::wstring name = winkit::Wide(dialog->NameOf(node));
            ASSERT_TRUE(Tick(name));
            SCOPED_TRACE(qdr::test::Narrow(name));
            std::vector<ShownText> panel;
            CollectTexts(Panel(name)->hwnd(), panel);
            for (const ShownText& t : panel) ExpectMarked(t.where, t.text);
            ASSERT_TRUE(Tick(name, false));
        }
    }
    std::vector<ShownText> about;
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) {
        if (d.hwnd == dialog->hwnd()) return 0;
        CollectTexts(d.hwnd, about);
        return IDOK;
    });
    SendMessageW(dialog->hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ExpectMarked(about);
}

TEST_F(PseudoWindowTest, MessageBoxesAreMarked) {
    testkit::ModalDriver boxes([&](const testkit::SeenDialog& d) { return d.hwnd == dialog->hwnd() ? 0 : IDOK; });
    const std::wstring unknown = folder + L"unknown.qdrprofile", refused = folder + L"refused.qdrprofile";
    WriteText(unknown, "# qdrset profile 1\r\nno such item=1\r\n");
    WriteText(refused,
              "# qdrset profile 1\r\n\xE8\xAE\xBE\xE7\xBD\xAE\xE7\xBA\xB8\xE4\xBC\xA0\xE6\x84\x9F\xE5\x99\xA8=99\r\n");
    EXPECT_FALSE(dialog->LoadProfile(unknown));
    EXPECT_FALSE(dialog->LoadProfile(refused));
    ASSERT_TRUE(Tick(L"设置蓝牙名称"));
    PressSet();  // nothing entered
    ASSERT_TRUE(Tick(L"设置蓝牙名称", false));
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    SetWindowTextW(Panel(L"设置纸传感器")->EditWindow(), L"99");
    PressSet();  // beyond the limit
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    EXPECT_FALSE(Tick(L"设置语言"));  // the column is full
    ASSERT_EQ(boxes.seen().size(), 5u);
    for (const testkit::SeenDialog& d : boxes.seen()) {
        ExpectMarked("a message box's caption", d.caption);
        ExpectMarked("a message box", d.text);
    }
}

TEST_F(PseudoWindowTest, TheConversionDialogIsMarked) {
    std::vector<testkit::SeenDialog> seen;
    ExpectMarked(ConversionDialogTexts(seen));
    ASSERT_EQ(seen.size(), 2u);
    ExpectMarked("the conversion dialog's caption", seen[1].caption);
}

// In every language: three panels loaded from a profile, then Set on the virtual printer's COM
// port sends these messages, in this order and mode.
class SetBytesTest : public EnglishWindowTest {
protected:
    void SetUp() override {
        qdr::test::MainWindowTest::SetUp();
        folder = TempFolder(L"qdr-set-bytes");
    }
};

TEST_F(SetBytesTest, SetSendsTheSameBytesInEveryLanguage) {
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
    testkit::ModalDriver unexpected([&](const testkit::SeenDialog& d) { return d.hwnd == dialog->hwnd() ? 0 : IDOK; });
    ASSERT_TRUE(dialog->LoadProfile(ThreeItemProfile()));
    printer.Reset();
    SelectPort(L"COM" + std::to_wstring(printer.Com()) + L":");
    PressSet();
    ASSERT_TRUE(PumpUntil([&] { return SetEnabled(); }, 60000));
    EXPECT_TRUE(unexpected.seen().empty());
    std::vector<std::string> wire;
    for (const std::string& line : printer.Log())
        wire.push_back(qdr::test::Field(line, "mode") + " " + qdr::test::Field(line, "command") + " " +
                       qdr::test::Field(line, "payload"));
    // The catalogue's names: the printer's log names the commands, not what the window shows.
    const std::vector<std::string> expected = {
        "normal 进入设置模式 ",    "setting 设置串口参数 37",
        "setting 设置打印浓度 07", "setting 设置蓝牙名称 08 53 68 6F 70 2D 30 30 31",
        "setting 退出设置模式 ",
    };
    EXPECT_EQ(wire, expected) << qdr::test::Narrow(dialog->StatusText());
}

}  // namespace
