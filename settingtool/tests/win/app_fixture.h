// The settings tool's main window made in-process for a test, with the helpers that tick its
// tree and find its panels, as the window tests and the DPI tests use them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "core/text.h"
#include "core/texts.h"
#include "win/ui_language.h"
#include "testkit/modal_driver.h"
#include "winkit/controls.h"
#include "winkit/wide.h"

namespace qdr::test {

inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (!done()) {
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) return false;
        Pump();
        Sleep(10);
    }
    return true;
}

// The language of the windows under test: the user's, as the program takes it, or the one
// QDR_TEST_LANGUAGE names ("pseudo" for the pseudo-translation).
inline void UseTestLanguage() {
    const char* name = std::getenv("QDR_TEST_LANGUAGE");
    qdr::Language language;
    if (name && qdr::ParseLanguageName(name, language)) {
        qdr::SetLanguage(language);
    } else {
        qdr::win::UseUserLanguage();
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestLanguage();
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
    // The node of a catalogue name, or else the node that shows `text`.
    HTREEITEM Node(const std::wstring& text) {
        if (HTREEITEM node = dialog->NodeOf(winkit::U16(text))) return node;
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
        EXPECT_NE(node, nullptr) << qdr::Utf16ToUtf8(winkit::U16(name));
        const bool ok = dialog->ToggleNode(node, checked);
        if (ok) Tree().SetChecked(node, checked);
        return ok;
    }
    CDlgSetting* Panel(const std::wstring& name) { return dialog->PanelOf(winkit::U16(name)); }
    // A window's rectangle in the main window's client area.
    RECT InClient(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, dialog->hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // The panel's top in the main window's client area.
    int PanelTop(const std::wstring& name) { return InClient(Panel(name)->hwnd()).top; }
    void Type(HWND edit, const std::wstring& keys) {
        for (wchar_t k : keys) SendMessageW(edit, WM_CHAR, k, 0);
    }

    std::unique_ptr<CWPNSettingToolDlg> dialog;
};

}  // namespace qdr::test
