// The settings tool's windows, driven in-process under wine and Xvfb: the tree, the stacked
// panels, the validating edit, browsing, and Set with a whole run against the virtual
// printer on COM1 (see tools/vprinter/with-vprinter.sh).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/picture_dialog.h"
#include "app/resource.h"
#include "app_fixture.h"
#include "bmp_fixture.h"
#include "core/command.h"
#include "core/picture.h"
#include "core/text.h"
#include "qdrset/core/cli.h"
#include "picture_files.h"
#include "run_fixture.h"
#include "testkit/modal_driver.h"
#include "testkit/process_resources.h"
#include "testkit/program.h"
#include "vprinter_control.h"
#include "win/app_messages.h"
#include "winkit/controls.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;

namespace {

using qdr::test::Pump;
using qdr::test::PumpUntil;

bool gMarkerSeen = false;
LRESULT CALLBACK MarkerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP) gMarkerSeen = true;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Handles every message posted to this thread before the call, and what handling them posts:
// a marker posted to a window of this thread comes after them (a modal loop in between
// dispatches it too).
void Settle() {
    static const HWND marker = [] {
        WNDCLASSW wc{};
        wc.lpszClassName = L"QdrAppTestMarker";
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpfnWndProc = MarkerProc;
        RegisterClassW(&wc);
        return CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    for (int round = 0; round < 2; ++round) {
        gMarkerSeen = false;
        PostMessageW(marker, WM_APP, 0, 0);
        EXPECT_TRUE(PumpUntil([] { return gMarkerSeen; }, 30000));
    }
}

std::wstring TempFile(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + name;
    std::ofstream(path.c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class AppTest : public qdr::test::MainWindowTest {
protected:
    void PressSet() { SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_SET, BN_CLICKED), 0); }
    bool SetEnabled() { return IsWindowEnabled(GetDlgItem(dialog->hwnd(), IDC_SET)) != FALSE; }
    void SelectPort(const std::wstring& text) {
        winkit::ComboBox port(GetDlgItem(dialog->hwnd(), IDC_PORT));
        for (int i = 0; i < port.Count(); ++i)
            if (port.ItemText(i) == text) port.Select(i);
    }

    // Two setting-mode items (设置纸传感器, 设置语言) and one sent after setting mode.
    void PressSetForThreeItemsOnCom1() {
        ASSERT_TRUE(Tick(L"设置语言"));
        ASSERT_TRUE(Tick(L"清除开机LOGO"));
        ASSERT_TRUE(Tick(L"设置纸传感器"));
        Type(Panel(L"设置纸传感器")->EditWindow(), L"20");
        SelectPort(L"COM1:");
        PressSet();
    }
};

TEST_F(AppTest, TreeOfTheCatalogue) {
    std::vector<std::wstring> roots;
    for (HTREEITEM r : Roots()) roots.push_back(Tree().ItemText(r));
    EXPECT_EQ(roots, (std::vector<std::wstring>{L"打印机设置", L"正常模式设置", L"蓝牙设置"}));
    for (const wchar_t* hidden :
         {L"进入设置模式", L"退出设置模式", L"设置蓝牙主从角色", L"设置黑标位置", L"设置指令集"})
        EXPECT_EQ(Node(hidden), nullptr);
    EXPECT_EQ(Tree().ItemText(Tree().Child(Roots()[0])), L"下载位图");
    EXPECT_EQ(Tree().ItemText(Tree().Child(Roots()[2])), L"设置密码使能");
    EXPECT_EQ(winkit::Window(GetDlgItem(dialog->hwnd(), IDC_VERSION)).Text(), L"Ver 1.0.0.9 REL");
    winkit::ComboBox port(GetDlgItem(dialog->hwnd(), IDC_PORT)), baud(GetDlgItem(dialog->hwnd(), IDC_BAUD));
    EXPECT_EQ(port.ItemText(0), L"USB口");
    EXPECT_EQ(port.Selection(), 0);
    for (int i = 1; i < port.Count(); ++i) EXPECT_NE(port.ItemText(i).find(L"COM"), std::wstring::npos);
    EXPECT_EQ(baud.Count(), 8);
    EXPECT_EQ(baud.ItemText(baud.Selection()), L"9600");
}

TEST_F(AppTest, SelectionTogglesTheBoxesItReaches) {
    // A context node: only its box changes.
    Tree().Select(Roots()[1]);
    EXPECT_TRUE(Tree().IsChecked(Roots()[1]));
    EXPECT_TRUE(dialog->Panels().Empty());
    // The arrow keys move the selection: each node reached is toggled.
    SendMessageW(Tree().hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(Tree().hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(Tree().IsChecked(Node(L"清除开机LOGO")));
    EXPECT_TRUE(Tree().IsChecked(Node(L"设置NFC校验密码")));
    ASSERT_EQ(dialog->Panels().Entries().size(), 2u);
    SendMessageW(Tree().hwnd(), WM_KEYDOWN, VK_UP, 0);  // back onto a ticked node: unticked
    EXPECT_FALSE(Tree().IsChecked(Node(L"清除开机LOGO")));
    ASSERT_EQ(dialog->Panels().Entries().size(), 1u);
    EXPECT_EQ(dialog->Panels().Entries()[0].name, u"设置NFC校验密码");
}

// A click on a node's check box: the window opens the panel, the tree flips the box.
TEST_F(AppTest, ClickOnACheckBox) {
    HTREEITEM node = Node(L"设置语言");
    RECT item{};
    std::memcpy(&item, &node, sizeof node);  // TVM_GETITEMRECT takes the node in the rectangle
    ASSERT_TRUE(Tree().Send(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
    POINT box{item.left - 8, (item.top + item.bottom) / 2};  // the state image left of the text
    TVHITTESTINFO hit{};
    hit.pt = box;
    Tree().Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    ASSERT_EQ(hit.hItem, node);
    ASSERT_TRUE(hit.flags & TVHT_ONITEMSTATEICON);
    auto click = [&] {
        POINT screen = box;
        ClientToScreen(Tree().hwnd(), &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageW(Tree().hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
        PostMessageW(Tree().hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
        Settle();
    };
    click();
    EXPECT_TRUE(Tree().IsChecked(node));
    ASSERT_EQ(dialog->Panels().Entries().size(), 1u);
    EXPECT_EQ(dialog->Panels().Entries()[0].name, u"设置语言");
    click();
    EXPECT_FALSE(Tree().IsChecked(node));
    EXPECT_TRUE(dialog->Panels().Empty());

    // Refused when the column is full: the box the tree flipped is put back.
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    testkit::ModalDriver boxes(AnswerOk());
    click();
    EXPECT_EQ(boxes.seen().size(), 1u);
    EXPECT_FALSE(Tree().IsChecked(node));
    EXPECT_EQ(dialog->Panels().Entries().size(), 3u);
}

TEST_F(AppTest, PanelsStackAndMoveUp) {
    testkit::ModalDriver unexpected(AnswerOk());
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置碳带长度"));
    const int h1 = Panel(L"设置纸传感器")->ContentHeight(), h2 = Panel(L"下载位图")->ContentHeight();
    EXPECT_EQ(h1, 55);
    EXPECT_EQ(h2, 208);
    EXPECT_EQ(Panel(L"设置碳带长度")->ContentHeight(), 65);
    EXPECT_EQ(PanelTop(L"设置纸传感器"), 20);
    EXPECT_EQ(PanelTop(L"下载位图"), 20 + h1);
    EXPECT_EQ(PanelTop(L"设置碳带长度"), 20 + h1 + h2);

    // Entries survive hiding; the others move up.
    Type(Panel(L"设置纸传感器")->EditWindow(), L"12");
    ASSERT_TRUE(Tick(L"设置纸传感器", false));
    EXPECT_FALSE(IsWindowVisible(Panel(L"设置纸传感器")->hwnd()));
    EXPECT_EQ(PanelTop(L"下载位图"), 20);
    EXPECT_EQ(PanelTop(L"设置碳带长度"), 20 + h2);
    CDlgSetting* first = Panel(L"设置纸传感器");
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    EXPECT_EQ(Panel(L"设置纸传感器"), first);
    EXPECT_EQ(PanelTop(L"设置纸传感器"), 20 + h2 + 65);
    EXPECT_EQ(winkit::Window(first->EditWindow()).Text(), L"12");

    ASSERT_TRUE(Tick(L"设置串口参数"));
    EXPECT_EQ(Panel(L"设置串口参数")->ContentHeight(), 155);
    ASSERT_TRUE(Tick(L"设置串口参数", false));  // the column was full again
    ASSERT_TRUE(Tick(L"清除开机LOGO"));
    EXPECT_EQ(Panel(L"清除开机LOGO")->ContentHeight(), 5);
    for (const auto& b : unexpected.seen()) ADD_FAILURE() << "unexpected box: " << qdr::Utf16ToUtf8(U16(b.text));
}

TEST_F(AppTest, OverflowIsRefused) {
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    ASSERT_TRUE(Tick(L"设置纸传感器"));  // starts at 383: the column now ends at 438
    testkit::ModalDriver boxes(AnswerOk());
    EXPECT_FALSE(Tick(L"设置语言"));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, L"超出显示区域，请先关闭其它项目！");
    EXPECT_EQ(boxes.seen()[0].caption, L"Orvanta打印机设置工具");
    EXPECT_FALSE(Tree().IsChecked(Node(L"设置语言")));
    EXPECT_EQ(dialog->Panels().Entries().size(), 3u);
}

// Keystrokes typed into the entry fields: the text that stays and the last balloon.
TEST_F(AppTest, ValidatingEdit) {
    const struct {
        const wchar_t* item;
        std::wstring keys;
        std::wstring text;
        std::wstring balloon;
    } cases[] = {
        {L"设置纸传感器", L"33", L"33", L""},
        {L"设置纸传感器", L"333", L"33", L"超过限制数值大小"},
        {L"设置纸传感器", L"45", L"4", L"超过限制数值大小"},
        {L"设置纸传感器", L"a", L"", L"只能输入数字"},
        {L"设置纸传感器", L"3.5", L"3.5", L""},
        {L"设置碳带长度", L"0", L"", L"超过限制数值大小"},
        {L"设置NFC校验密码", L"1234567", L"123456", L"超过限制长度"},
        {L"设置NFC校验密码", L"1234567\b", L"12345", L"超过限制长度"},
        {L"设置制造商名称", std::wstring(33, L'x'), std::wstring(32, L'x'), L"超过限制长度"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qdr::Utf16ToUtf8(U16(c.item)) + " " + qdr::Utf16ToUtf8(U16(c.keys)));
        if (!Panel(c.item)) {
            ASSERT_TRUE(Tick(c.item));
        }
        CDlgSetting* panel = Panel(c.item);
        SetWindowTextW(panel->EditWindow(), L"");
        const std::wstring before = panel->Edit()->LastBalloon();
        Type(panel->EditWindow(), c.keys);
        EXPECT_EQ(winkit::Window(panel->EditWindow()).Text(), c.text);
        if (!c.balloon.empty()) {
            EXPECT_EQ(panel->Edit()->LastBalloon(), c.balloon);
        }
        Tick(c.item, false);
    }
    // Typing over a selection is judged by the whole text.
    ASSERT_TRUE(Tick(L"设置NFC校验密码"));
    HWND edit = Panel(L"设置NFC校验密码")->EditWindow();
    SetWindowTextW(edit, L"123456");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"9");
    EXPECT_EQ(winkit::Window(edit).Text(), L"123456");
}

TEST_F(AppTest, BrowsingConvertsAndAWrongFileClearsTheBitmap) {
    ASSERT_TRUE(Tick(L"设置开机LOGO"));
    CDlgSetting* panel = Panel(L"设置开机LOGO");
    const std::wstring good = TempFile(L"qdr-logo.bmp", qdr::test::MakeBmp({128, 48}));
    const std::wstring deep = TempFile(L"qdr-deep.bmp", qdr::test::MakeBmp({8, 1, 24}));
    panel->LoadBitmapFile(good);
    EXPECT_TRUE(panel->BitmapLoaded());
    EXPECT_EQ(panel->Bitmap().stride, 16);
    EXPECT_TRUE(panel->Picture()->Loaded());
    EXPECT_TRUE(panel->Picture()->HasPicture());

    // A file that cannot be read changes nothing but says so.
    panel->LoadBitmapFile(good + L".missing");
    EXPECT_TRUE(panel->BitmapLoaded());
    EXPECT_NE(dialog->StatusText().find(L"无法读取文件："), std::wstring::npos);

    panel->LoadBitmapFile(deep);
    EXPECT_FALSE(panel->BitmapLoaded());
    EXPECT_NE(dialog->StatusText().find(L"该功能仅支持单色位图！\r\n"), std::wstring::npos);
    testkit::ModalDriver boxes(AnswerOk());
    PressSet();
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, L"“设置开机LOGO”中还未填写！");
}

TEST_F(AppTest, SetChecksBeforeItRuns) {
    SendMessageW(dialog->hwnd(), qdr::WM_APP_LOG, reinterpret_cast<WPARAM>(L"old line"), 0);
    PressSet();
    EXPECT_EQ(dialog->StatusText(), L"请选择设置项目！\r\n");  // emptied first
    EXPECT_TRUE(SetEnabled());

    ASSERT_TRUE(Tick(L"设置打印浓度"));
    ASSERT_TRUE(Tick(L"设置纸传感器"));  // nothing entered
    testkit::ModalDriver boxes(AnswerOk());
    PressSet();
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, L"“设置纸传感器”中还未填写！");
    EXPECT_EQ(boxes.seen()[0].caption, L"Orvanta打印机设置工具");
    EXPECT_TRUE(SetEnabled());
    EXPECT_EQ(dialog->StatusText(), L"");

    Tick(L"设置纸传感器", false);
    ASSERT_TRUE(Tick(L"设置蓝牙密码"));
    Type(Panel(L"设置蓝牙密码")->EditWindow(), L"abc");
    PressSet();
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].text, L"“设置蓝牙密码”项目中填写的参数不对！");
    EXPECT_TRUE(SetEnabled());
}

TEST_F(AppTest, WholeRunOnCom1) {
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
    printer.Reset();
    PressSetForThreeItemsOnCom1();
    EXPECT_FALSE(SetEnabled());  // until the run says it has ended
    ASSERT_TRUE(PumpUntil([&] { return SetEnabled(); }, 30000));
    EXPECT_EQ(dialog->StatusText(),
              L"开始设置！\r\n进入设置模式成功！\r\n设置纸传感器成功！\r\n设置语言成功！\r\n退出设置模式成功！\r\n"
              L"清除开机LOGO成功！\r\n设置结束！\r\n");
    EXPECT_EQ(printer.Log().size(), 5u);

    // "USB口" is port number 0: the USB printer, which is not there.
    SelectPort(L"USB口");
    PressSet();
    ASSERT_TRUE(PumpUntil([&] { return SetEnabled(); }, 30000));
    EXPECT_EQ(dialog->StatusText(), L"开始设置！\r\n打印机未连接！\r\n设置结束！\r\n");

    SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), 0);
    EXPECT_EQ(dialog->StatusText(), L"");
}

