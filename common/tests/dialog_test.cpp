// The dialog layer under wine: dispatch to the one handler, answers in DWLP_MSGRESULT,
// modeless children, subclassing, and the control wrappers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/modal_driver.h"
#include "winkit/dialog.h"
#include "winkit/subclass.h"
#include "winkit_test_res.h"

namespace {

constexpr UINT kRunChecks = WM_APP + 1;
constexpr UINT kThrow = WM_APP + 2;
constexpr UINT kCustomNotify = 0xFFFFF000u;  // an application-defined WM_NOTIFY code

// Runs `checks` once the modal loop is running, then ends the dialog with 7.
class CheckDialog : public winkit::Dialog {
public:
    using Checks = void (*)(CheckDialog&);
    explicit CheckDialog(Checks checks) : Dialog(IDD_TEST_MODAL), checks_(checks) {}

    std::vector<UINT> handled;
    LRESULT notifyAnswer = 0;

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override {
        switch (message.id) {
        case WM_INITDIALOG:
            handled.push_back(message.id);
            PostMessageW(hwnd(), kRunChecks, 0, 0);
            return Dialog::HandleMessage(message, result);
        case kRunChecks:
            if (checks_) checks_(*this);
            End(7);
            return true;
        case WM_NOTIFY:
            if (message.Notify().code != kCustomNotify) return false;
            result = notifyAnswer;
            return true;
        case kThrow:
            throw std::runtime_error("handler failure");
        default:
            return Dialog::HandleMessage(message, result);
        }
    }

private:
    Checks checks_;
};

TEST(Dialog, ModalDialogDispatchesToItsHandlerAndReturnsTheEndValue) {
    CheckDialog dialog([](CheckDialog& d) {
        EXPECT_NE(d.hwnd(), nullptr);
        EXPECT_TRUE(d.IsModal());
        EXPECT_TRUE(d.Item(IDC_TEST_EDIT));
    });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(dialog.handled, std::vector<UINT>{WM_INITDIALOG});
    EXPECT_EQ(dialog.hwnd(), nullptr) << "the window is gone once the modal loop ends";
}

TEST(Dialog, NotifyAnswerReachesTheSenderThroughMsgResult) {
    CheckDialog dialog([](CheckDialog& d) {
        NMHDR header{};
        header.hwndFrom = d.hwnd();
        header.code = kCustomNotify;
        d.notifyAnswer = 0x5A5A;
        EXPECT_EQ(SendMessageW(d.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), 0x5A5A);
        d.notifyAnswer = 0;
        EXPECT_EQ(SendMessageW(d.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), 0);
    });
    EXPECT_EQ(dialog.DoModal(), 7);
}

TEST(Dialog, ExceptionInTheHandlerDoesNotLeaveTheDialogProcedure) {
    CheckDialog dialog([](CheckDialog& d) { EXPECT_EQ(SendMessageW(d.hwnd(), kThrow, 0, 0), 0); });
    EXPECT_EQ(dialog.DoModal(), 7);
}

TEST(Dialog, CancelButtonEndsAModalDialogByDefault) {
    winkit::Dialog plain(IDD_TEST_MODAL);
    testkit::ModalDriver driver(
        [](const testkit::SeenDialog& seen) { return seen.caption == L"winkit test" ? IDCANCEL : 0; });
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_FALSE(driver.timedOut());
}

TEST(Dialog, MissingTemplateFailsWithMinusOne) {
    winkit::Dialog missing(9999);
    EXPECT_EQ(missing.DoModal(), -1);
}

// A child panel that counts its messages; destroyed with its parent.
class ChildPanel : public winkit::Dialog {
public:
    ChildPanel() : Dialog(IDD_TEST_CHILD) {}
    int initialised = 0;

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override {
        if (message.id == WM_INITDIALOG) ++initialised;
        return Dialog::HandleMessage(message, result);
    }
};

TEST(Dialog, ModelessChildLivesInsideItsParentAndGoesWithIt) {
    static ChildPanel* panels[2];
    ChildPanel first, second;
    panels[0] = &first;
    panels[1] = &second;
    CheckDialog dialog([](CheckDialog& d) {
        HWND a = panels[0]->Create(d.hwnd());
        HWND b = panels[1]->Create(d.hwnd());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(GetParent(a), d.hwnd());
        EXPECT_FALSE(panels[0]->IsModal());
        EXPECT_EQ(panels[0]->Item(IDC_TEST_LABEL).Text(), L"child");
        panels[1]->Destroy();
        EXPECT_EQ(panels[1]->hwnd(), nullptr);
    });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(first.initialised, 1);
    EXPECT_EQ(second.initialised, 1);
    EXPECT_EQ(first.hwnd(), nullptr) << "destroyed with the parent";
}

// Refuses digits, as a numeric-free entry field would.
class NoDigits : public winkit::Subclass {
protected:
    LRESULT WindowProc(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id == WM_CHAR && wParam >= L'0' && wParam <= L'9') return 0;
        return DefaultProc(id, wParam, lParam);
    }
};

