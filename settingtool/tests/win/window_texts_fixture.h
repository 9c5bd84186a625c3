// What the settings tool's windows show, read back for the language tests: every text of a
// window and its children (captions, list entries, tree nodes), and which of them hold a
// Chinese character.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/text.h"
#include "core/texts.h"
#include "winkit/controls.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

namespace qdr::test {

inline std::string Narrow(const std::wstring& text) { return qdr::Utf16ToUtf8(winkit::U16(text)); }

inline bool ChineseUser() { return common::IsChineseLanguage(GetUserDefaultLangID()); }

// A text as the windows show it in the language under test (qdr::CurrentLanguage).
inline std::wstring InTestLanguage(const wchar_t* chinese, const wchar_t* english) {
    if (qdr::CurrentLanguage() == qdr::Language::kChinese) return chinese;
    return winkit::Wide(qdr::ShownEnglish(winkit::U16(english)));
}

// CJK ideographs, their punctuation and the full-width forms (：，（）) that Chinese texts use.
inline bool IsChineseCharacter(wchar_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

inline bool HasChinese(const std::wstring& text) {
    for (wchar_t c : text)
        if (IsChineseCharacter(c)) return true;
    return false;
}

struct ShownText {
    std::string where;  // the window's class and id
    std::wstring text;
};

inline std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The window's own text, every entry of a list, every node of a tree, and the same of each
// visible child, recursively. Empty texts are left out.
inline void CollectTexts(HWND window, std::vector<ShownText>& out) {
    const std::wstring cls = ClassName(window);
    const std::string where = Narrow(cls) + " " + std::to_string(GetDlgCtrlID(window));
    auto add = [&](const std::wstring& text) {
        if (!text.empty()) out.push_back({where, text});
    };
    add(winkit::Window(window).Text());
    if (_wcsicmp(cls.c_str(), L"ComboBox") == 0) {
        winkit::ComboBox list(window);
        for (int i = 0; i < list.Count(); ++i) add(list.ItemText(i));
    } else if (_wcsicmp(cls.c_str(), WC_TREEVIEWW) == 0) {
        winkit::TreeView tree(window);
        std::vector<HTREEITEM> pending;
        for (HTREEITEM n = tree.Root(); n; n = tree.Sibling(n)) pending.push_back(n);
        while (!pending.empty()) {
            HTREEITEM n = pending.back();
            pending.pop_back();
            add(tree.ItemText(n));
            for (HTREEITEM c = tree.Child(n); c; c = tree.Sibling(c)) pending.push_back(c);
        }
    }
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) CollectTexts(c, out);
}

// Every text static among the window's children: its text, in the control's font, fits the
// control. A label one line high must hold the text on one line (GetTextExtentPoint32 against
// its width); a taller one (the long tips) holds it wrapped as the static wraps it. A button's,
// check box's or group box's text fits on one line beside the frame or box the system draws.
inline void ExpectTextsFit(HWND parent) {
    const UINT dpi = winkit::WindowDpi(parent);
    const auto px = [&](int at96) { return winkit::ScalePx(at96, dpi); };
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::wstring cls = ClassName(c);
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        const bool label = _wcsicmp(cls.c_str(), L"Static") == 0 &&
                           ((style & SS_TYPEMASK) == SS_LEFT || (style & SS_TYPEMASK) == SS_RIGHT ||
                            (style & SS_TYPEMASK) == SS_CENTER);
        const LONG kind = style & BS_TYPEMASK;
        const bool button = _wcsicmp(cls.c_str(), L"Button") == 0;
        if ((!label && !button) || !IsWindowVisible(c)) continue;
        const std::wstring text = winkit::Window(c).Text();
        if (text.empty()) continue;
        RECT client{};
        GetClientRect(c, &client);
        HDC dc = GetDC(c);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        if (button) {
            // The room the system's drawing leaves: a push button's frame (2 pixels a side), a
            // check box's box, a group box's line on either side of its caption.
            int room = client.right - px(4);
            if (kind == BS_GROUPBOX) room = client.right - px(16);
            if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE)
                room = client.right - px(17);
            EXPECT_LE(extent.cx, room) << Narrow(text) << " does not fit its button";
        } else if (client.bottom < 2 * metrics.tmHeight) {
            EXPECT_LE(extent.cx, client.right) << Narrow(text) << " does not fit its label";
            EXPECT_LE(extent.cy, client.bottom) << Narrow(text) << " is taller than its label";
        } else {
            RECT needed{0, 0, client.right, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
            EXPECT_LE(needed.bottom, client.bottom) << Narrow(text) << " does not fit its label";
        }
        SelectObject(dc, old);
        ReleaseDC(c, dc);
    }
}

// Names that are no text of ours: the program's file name, the system's port names.
inline bool IsSystemName(const std::wstring& text) {
    if (text == L"QDRSettingTool") return true;
    return text.size() >= 5 && text.compare(0, 3, L"COM") == 0 && text.back() == L':' &&
           text.find_first_not_of(L"0123456789", 3) == text.size() - 1;
}

// The text outside its pseudo-translation marks, nested marks included.
inline std::wstring Unmarked(const std::wstring& text) {
    std::wstring out;
    int depth = 0;
    for (wchar_t c : text) {
        if (c == L'[') {
            ++depth;
        } else if (c == L']' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

// In the pseudo-translation every text shown is marked: English letters outside the marks
// come from no table.
inline void ExpectPseudoMarked(const std::string& where, const std::wstring& text) {
    EXPECT_FALSE(HasChinese(text)) << where << ": " << Narrow(text);
    if (IsSystemName(text)) return;
    const std::wstring rest = Unmarked(text);
    const bool letters = std::any_of(rest.begin(), rest.end(),
                                     [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); });
    EXPECT_FALSE(letters) << where << " shows unmarked text: " << Narrow(text);
}

}  // namespace qdr::test