// Closing the window while a run waits for the printer: the run's transfers are cancelled,
// the window waits for the worker (handling the lines it still sends), and the printer never
// gets the exit command.
TEST_F(AppTest, ClosingDuringARunEndsTheRunFirst) {
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
    printer.Reset();
    PressSetForThreeItemsOnCom1();
    // The enter command and the first item have gone out: an item, the exit and the item
    // after setting mode are left.
    ASSERT_TRUE(PumpUntil([&] { return printer.Log().size() >= 2; }, 30000));
    HANDLE worker = dialog->WorkerThread();
    SendMessageW(dialog->hwnd(), WM_CLOSE, 0, 0);
    Settle();  // the dialog turns WM_CLOSE into a posted IDCANCEL
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0) << "the worker outlived the close";
    const std::wstring status = dialog->StatusText();
    EXPECT_EQ(status.substr(status.size() - 7), L"设置结束！\r\n");
    for (const std::string& line : printer.Log()) EXPECT_EQ(line.find("退出设置模式"), std::string::npos) << line;
}

}  // namespace

namespace {

// A folder of its own in the temporary folder, emptied of what an earlier run left.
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

std::string ReadText(const std::wstring& path) {
    std::ifstream f(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The messages Set would send for the open panels, by item name.
std::map<std::u16string, qdr::Bytes> SetMessages(CWPNSettingToolDlg& dialog) {
    std::map<std::u16string, qdr::Bytes> messages;
    for (const auto& entry : dialog.Panels().Entries()) {
        CDlgSetting* panel = dialog.PanelOf(entry.name);
        EXPECT_EQ(panel->CollectValue(), qdr::CollectResult::Ok) << qdr::Utf16ToUtf8(entry.name);
        messages[entry.name] = qdr::BuildMessage(panel->Item());
    }
    return messages;
}

class ProfileTest : public AppTest {
protected:
    // The system's text for a file that is not there.
    static std::wstring NotFound() { return winkit::SystemErrorText(ERROR_FILE_NOT_FOUND); }
    void SetUp() override {
        AppTest::SetUp();
        folder = TempFolder(L"qdr-profiles");
        logo = folder + L"logo.bmp";
        std::ofstream(logo.c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp128x48.data()), static_cast<std::streamsize>(bmp128x48.size()));
    }
    // Five panels, filled: lists, entries, a bitmap beside the profile.
    void FillPanels() {
        ASSERT_TRUE(Tick(L"设置打印浓度"));
        winkit::ComboBox(Panel(L"设置打印浓度")->ChoiceLists()[0]).Select(7);
        ASSERT_TRUE(Tick(L"设置纸传感器"));
        Type(Panel(L"设置纸传感器")->EditWindow(), L"20");
        ASSERT_TRUE(Tick(L"设置串口参数"));
        winkit::ComboBox(Panel(L"设置串口参数")->ChoiceLists()[0]).Select(7);
        winkit::ComboBox(Panel(L"设置串口参数")->ChoiceLists()[1]).Select(1);
        ASSERT_TRUE(Tick(L"设置蓝牙密码"));
        Type(Panel(L"设置蓝牙密码")->EditWindow(), L"abcd");
        ASSERT_TRUE(Tick(L"设置开机LOGO"));
        Panel(L"设置开机LOGO")->LoadBitmapFile(logo);
        ASSERT_TRUE(Panel(L"设置开机LOGO")->BitmapLoaded());
    }
    void FreshWindow() {
        dialog.reset();
        dialog = std::make_unique<CWPNSettingToolDlg>();
        ASSERT_NE(dialog->Create(nullptr), nullptr);
        Pump();
    }
    std::wstring Caption() { return winkit::Window(dialog->hwnd()).Text(); }

    const std::vector<uint8_t> bmp128x48 = qdr::test::MakeBmp({128, 48});
    std::wstring folder, logo;
};

// The round trip: fill, save, load into a fresh window: the bytes Set would send are the same.
TEST_F(ProfileTest, SaveThenLoadIntoAFreshWindow) {
    testkit::ModalDriver unexpected(AnswerOk());
    FillPanels();
    const auto messages = SetMessages(*dialog);
    ASSERT_EQ(messages.size(), 5u);
    const std::wstring path = folder + L"shop.qdrprofile";
    DeleteFileW(path.c_str());
    ASSERT_TRUE(dialog->SaveProfile(path));
    EXPECT_EQ(Caption(), L"shop.qdrprofile - Orvanta打印机设置工具");

    // Key order, the version line, the bitmap beside the profile as a relative path.
    std::vector<std::pair<std::u16string, std::string>> lines = {{u"设置打印浓度", "8"},
                                                                 {u"设置纸传感器", "20"},
                                                                 {u"设置串口参数", "115200,RTS/CTS,7位,无,偶校验,忽略"},
                                                                 {u"设置蓝牙密码", "abcd"},
                                                                 {u"设置开机LOGO", "logo.bmp"}};
    std::sort(lines.begin(), lines.end());
    std::string expected = "# qdrset profile 1\r\n";
    for (const auto& [name, value] : lines) expected += qdr::Utf16ToUtf8(name) + "=" + value + "\r\n";
    EXPECT_EQ(ReadText(path), expected);

    FreshWindow();
    ASSERT_TRUE(dialog->LoadProfile(path));
    EXPECT_EQ(Caption(), L"shop.qdrprofile - Orvanta打印机设置工具");
    for (const auto& [name, value] : lines)
        EXPECT_TRUE(Tree().IsChecked(Node(winkit::Wide(name)))) << qdr::Utf16ToUtf8(name);
    EXPECT_EQ(SetMessages(*dialog), messages);
    EXPECT_TRUE(Panel(L"设置开机LOGO")->Picture()->Loaded());
    EXPECT_EQ(Panel(L"设置开机LOGO")->BitmapPath(), logo);
    EXPECT_EQ(winkit::Window(Panel(L"设置纸传感器")->EditWindow()).Text(), L"20");
    for (const auto& b : unexpected.seen()) ADD_FAILURE() << "unexpected box: " << qdr::Utf16ToUtf8(U16(b.text));
}

TEST_F(ProfileTest, LoadClearsEveryCheckFirst) {
    ASSERT_TRUE(Tick(L"设置语言"));
    Tree().SetChecked(Roots()[1], true);  // a context node's box
    const std::wstring path = folder + L"density.txt";
    WriteText(path, "\xEF\xBB\xBF设置打印浓度=3\r\n");
    ASSERT_TRUE(dialog->LoadProfile(path));
    EXPECT_FALSE(Tree().IsChecked(Node(L"设置语言")));
    EXPECT_FALSE(Tree().IsChecked(Roots()[1]));
    EXPECT_FALSE(IsWindowVisible(Panel(L"设置语言")->hwnd()));
    ASSERT_EQ(dialog->Panels().Entries().size(), 1u);
    EXPECT_EQ(dialog->Panels().Entries()[0].name, u"设置打印浓度");
    EXPECT_EQ(PanelTop(L"设置打印浓度"), 20);
    EXPECT_EQ(winkit::Window(Panel(L"设置打印浓度")->ChoiceLists()[0]).Text(), L"3");
    EXPECT_EQ(Caption(), L"density.txt - Orvanta打印机设置工具");
}

// A refused profile: one message box naming the file, the line and the reason, and the tree
// and the panels as they were.
TEST_F(ProfileTest, RefusedLoadsChangeNothing) {
    ASSERT_TRUE(Tick(L"设置语言"));
    winkit::ComboBox(Panel(L"设置语言")->ChoiceLists()[0]).Select(2);
    const std::wstring caption = Caption();
    const struct {
        std::string text;
        std::wstring reason;
    } cases[] = {
        {"设置打印浓度=3\n没有这项=1\n", L"第2行：设置项目“没有这项”不存在"},
        {"进入设置模式\n", L"第1行：设置项目“进入设置模式”不存在"},
        {"# qdrset profile 2\n设置打印浓度=3\n",
         L"第1行：the profile is written in format version 2; this program reads version 1 only"},
        {"设置打印浓度=3\r\n设置纸传感器=40\r\n", L"第2行：设置纸传感器: 输入失败: 超过限制数值大小"},
        {"设置纸传感器\n", L"第1行：“设置纸传感器”中还未填写！"},
        {"设置蓝牙密码=abc\n", L"第1行：“设置蓝牙密码”项目中填写的参数不对！"},
        {"设置打印浓度=16\n",
         L"第1行：设置打印浓度: “16” is not an option of “浓度”; choose one of “1”, “2”, “3”, “4”, "
         L"“5”, “6”, “7”, “8”, “9”, “10”, “11”, “12”, “13”, “14”, “15”"},
        {"设置开机LOGO=missing.bmp\n", L"第1行：设置开机LOGO: cannot read " + folder + L"missing.bmp: " + NotFound()},
        // The window sends values as they are: a batch's placeholder has no number here.
        {"设置蓝牙名称=Shop-{n:03}\n",
         L"第1行：“设置蓝牙名称” holds a {n} placeholder, which only qdrset set --batch fills in (write {{ and }} for "
         L"braces)"},
        {"设置制造商名称=" + std::string(33, 'm') + "\n",
         L"第1行：设置制造商名称: 输入失败: 超过限制长度（最多 32 个字符）"},
        {"下载位图=第一张,logo.bmp\n设置串口参数\n设置纸传感器=1\n设置开机LOGO=logo.bmp\n设置语言=西文\n",
         L"第4行：超出显示区域，请先关闭其它项目！"},
        {"\xC9\xE8\xD6\xC3=1\n", L"第1行：the line is not UTF-8 text (save the profile as UTF-8)"},
    };
    const std::wstring path = folder + L"refused.qdrprofile";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(path, c.text);
        testkit::ModalDriver boxes(AnswerOk());
        EXPECT_FALSE(dialog->LoadProfile(path));
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].text, L"无法载入配置文件：" + path + L"\r\n" + c.reason);
        EXPECT_EQ(boxes.seen()[0].caption, L"Orvanta打印机设置工具");
        ASSERT_EQ(dialog->Panels().Entries().size(), 1u);
        EXPECT_TRUE(Tree().IsChecked(Node(L"设置语言")));
        EXPECT_EQ(winkit::Window(Panel(L"设置语言")->ChoiceLists()[0]).Text(), L"繁体中文");
        EXPECT_EQ(Caption(), caption);
    }
    testkit::ModalDriver boxes(AnswerOk());
    EXPECT_FALSE(dialog->LoadProfile(folder + L"no such file.qdrprofile"));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text,
              L"无法载入配置文件：" + folder + L"no such file.qdrprofile\r\n无法读取文件：" + NotFound());
}

