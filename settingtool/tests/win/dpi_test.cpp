// The settings tool's main window at the display's DPI (QDR_TEST_DPI: the prefix's LogPixels,
// 96 when unset) and after the window is told of another one: the item panels' pixels are the
// 96-DPI numbers scaled, every panel lies inside the panel frame right of the tree, no two
// overlap, every label's text fits its control, the column's limit is the scaled one, and the
// preview stays square.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app_fixture.h"
#include "window_texts_fixture.h"
#include "core/main_window_model.h"
#include "core/text.h"
#include "testkit/modal_driver.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

namespace {

using qdr::test::Pump;

// The column of panels at 96 DPI (the main window's numbers).
constexpr int kPanelLeft = 315;
constexpr int kPanelRight = 315 + 320;

UINT ExpectedDpi() {
    const char* dpi = std::getenv("QDR_TEST_DPI");
    return dpi && std::atoi(dpi) > 0 ? static_cast<UINT>(std::atoi(dpi)) : winkit::kDefaultDpi;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::string Narrow(const std::wstring& text) { return qdr::Utf16ToUtf8(winkit::U16(text)); }

LONG FontHeight(HWND control) {
    LOGFONTW face{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof face, &face);
    return face.lfHeight;
}

using qdr::test::ExpectTextsFit;

class DpiTest : public qdr::test::MainWindowTest {
protected:
    int S(int px) const { return winkit::ScalePx(px, dialog->Dpi()); }
    RECT Frame() { return InClient(GetDlgItem(dialog->hwnd(), IDC_PANEL_FRAME)); }

    // The open panels where the stack puts them, scaled, inside the frame and right of the tree,
    // each below the one before.
    void ExpectColumnHolds() {
        const RECT frame = Frame(), tree = InClient(Tree().hwnd());
        LONG previousBottom = frame.top;
        for (const auto& entry : dialog->Panels().Entries()) {
            const std::string name = qdr::Utf16ToUtf8(entry.name);
            const RECT r = InClient(dialog->PanelOf(entry.name)->hwnd());
            EXPECT_EQ(r.left, S(kPanelLeft)) << name;
            EXPECT_EQ(r.right, S(kPanelRight)) << name;
            EXPECT_EQ(r.top, S(entry.top)) << name;
            EXPECT_EQ(r.bottom, S(entry.bottom)) << name;
            EXPECT_GT(r.left, tree.right) << name << " lies over the tree";
            EXPECT_GT(r.left, frame.left) << name << " starts left of its frame";
            EXPECT_LT(r.right, frame.right) << name << " ends right of its frame";
            EXPECT_GE(r.top, previousBottom) << name << " overlaps the panel above it";
            previousBottom = r.bottom;
        }
    }
    void ExpectPanelsAtDpi() {
        for (const auto& entry : dialog->Panels().Entries()) {
            CDlgSetting* panel = dialog->PanelOf(entry.name);
            EXPECT_EQ(panel->Dpi(), dialog->Dpi());
            for (HWND c = GetWindow(panel->hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                // The labels and tips; the preview has no font.
                const bool preview = panel->Picture() && c == panel->Picture()->hwnd();
                if (_wcsicmp(ClassOf(c).c_str(), L"Static") == 0 && !preview) {
                    EXPECT_EQ(FontHeight(c), S(14)) << qdr::Utf16ToUtf8(entry.name);
                }
            }
        }
    }
};

TEST_F(DpiTest, WindowIsLaidOutAtTheDisplaysDpi) {
    EXPECT_EQ(winkit::SystemDpi(), ExpectedDpi());
    EXPECT_EQ(winkit::WindowDpi(dialog->hwnd()), ExpectedDpi());
    EXPECT_EQ(dialog->Dpi(), ExpectedDpi());
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    ExpectPanelsAtDpi();
    // The label and the entry field of the row, as the layout places them at 96 DPI.
    CDlgSetting* panel = Panel(L"设置纸传感器");
    RECT edit{};
    GetWindowRect(panel->EditWindow(), &edit);
    MapWindowPoints(nullptr, panel->hwnd(), reinterpret_cast<POINT*>(&edit), 2);
    // Right of a label column 100 pixels wide, which a longer English label widens.
    if (qdr::CurrentLanguage() == qdr::Language::kChinese) {
        EXPECT_EQ(edit.left, S(110));
    } else {
        EXPECT_GE(edit.left, S(110));
        EXPECT_LE(edit.left, S(200));
    }
    EXPECT_EQ(edit.top, S(0));
    EXPECT_EQ(edit.right, S(310));
    EXPECT_EQ(edit.bottom, S(25));
}

TEST_F(DpiTest, OpenPanelsLieInTheColumn) {
    testkit::ModalDriver unexpected(AnswerOk());
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置碳带长度"));
    ExpectColumnHolds();
    ASSERT_TRUE(Tick(L"设置纸传感器", false));  // the others move up
    ExpectColumnHolds();
    ASSERT_TRUE(Tick(L"设置串口参数"));
    ExpectColumnHolds();
    EXPECT_TRUE(unexpected.seen().empty());
}

TEST_F(DpiTest, EveryLabelFitsItsControl) {
    ExpectTextsFit(dialog->hwnd());
    // Each item's panel on its own.
    for (HTREEITEM root : Roots()) {
        for (HTREEITEM node = Tree().Child(root); node; node = Tree().Sibling(node)) {
            const std::wstring name = winkit::Wide(dialog->NameOf(node));
            ASSERT_TRUE(Tick(name)) << Narrow(name);
            SCOPED_TRACE(Narrow(name));
            ExpectTextsFit(Panel(name)->hwnd());
            ASSERT_TRUE(Tick(name, false));
        }
    }
}

TEST_F(DpiTest, OverflowRefusesAtTheScaledLimit) {
    const int limit = S(qdr::ItemPanelStack::kLowestBottom);
    auto columnBottom = [&] { return InClient(Panel(L"设置纸传感器")->hwnd()).bottom; };
    ASSERT_TRUE(Tick(L"下载位图"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    // The column ends 17 pixels (at 96 DPI) above the limit: one more panel may open.
    EXPECT_LE(InClient(Panel(L"设置串口参数")->hwnd()).bottom, limit);
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    EXPECT_GT(columnBottom(), limit);
    testkit::ModalDriver boxes(AnswerOk());
    EXPECT_FALSE(Tick(L"设置语言"));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text,
              qdr::test::InTestLanguage(L"超出显示区域，请先关闭其它项目！",
                                        L"There is no room for another panel. Close another item first."));
    EXPECT_EQ(dialog->Panels().Entries().size(), 3u);
}

TEST_F(DpiTest, PreviewKeepsItsAspect) {
    for (const wchar_t* item : {L"下载位图", L"设置开机LOGO"}) {
        ASSERT_TRUE(Tick(item));
        ASSERT_NE(Panel(item)->Picture(), nullptr);
        RECT r{};
        GetWindowRect(Panel(item)->Picture()->hwnd(), &r);
        // 128 x 128 at 96 DPI; each edge is rounded on its own.
        EXPECT_NEAR(r.right - r.left, S(128), 1) << Narrow(item);
        EXPECT_EQ(r.right - r.left, r.bottom - r.top) << Narrow(item);
        ASSERT_TRUE(Tick(item, false));
    }
}

// As when the window is dragged to a display of another scale: the window takes the suggested
// rectangle, lays everything out at the new DPI and keeps what was entered; back at the first
// DPI every control is where it was.
TEST_F(DpiTest, DpiChangeLaysTheOpenPanelsOutAgain) {
    const UINT first = dialog->Dpi(), second = first == 96 ? 144 : 96;
    ASSERT_TRUE(Tick(L"设置纸传感器"));
    ASSERT_TRUE(Tick(L"设置串口参数"));
    Type(Panel(L"设置纸传感器")->EditWindow(), L"12");
    winkit::ComboBox(Panel(L"设置串口参数")->ChoiceLists()[0]).Select(3);
    std::map<HWND, RECT> before;
    for (HWND c = GetWindow(dialog->hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) before[c] = InClient(c);
    RECT window{};
    GetWindowRect(dialog->hwnd(), &window);

    auto change = [&](UINT dpi, RECT suggested) {
        SendMessageW(dialog->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump();
        EXPECT_EQ(dialog->Dpi(), dpi);
        RECT now{};
        GetWindowRect(dialog->hwnd(), &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        EXPECT_EQ(now.bottom, suggested.bottom);
        // Wider only where the frame had to grow to hold the column (rounding: a pixel or two).
        EXPECT_GE(now.right, suggested.right);
        EXPECT_LE(now.right, suggested.right + 2);
    };
    const RECT scaled{
        window.left, window.top,
        window.left + MulDiv(window.right - window.left, static_cast<int>(second), static_cast<int>(first)),
        window.top + MulDiv(window.bottom - window.top, static_cast<int>(second), static_cast<int>(first))};
    change(second, scaled);
    ExpectColumnHolds();
    ExpectPanelsAtDpi();
    ExpectTextsFit(dialog->hwnd());
    ExpectTextsFit(Panel(L"设置串口参数")->hwnd());
    EXPECT_EQ(winkit::Window(Panel(L"设置纸传感器")->EditWindow()).Text(), L"12");
    EXPECT_EQ(winkit::ComboBox(Panel(L"设置串口参数")->ChoiceLists()[0]).Selection(), 3);
    // A panel opened now is laid out at the new DPI.
    ASSERT_TRUE(Tick(L"设置语言"));
    ExpectColumnHolds();
    ExpectPanelsAtDpi();
    ASSERT_TRUE(Tick(L"设置语言", false));

    change(first, window);
    for (const auto& [child, r] : before) {
        const RECT now = InClient(child);
        EXPECT_TRUE(EqualRect(&r, &now)) << "control " << GetDlgCtrlID(child) << " moved: (" << r.left << ", " << r.top
                                         << ", " << r.right << ", " << r.bottom << ") -> (" << now.left << ", "
                                         << now.top << ", " << now.right << ", " << now.bottom << ")";
    }
    ExpectPanelsAtDpi();
}

}  // namespace