TEST(Subclass, SeesTheControlsMessagesFirstAndDetachesWithTheWindow) {
    static NoDigits filter;
    CheckDialog dialog([](CheckDialog& d) {
        winkit::Edit edit(d.Item(IDC_TEST_EDIT).hwnd());
        ASSERT_TRUE(filter.Attach(edit.hwnd()));
        EXPECT_FALSE(filter.Attach(edit.hwnd())) << "one window at a time";
        for (wchar_t c : std::wstring(L"a1b2")) edit.Send(WM_CHAR, c, 1);
        EXPECT_EQ(edit.Text(), L"ab");
    });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(filter.hwnd(), nullptr);
}

TEST(Controls, WrappersReadBackWhatTheySet) {
    CheckDialog dialog([](CheckDialog& d) {
        winkit::TreeView tree(d.Item(IDC_TEST_TREE).hwnd());
        // Check boxes take effect when the style is set after creation as well.
        SetWindowLongPtrW(tree.hwnd(), GWL_STYLE, tree.Style() | TVS_CHECKBOXES);
        HTREEITEM root = tree.Insert(TVI_ROOT, L"设置", 1);
        HTREEITEM leaf = tree.Insert(root, L"打印浓度", 2);
        EXPECT_EQ(tree.Root(), root);
        EXPECT_EQ(tree.Child(root), leaf);
        EXPECT_EQ(tree.Parent(leaf), root);
        EXPECT_EQ(tree.ItemText(leaf), L"打印浓度");
        EXPECT_EQ(tree.ItemData(leaf), 2);
        EXPECT_FALSE(tree.IsChecked(leaf));
        tree.SetChecked(leaf, true);
        EXPECT_TRUE(tree.IsChecked(leaf));

        winkit::ListBox list(d.Item(IDC_TEST_LIST).hwnd());
        list.Add(L"b");
        list.Add(L"a");
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.ItemText(1), L"a");
        EXPECT_EQ(list.ItemText(5), L"");

        winkit::ComboBox combo(d.Item(IDC_TEST_COMBO).hwnd());
        const int at = combo.Add(L"9600");
        combo.SetItemData(at, 9600);
        EXPECT_TRUE(combo.Select(at));
        EXPECT_EQ(combo.Selection(), at);
        EXPECT_EQ(combo.ItemText(at), L"9600");
        EXPECT_EQ(combo.ItemData(at), 9600);
        EXPECT_FALSE(combo.Select(3));

        winkit::Edit edit(d.Item(IDC_TEST_EDIT).hwnd());
        edit.SetText(L"第一行");
        edit.Append(L"\r\n第二行");
        EXPECT_EQ(edit.Text(), L"第一行\r\n第二行");

        EXPECT_TRUE(d.AppendSystemMenuItem(0x10, L"About"));
        HMENU menu = GetSystemMenu(d.hwnd(), FALSE);
        wchar_t text[32] = {};
        GetMenuStringW(menu, 0x10, text, 32, MF_BYCOMMAND);
        EXPECT_STREQ(text, L"About");
    });
    EXPECT_EQ(dialog.DoModal(), 7);
}

}  // namespace