// Save refuses what Set refuses, with Set's message, and leaves an existing file alone.
TEST_F(ProfileTest, RefusedSavesWriteNothing) {
    const std::wstring path = folder + L"kept.qdrprofile";
    WriteText(path, "设置打印浓度=3\n");
    EXPECT_FALSE(dialog->SaveProfile(path));  // nothing checked
    EXPECT_EQ(dialog->StatusText(), L"请选择设置项目！\r\n");

    ASSERT_TRUE(Tick(L"设置打印浓度"));
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    testkit::ModalDriver boxes(AnswerOk());
    EXPECT_FALSE(dialog->SaveProfile(path));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, L"“设置纸传感器”中还未填写！");

    // Pasted text that the field would not take key by key cannot be loaded again either.
    SetWindowTextW(Panel(L"设置纸传感器")->EditWindow(), L"2x");
    EXPECT_FALSE(dialog->SaveProfile(path));
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].text, L"设置纸传感器: 输入失败: 只能输入数字");
    EXPECT_EQ(ReadText(path), "设置打印浓度=3\n");

    // A folder that does not exist.
    SetWindowTextW(Panel(L"设置纸传感器")->EditWindow(), L"2");
    EXPECT_FALSE(dialog->SaveProfile(folder + L"no such folder\\a.qdrprofile"));
    ASSERT_EQ(boxes.seen().size(), 3u);
    EXPECT_EQ(boxes.seen()[2].text, L"无法写入配置文件：" + folder + L"no such folder\\a.qdrprofile");
}

