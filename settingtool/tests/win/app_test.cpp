// The settings tool's windows, driven in-process under wine and Xvfb: the tree, the stacked
// panels, the validating edit, browsing, and Set with a whole run against the virtual
// printer on COM1 (see tools/vprinter/with-vprinter.sh).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/resource.h"
#include "bmp_fixture.h"
#include "testkit/modal_driver.h"
#include "core/text.h"
#include "vprinter_control.h"
#include "win/app_messages.h"
#include "win/wide.h"
#include "winkit/controls.h"

namespace {

using qdr::U16;

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (!done()) {
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) return false;
        Pump();
        Sleep(10);
    }
    return true;
}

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

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        dialog = std::make_unique<CWPNSettingToolDlg>();
        ASSERT_NE(dialog->Create(nullptr), nullptr);
        Pump();
    }
    void TearDown() override {
        if (dialog && dialog->WorkerThread()) WaitForSingleObject(dialog->WorkerThread(), 30000);
        Pump();
        dialog.reset();
    }

    // Presses OK in every message box, and leaves the main window (a dialog box too) alone.
    testkit::ModalDriver::Answer AnswerOk() {
        return [this](const testkit::SeenDialog& d) { return d.hwnd == dialog->hwnd() ? 0 : IDOK; };
    }
    winkit::TreeView Tree() { return dialog->Tree(); }
    std::vector<HTREEITEM> Roots() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM n = Tree().Root(); n; n = Tree().Sibling(n)) out.push_back(n);
        return out;
    }
    HTREEITEM Node(const std::wstring& text) {
        for (HTREEITEM root : Roots()) {
            if (Tree().ItemText(root) == text) return root;
            for (HTREEITEM n = Tree().Child(root); n; n = Tree().Sibling(n))
                if (Tree().ItemText(n) == text) return n;
        }
        return nullptr;
    }
    // Ticks an item's box as a click on it would.
    bool Tick(const std::wstring& name, bool checked = true) {
        HTREEITEM node = Node(name);
        EXPECT_NE(node, nullptr) << qdr::Utf16ToUtf8(U16(name));
        const bool ok = dialog->ToggleNode(node, checked);
        if (ok) Tree().SetChecked(node, checked);
        return ok;
    }
    CDlgSetting* Panel(const std::wstring& name) { return dialog->PanelOf(U16(name)); }
    // The panel's top in the main window's client area.
    int PanelTop(const std::wstring& name) {
        RECT r;
        GetWindowRect(Panel(name)->hwnd(), &r);
        MapWindowPoints(nullptr, dialog->hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r.top;
    }
    void Type(HWND edit, const std::wstring& keys) {
        for (wchar_t k : keys) SendMessageW(edit, WM_CHAR, k, 0);
    }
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

    std::unique_ptr<CWPNSettingToolDlg> dialog;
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
