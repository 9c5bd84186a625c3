// Control wrappers in the manner of WTL: each holds only a borrowed window handle (it never
// destroys the window) and turns each call into one typed message. Copy them freely.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace winkit {

// Any window: text, state, messages. The base of the control wrappers.
class Window {
public:
    Window(HWND hwnd = nullptr) noexcept : hwnd_(hwnd) {}

    HWND hwnd() const noexcept { return hwnd_; }
    explicit operator bool() const noexcept { return hwnd_ != nullptr; }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(hwnd_, message, wParam, lParam);
    }
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return PostMessageW(hwnd_, message, wParam, lParam) != FALSE;
    }

    std::wstring Text() const {
        const int length = GetWindowTextLengthW(hwnd_);
        if (length <= 0) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), length + 1)));
        return text;
    }
    bool SetText(const std::wstring& text) const { return SetWindowTextW(hwnd_, text.c_str()) != FALSE; }

    int Id() const { return GetDlgCtrlID(hwnd_); }
    Window Item(int id) const { return Window(GetDlgItem(hwnd_, id)); }
    void Enable(bool enable) const { EnableWindow(hwnd_, enable ? TRUE : FALSE); }
    bool IsEnabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void Show(bool show) const { ShowWindow(hwnd_, show ? SW_SHOW : SW_HIDE); }
    bool IsVisible() const { return IsWindowVisible(hwnd_) != FALSE; }
    LONG_PTR Style() const { return GetWindowLongPtrW(hwnd_, GWL_STYLE); }
    RECT ClientRect() const {
        RECT rect{};
        GetClientRect(hwnd_, &rect);
        return rect;
    }

protected:
    HWND hwnd_;
};

// Push buttons, check boxes and radio buttons.
class Button : public Window {
public:
    using Window::Window;
    // Presses the button as a click would: the parent receives BN_CLICKED.
    void Click() const { Send(BM_CLICK); }
    int Check() const { return static_cast<int>(Send(BM_GETCHECK)); }
    void SetCheck(int state) const { Send(BM_SETCHECK, static_cast<WPARAM>(state)); }
};

class Edit : public Window {
public:
    using Window::Window;
    void SetLimit(int characters) const { Send(EM_SETLIMITTEXT, static_cast<WPARAM>(characters)); }
    void SetReadOnly(bool readOnly) const { Send(EM_SETREADONLY, readOnly ? TRUE : FALSE); }
    void SetSelection(int start, int end) const { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void ReplaceSelection(const std::wstring& text) const {
        Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Adds text at the end and scrolls to it.
    void Append(const std::wstring& text) const {
        SetSelection(GetWindowTextLengthW(hwnd_), -1);
        ReplaceSelection(text);
    }
};

// Static text, icons and pictures.
class Static : public Window {
public:
    using Window::Window;
    // Returns the previous bitmap, which the caller then owns.
    HBITMAP SetBitmap(HBITMAP bitmap) const {
        return reinterpret_cast<HBITMAP>(Send(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP Bitmap() const { return reinterpret_cast<HBITMAP>(Send(STM_GETIMAGE, IMAGE_BITMAP)); }
    HICON SetIcon(HICON icon) const {
        return reinterpret_cast<HICON>(Send(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
};

class ListBox : public Window {
public:
    using Window::Window;
    int Add(const std::wstring& text) const {
        return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    int Count() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    std::wstring ItemText(int index) const {
        const LRESULT length = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
        if (length == LB_ERR) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT got = Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
        return text;
    }
    void Reset() const { Send(LB_RESETCONTENT); }
};

// Drop-down lists. Selecting through the wrapper sends no CBN_SELCHANGE, as with the message.
class ComboBox : public Window {
public:
    using Window::Window;
    int Add(const std::wstring& text) const {
        return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    int Selection() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    bool Select(int index) const { return Send(CB_SETCURSEL, static_cast<WPARAM>(index)) != CB_ERR || index < 0; }
    std::wstring ItemText(int index) const {
        const LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
        if (length == CB_ERR) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT got = Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
        return text;
    }
    LPARAM ItemData(int index) const { return static_cast<LPARAM>(Send(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    void SetItemData(int index, LPARAM data) const { Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data); }
    void Reset() const { Send(CB_RESETCONTENT); }
};

// Tree views, including the check-box style (state image 1 = clear, 2 = checked).
class TreeView : public Window {
public:
    using Window::Window;
    HTREEITEM Insert(HTREEITEM parent, const std::wstring& text, LPARAM data = 0, HTREEITEM after = TVI_LAST) const {
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(text.c_str());
        insert.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    HTREEITEM Root() const { return Next(nullptr, TVGN_ROOT); }
    HTREEITEM Child(HTREEITEM item) const { return Next(item, TVGN_CHILD); }
    HTREEITEM Sibling(HTREEITEM item) const { return Next(item, TVGN_NEXT); }
    HTREEITEM Parent(HTREEITEM item) const { return Next(item, TVGN_PARENT); }
    HTREEITEM Selection() const { return Next(nullptr, TVGN_CARET); }
    bool Select(HTREEITEM item) const { return Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0; }
    bool Expand(HTREEITEM item) const { return Send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)) != 0; }

    std::wstring ItemText(HTREEITEM item) const {
        wchar_t buffer[260] = {};
        TVITEMW query{};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = buffer;
        query.cchTextMax = static_cast<int>(sizeof buffer / sizeof buffer[0]);
        if (!Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return {};
        return query.pszText ? query.pszText : L"";
    }
    LPARAM ItemData(HTREEITEM item) const {
        TVITEMW query{};
        query.mask = TVIF_PARAM;
        query.hItem = item;
        return Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)) ? query.lParam : 0;
    }
    bool IsChecked(HTREEITEM item) const {
        const auto state =
            static_cast<UINT>(Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
        return (state >> 12) == 2;
    }
    void SetChecked(HTREEITEM item, bool checked) const {
        TVITEMW change{};
        change.mask = TVIF_STATE;
        change.hItem = item;
        change.stateMask = TVIS_STATEIMAGEMASK;
        change.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
        Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
    }

private:
    HTREEITEM Next(HTREEITEM item, UINT how) const {
        return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
};

}  // namespace winkit