// Braces typed into a field mean the same text everywhere: saved so that a profile reader
// takes them literally ("{{" and "}}"), loaded back as typed, and sent by qdrset as Set sends
// them, {n} included (a batch placeholder only where the profile's author wrote one).
TEST_F(ProfileTest, BracesMeanTheSameTextEverywhere) {
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
    testkit::ModalDriver unexpected(AnswerOk());
    ASSERT_TRUE(Tick(L"设置蓝牙名称"));
    Type(Panel(L"设置蓝牙名称")->EditWindow(), L"GUI-{n:02}");
    ASSERT_TRUE(Tick(L"设置制造商名称"));
    Type(Panel(L"设置制造商名称")->EditWindow(), L"Shop{n:1}");
    const auto messages = SetMessages(*dialog);
    ASSERT_EQ(messages.size(), 2u);

    const std::wstring path = folder + L"braces.qdrprofile";
    ASSERT_TRUE(dialog->SaveProfile(path));
    EXPECT_EQ(ReadText(path), "# qdrset profile 1\r\n设置制造商名称=Shop{{n:1}}\r\n设置蓝牙名称=GUI-{{n:02}}\r\n");
    FreshWindow();
    ASSERT_TRUE(dialog->LoadProfile(path));
    EXPECT_EQ(winkit::Window(Panel(L"设置蓝牙名称")->EditWindow()).Text(), L"GUI-{n:02}");
    EXPECT_EQ(winkit::Window(Panel(L"设置制造商名称")->EditWindow()).Text(), L"Shop{n:1}");
    EXPECT_EQ(SetMessages(*dialog), messages);

    printer.Reset();
    const std::wstring port = L"COM" + std::to_wstring(printer.Com());
    const testkit::ProgramResult set =
        testkit::RunProgram(QDR_QDRSET_EXE, L"set --port " + port + L" --job \"" + path + L"\"");
    ASSERT_EQ(set.exitCode, 0u) << set.output;
    std::vector<std::string> values;
    for (const std::string& line : printer.Log()) {
        const size_t at = line.find("\"value\":\"");
        if (at != std::string::npos) values.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"Shop{n:1}", "GUI-{n:02}"}));
    for (const auto& b : unexpected.seen()) ADD_FAILURE() << "unexpected box: " << qdr::Utf16ToUtf8(U16(b.text));
}

// The buttons open the file dialogs; cancelling them changes nothing.
TEST_F(ProfileTest, ButtonsOpenTheFileDialogs) {
    std::vector<std::wstring> captions;
    testkit::ModalDriver dialogs([&](const testkit::SeenDialog& d) {
        if (d.hwnd == dialog->hwnd()) return 0;
        captions.push_back(d.caption);
        return IDCANCEL;
    });
    SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_SAVE_PROFILE, BN_CLICKED), 0);
    SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LOAD_PROFILE, BN_CLICKED), 0);
    EXPECT_EQ(captions.size(), 2u);
    EXPECT_FALSE(dialogs.timedOut());
    EXPECT_EQ(winkit::Window(GetDlgItem(dialog->hwnd(), IDC_SAVE_PROFILE)).Text(), L"保存配置…");
    EXPECT_EQ(winkit::Window(GetDlgItem(dialog->hwnd(), IDC_LOAD_PROFILE)).Text(), L"载入配置…");
}

// A profile saved in the window and applied by qdrset sends exactly the bytes Set sends for
// the same panels, and qdrset build prints them.
TEST_F(ProfileTest, QdrsetSendsWhatSetSends) {
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
    FillPanels();
    const auto messages = SetMessages(*dialog);
    printer.Reset();
    SelectPort(L"COM" + std::to_wstring(printer.Com()) + L":");
    PressSet();
    ASSERT_TRUE(PumpUntil([&] { return SetEnabled(); }, 60000));
    const std::vector<std::string> bySet = printer.Log();
    ASSERT_EQ(bySet.size(), 7u) << qdr::Utf16ToUtf8(U16(dialog->StatusText()));  // enter, 4 items, exit, the logo

    const std::wstring path = folder + L"same.qdrprofile";
    ASSERT_TRUE(dialog->SaveProfile(path));
    printer.Reset();
    const std::wstring port = L"COM" + std::to_wstring(printer.Com());
    const testkit::ProgramResult set =
        testkit::RunProgram(QDR_QDRSET_EXE, L"set --port " + port + L" --job \"" + path + L"\"");
    ASSERT_EQ(set.exitCode, 0u) << set.output;
    const std::vector<std::string> byQdrset = printer.Log();
    // The same messages in the same order and modes; only the times differ.
    auto wire = [](std::vector<std::string> log) {
        for (std::string& line : log) line = line.substr(line.find(",\""));
        return log;
    };
    EXPECT_EQ(wire(byQdrset), wire(bySet));

    const testkit::ProgramResult build = testkit::RunProgram(QDR_QDRSET_EXE, L"build --job \"" + path + L"\"");
    ASSERT_EQ(build.exitCode, 0u) << build.output;
    std::string built;
    for (const auto& [name, bytes] : messages) built += qdr::Utf16ToUtf8(qdr::cli::BuildLine(name, bytes)) + "\r\n";
    std::string printed = build.output;
    printed.erase(std::remove(printed.begin(), printed.end(), '\r'), printed.end());
    built.erase(std::remove(built.begin(), built.end(), '\r'), built.end());
    EXPECT_EQ(printed, built);
}

}  // namespace

namespace {

// Pictures that are not 1-bit BMPs: the conversion dialog between the browse button and the
// panel, and 1-bit BMPs whose palette prints inverted.
class PictureTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        folder = TempFolder(L"qdr-pictures");
    }
    // A 60 x 40 picture: a dark disc on a light grey ground with a transparent corner.
    static qdr::BgraPicture Logo() {
        qdr::BgraPicture p;
        p.width = 60;
        p.height = 40;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                const bool disc = (x - 30) * (x - 30) + (y - 20) * (y - 20) < 15 * 15;
                const uint8_t alpha = x < 10 && y < 10 ? 0 : 255;
                const uint8_t grey = disc ? static_cast<uint8_t>(40 + x) : 200;
                p.pixels.insert(p.pixels.end(), {grey, grey, grey, alpha});
            }
        }
        return p;
    }
    void Browse(CDlgSetting* panel) {
        SendMessageW(panel->hwnd(), WM_COMMAND, MAKEWPARAM(qdr::kBrowseButtonId, BN_CLICKED), 0);
    }
    // The name field of a file dialog (the explorer style's combo box, or its edit).
    static void EnterFileName(HWND dialog, const std::wstring& path) {
        HWND field = GetDlgItem(dialog, 1148);
        if (!field) field = GetDlgItem(dialog, 1152);
        SetWindowTextW(field, path.c_str());
    }
    static bool IsConversion(const testkit::SeenDialog& d) { return d.caption.rfind(L"转换图片", 0) == 0; }

    std::wstring folder;
};

// The whole way: a PNG picked with the browse button, converted with Atkinson at 576 dots
// (the logo's 48 rows shrink it), saved beside the picture, then Set sends exactly the dots
// that the conversion makes of the picture.
TEST_F(PictureTest, APngPickedThroughBrowseIsConvertedAndSent) {
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
    printer.Reset();
    const std::wstring png = folder + L"标志.png", saved = folder + L"标志.bmp";
    ASSERT_TRUE(qdr::test::WriteBytes(png, qdr::test::EncodeWithWic(GUID_ContainerFormatPng, Logo())));
    DeleteFileW(saved.c_str());
    ASSERT_TRUE(Tick(L"设置开机LOGO"));
    CDlgSetting* panel = Panel(L"设置开机LOGO");

    std::vector<std::wstring> captions;
    testkit::ModalDriver dialogs([&](const testkit::SeenDialog& d) {
        if (d.hwnd == dialog->hwnd()) return 0;
        captions.push_back(d.caption);
        if (IsConversion(d)) {
            winkit::ComboBox method(GetDlgItem(d.hwnd, IDC_PIC_METHOD));
            method.Select(1);  // Atkinson
            SendMessageW(d.hwnd, WM_COMMAND, MAKEWPARAM(IDC_PIC_METHOD, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(method.hwnd()));
            HWND width = GetDlgItem(d.hwnd, IDC_PIC_WIDTH);
            SetWindowTextW(width, L"576");
            SendMessageW(d.hwnd, WM_COMMAND, MAKEWPARAM(IDC_PIC_WIDTH, CBN_EDITCHANGE),
                         reinterpret_cast<LPARAM>(width));
            return IDOK;  // saved once the result of these options has arrived
        }
        if (d.caption == L"保存单色位图") return IDOK;  // where it suggests: beside the picture
        EnterFileName(d.hwnd, png);
        return IDOK;
    });
    Browse(panel);
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[1], L"转换图片 - 用于“设置开机LOGO”");
    EXPECT_EQ(captions[2], L"保存单色位图");
    EXPECT_FALSE(dialogs.timedOut());
    ASSERT_TRUE(panel->BitmapLoaded()) << qdr::Utf16ToUtf8(U16(dialog->StatusText()));
    EXPECT_EQ(CompareStringOrdinal(panel->BitmapPath().c_str(), -1, saved.c_str(), -1, TRUE), CSTR_EQUAL)
        << qdr::Utf16ToUtf8(U16(panel->BitmapPath()));
    EXPECT_TRUE(panel->Picture()->HasPicture());

    // What the core makes of the same pixels.
    const qdr::BgraPicture logo = Logo();
    qdr::PictureOptions options;
    options.width = 576;
    options.method = qdr::DitherMethod::kAtkinson;
    qdr::PictureResult expected;
    ASSERT_EQ(qdr::ConvertPicture(logo.pixels.data(), logo.width, logo.height, options, &qdr::kLogoLimits, expected),
              qdr::kPictureOk);
    EXPECT_EQ(expected.width, 72);
    EXPECT_EQ(expected.height, 48);
    EXPECT_EQ(panel->Bitmap().raster, expected.dots.raster);

    qdr::SettingItem item = *dialog->Catalog().Find(u"设置开机LOGO");
    qdr::PanelEntry entry;
    entry.bitmap = &expected.dots;
    ASSERT_EQ(qdr::CollectValue(item, entry), qdr::CollectResult::Ok);
    const qdr::Bytes message = qdr::BuildMessage(item);
    std::string payload;
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 3; i < message.size(); ++i) {  // after the command 1D 28 4C
        if (!payload.empty()) payload += ' ';
        payload += kDigits[message[i] >> 4];
        payload += kDigits[message[i] & 15];
    }
    SelectPort(L"COM" + std::to_wstring(printer.Com()) + L":");
    PressSet();
    ASSERT_TRUE(PumpUntil([&] { return SetEnabled(); }, 60000));
    const std::vector<std::string> log = printer.Log();
    ASSERT_EQ(log.size(), 1u) << qdr::Utf16ToUtf8(U16(dialog->StatusText()));
    EXPECT_EQ(qdr::test::Field(log[0], "command"), "设置开机LOGO");
    EXPECT_EQ(qdr::test::Field(log[0], "payload"), payload);
}

// 取消 leaves the panel as a refused file leaves it; a picture that cannot be read opens no
// dialog and says why.
TEST_F(PictureTest, CancelAndUnreadablePicturesLeaveTheFileRefused) {
    const std::wstring good = TempFile(L"qdr-logo.bmp", qdr::test::MakeBmp({128, 48}));
    qdr::test::FileBytes deep = qdr::test::Bmp24(Logo());
    const std::wstring deepPath = folder + L"deep.bmp", cutPath = folder + L"cut.png";
    ASSERT_TRUE(qdr::test::WriteBytes(deepPath, deep));
    qdr::test::FileBytes cut = qdr::test::EncodeWithWic(GUID_ContainerFormatPng, Logo());
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(qdr::test::WriteBytes(cutPath, cut));
    DeleteFileW((folder + L"deep-1bit.bmp").c_str());
    ASSERT_TRUE(Tick(L"设置开机LOGO"));
    CDlgSetting* panel = Panel(L"设置开机LOGO");

    const struct {
        std::wstring path;
        std::vector<std::wstring> captions;
        std::wstring status;
    } cases[] = {
        {deepPath, {L"打开", L"转换图片 - 用于“设置开机LOGO”"}, L"该功能仅支持单色位图！\r\n"},
        {cutPath, {L"打开"}, L"不支持该位图类型！\r\n无法转换这张图片：图片文件不完整（可能没有下载或复制完）\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qdr::Utf16ToUtf8(U16(c.path)));
        panel->LoadBitmapFile(good);
        ASSERT_TRUE(panel->BitmapLoaded());
        SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), 0);
        std::vector<std::wstring> captions;
        testkit::ModalDriver dialogs([&](const testkit::SeenDialog& d) {
            if (d.hwnd == dialog->hwnd()) return 0;
            captions.push_back(d.caption);
            if (IsConversion(d)) return IDCANCEL;
            EnterFileName(d.hwnd, c.path);
            return IDOK;
        });
        Browse(panel);
        EXPECT_EQ(captions, c.captions);
        EXPECT_FALSE(panel->BitmapLoaded());
        EXPECT_EQ(dialog->StatusText(), c.status);
    }
    EXPECT_EQ(GetFileAttributesW((folder + L"deep-1bit.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The dialog on its own: a width that cannot be read, fitting the download item's 49152 bytes,
// each change followed by its result, and a close while the worker is busy that leaves no
// thread or handle behind.
TEST_F(PictureTest, TheDialogFollowsEveryChange) {
    // A tall picture: at 576 dots it would be 1152 rows, a 83006-byte file.
    qdr::BgraPicture tall;
    tall.width = 300;
    tall.height = 600;
    for (int i = 0; i < 300 * 600; ++i) tall.pixels.insert(tall.pixels.end(), {90, 90, 90, 255});
    const qdr::test::FileBytes file = qdr::test::EncodeWithWic(GUID_ContainerFormatPng, tall);
    CPictureDialog picture(folder + L"tall.png", file, u"下载位图", qdr::kDownloadBitmapLimits);
    int step = 0;
    std::wstring sizeLine, fitLine;
    std::vector<int32_t> widths;
    testkit::ModalDriver dialogs([&](const testkit::SeenDialog& d) {
        if (d.hwnd == dialog->hwnd() || !IsConversion(d)) return 0;
        HWND width = GetDlgItem(d.hwnd, IDC_PIC_WIDTH);
        auto typeWidth = [&](const wchar_t* text) {
            SetWindowTextW(width, text);
            SendMessageW(d.hwnd, WM_COMMAND, MAKEWPARAM(IDC_PIC_WIDTH, CBN_EDITCHANGE),
                         reinterpret_cast<LPARAM>(width));
        };
        auto text = [&](int id) { return winkit::Window(GetDlgItem(d.hwnd, id)).Text(); };
        switch (step) {
            case 0:  // the first result: 384 dots by 768 rows fits
                if (!picture.ResultCurrent()) return 0;
                widths.push_back(picture.Result().width);
                typeWidth(L"57x");
                step = 1;
                return 0;
            case 1:  // a width that cannot be read: no request, 确定 greyed
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.hwnd, IDOK)));
                EXPECT_EQ(text(IDC_PIC_SIZE), L"宽度须是 1～16384 之间的整数（点）");
                typeWidth(L"576");
                step = 2;
                return 0;
            case 2:  // fitted to 49152 bytes
                if (!picture.ResultCurrent()) return 0;
                widths.push_back(picture.Result().width);
                sizeLine = text(IDC_PIC_SIZE);
                fitLine = text(IDC_PIC_FIT);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.hwnd, IDOK)));
                // A threshold below every grey: no dots at all.
                winkit::ComboBox(GetDlgItem(d.hwnd, IDC_PIC_METHOD)).Select(3);
                SendMessageW(d.hwnd, WM_COMMAND, MAKEWPARAM(IDC_PIC_METHOD, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd, IDC_PIC_METHOD)));
                SendDlgItemMessageW(d.hwnd, IDC_PIC_THRESHOLD, TBM_SETPOS, TRUE, 50);
                SendMessageW(d.hwnd, WM_HSCROLL, SB_THUMBPOSITION,
                             reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd, IDC_PIC_THRESHOLD)));
                step = 3;
                return 0;
            case 3:
                if (!picture.ResultCurrent()) return 0;
                EXPECT_EQ(picture.Result().dots.raster, std::vector<uint8_t>(picture.Result().dots.raster.size(), 0));
                EXPECT_EQ(text(IDC_PIC_THRESHOLD_VALUE), L"50");
                // The darkness slider runs from -50 at its left end to +50 at its right.
                EXPECT_EQ(text(IDC_PIC_DARKNESS_VALUE), L"0");
                SendDlgItemMessageW(d.hwnd, IDC_PIC_DARKNESS, TBM_SETPOS, TRUE, 0);
                SendMessageW(d.hwnd, WM_HSCROLL, SB_THUMBPOSITION,
                             reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd, IDC_PIC_DARKNESS)));
                {
                    qdr::PictureOptions options;
                    EXPECT_TRUE(picture.ReadOptions(options));
                    EXPECT_EQ(options.darkness, -50);
                }
                EXPECT_EQ(text(IDC_PIC_DARKNESS_VALUE), L"-50");
                return IDCANCEL;
        }
        return 0;
    });
    EXPECT_EQ(picture.DoModal(dialog->hwnd()), IDCANCEL);
    EXPECT_FALSE(dialogs.timedOut());
    EXPECT_EQ(widths, (std::vector<int32_t>{384, 438}));
    EXPECT_EQ(sizeLine, L"大小：438 × 876 点，49118 字节");
    EXPECT_EQ(fitLine, L"适合“下载位图”（为此已从 576 点缩小到 438 点宽）");
    EXPECT_EQ(picture.DefaultSavePath(), folder + L"tall.bmp");
}

TEST_F(PictureTest, ClosingWhileTheWorkerIsBusyLeavesNothing) {
    // 4000 x 3000: reading and scaling it takes long enough to be under way at the close.
    qdr::BgraPicture photo;
    photo.width = 4000;
    photo.height = 3000;
    photo.pixels.assign(4000u * 3000u * 4, 128);
    const qdr::test::FileBytes file = qdr::test::Bmp24(photo);
    auto openAndClose = [&] {
        CPictureDialog picture(folder + L"photo.bmp", file, u"下载位图", qdr::kDownloadBitmapLimits);
        testkit::ModalDriver dialogs(
            [&](const testkit::SeenDialog& d) { return d.hwnd != dialog->hwnd() && IsConversion(d) ? IDCANCEL : 0; });
        EXPECT_EQ(picture.DoModal(dialog->hwnd()), IDCANCEL);
    };
    openAndClose();  // the first opening loads the imaging component for good
    const DWORD handles = testkit::ProcessHandleCount();
    for (int i = 0; i < 3; ++i) openAndClose();
    EXPECT_EQ(testkit::ProcessHandleCount(), handles);
}

// A 1-bit BMP whose palette has white first loads as before, with one warning line.
TEST_F(PictureTest, AnInvertedPaletteWarns) {
    ASSERT_TRUE(Tick(L"下载位图"));
    CDlgSetting* panel = Panel(L"下载位图");
    std::vector<uint8_t> swapped = qdr::test::MakeBmp({16, 2});
    std::swap_ranges(swapped.begin() + 54, swapped.begin() + 58, swapped.begin() + 58);
    panel->LoadBitmapFile(TempFile(L"qdr-plain.bmp", qdr::test::MakeBmp({16, 2})));
    EXPECT_TRUE(panel->BitmapLoaded());
    EXPECT_EQ(dialog->StatusText(), L"");
    panel->LoadBitmapFile(TempFile(L"qdr-swapped.bmp", swapped));
    EXPECT_TRUE(panel->BitmapLoaded());
    // Every 0 bit still prints, whatever colour the palette gives it.
    EXPECT_EQ(panel->Bitmap().raster, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(dialog->StatusText(), L"注意：该位图调色板的颜色顺序与打印机相反，打印出来会与预览黑白颠倒。\r\n");
}

}  // namespace

namespace {

// Not a test: the scene of the README's screenshot (scripts/screenshot-settingtool.sh runs
// it). Three items ticked and filled, a finished run on COM1 in the status pane; then the
// window's rectangle goes to QDR_SCREENSHOT_READY and the scene waits for the picture.
TEST_F(AppTest, DISABLED_ScreenshotScene) {
    const char* ready = std::getenv("QDR_SCREENSHOT_READY");
    ASSERT_NE(ready, nullptr);
    qdr::test::VPrinter printer;
    ASSERT_TRUE(printer.Connected());
    printer.Reset();
    SetWindowPos(dialog->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    ASSERT_TRUE(Tick(L"设置打印浓度"));
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    winkit::ComboBox(Panel(L"设置打印浓度")->ChoiceLists()[0]).Select(7);
    Type(Panel(L"设置纸传感器")->EditWindow(), L"20");
    winkit::ComboBox(Panel(L"设置串口参数")->ChoiceLists()[0]).Select(7);
    SelectPort(L"COM1:");
    PressSet();
    ASSERT_TRUE(PumpUntil([&] { return SetEnabled(); }, 30000));
    RECT r;
    GetWindowRect(dialog->hwnd(), &r);
    std::ofstream(ready) << r.left << " " << r.top << " " << r.right - r.left << " " << r.bottom - r.top << "\n";
    const std::string done = std::string(ready) + ".done";
    PumpUntil([&] { return std::ifstream(done).good(); }, 60000);
}

}  // namespace
