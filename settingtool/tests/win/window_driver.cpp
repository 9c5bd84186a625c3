// Test-only: drives a running QDRSettingTool.exe from another process, as a user's clicks
// would, for pictures of the shipped program. The actions run in order:
//   qdr_window_driver ACTION...
//     tick NAME            select the tree node NAME (selecting a node toggles its box)
//     choose P L INDEX     the P-th open panel (from the top, 0 first): its L-th list shows INDEX
//     type P TEXT          the P-th open panel's entry field gets TEXT
//     port TEXT            the port list shows TEXT
//     press ID             clicks the main window's button ID
//     load-profile PATH    clicks 载入配置…, enters PATH in the file dialog and confirms it
//     browse P PATH        clicks the P-th open panel's 浏览, enters PATH in the file dialog and
//                          confirms it
//     picture WIDTH M      in the conversion dialog: the width WIDTH and method M (0 first),
//                          then waits until the result of WIDTH dots shows
//     picture-rect FILE    writes the conversion dialog's left, top, width and height to FILE
//     picture-cancel       closes the conversion dialog with 取消
//     wait-enabled ID S    waits up to S seconds until the button ID is enabled
//     rect FILE            writes the main window's left, top, width and height to FILE
//     close                asks the main window to close
//   qdr_window_driver station ACTION...     the same for the station window:
//     type TEXT            types TEXT and Enter, as a keyboard or a barcode scanner does
//     wait-running T,T S   waits up to S seconds until the tiles T (1 first) run a unit
//     wait-sending T,T S   the same, and each shows the item it sends
//     wait-ended T,T S     waits up to S seconds until the tiles T have ended a unit
//     wait-absent T,T S    waits up to S seconds until the tiles T show that their printer has gone
//     probe S FILE         until every tile with a unit has ended it (at most S seconds), asks
//                          the window every 20 ms with SendMessageTimeout and writes to FILE
//                          the number of probes, the slowest answer, the 99th percentile and
//                          how many took longer than 50 ms (times in milliseconds)
//     rect FILE            writes the station window's rectangle to FILE
//     dump                 prints every tile's texts, a line a tile
//     close                asks the station window to close
//     close-confirm        the same, and answers its question with Yes
// The tree view's messages are not copied across processes by the system (the list's and the
// edit's are), so tree texts are read through a buffer allocated in the other process.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "core/text.h"
#include "station_remote.h"
#include "win/ui_language.h"
#include "winkit/wide.h"
#include "winkit/handles.h"

namespace {

constexpr int kTreeId = 1001;
constexpr int kPortId = 1010;
constexpr int kPictureResultId = 1039;
constexpr DWORD kPollMs = 50;

// A block of memory in the target process, for messages that carry pointers.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size)
        : process_(process), size_(size),
          address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    explicit operator bool() const { return address_ != nullptr; }
    void* address() const { return address_; }
    bool Write(const void* data, size_t size, size_t offset = 0) const {
        SIZE_T done = 0;
        return offset + size <= size_ &&
               WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
    }
    bool Read(void* data, size_t size, size_t offset = 0) const {
        SIZE_T done = 0;
        return offset + size <= size_ &&
               ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
    }

private:
    HANDLE process_;
    size_t size_;
    void* address_;
};

struct Target {
    HWND main = nullptr;
    winkit::UniqueHandle process;
};

bool Fail(const wchar_t* what, const std::wstring& detail = L"") {
    std::fwprintf(stderr, L"qdr_window_driver: %ls %ls\n", what, detail.c_str());
    return false;
}

template <typename Done>
bool WaitFor(DWORD timeoutMs, Done done) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > deadline) return false;
        Sleep(kPollMs);
    }
    return true;
}

std::wstring TreeItemText(const Target& target, HWND tree, HTREEITEM item) {
    constexpr int kChars = 256;
    RemoteBuffer remote(target.process.get(), sizeof(TVITEMW) + kChars * sizeof(wchar_t));
    if (!remote) return L"";
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote.address()) + sizeof(TVITEMW));
    query.cchTextMax = kChars;
    if (!remote.Write(&query, sizeof query)) return L"";
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.address()))) return L"";
    wchar_t text[kChars + 1] = {};
    if (!remote.Read(text, kChars * sizeof(wchar_t), sizeof(TVITEMW))) return L"";
    return text;
}

HTREEITEM FindTreeItem(const Target& target, HWND tree, HTREEITEM item, const std::wstring& name) {
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        if (TreeItemText(target, tree, item) == name) return item;
        const auto child = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        if (HTREEITEM found = FindTreeItem(target, tree, child, name)) return found;
    }
    return nullptr;
}

BOOL CALLBACK CollectPanel(HWND child, LPARAM list) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (IsWindowVisible(child) && std::wcscmp(cls, L"#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// The open panels, top first: direct children of the main window that are dialogs.
std::vector<HWND> OpenPanels(HWND main) {
    std::vector<HWND> panels;
    EnumChildWindows(main, CollectPanel, reinterpret_cast<LPARAM>(&panels));
    panels.erase(std::remove_if(panels.begin(), panels.end(), [&](HWND p) { return GetParent(p) != main; }),
                 panels.end());
    std::sort(panels.begin(), panels.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top < rb.top;
    });
    return panels;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* wanted) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        if (_wcsicmp(cls, wanted) == 0) found.push_back(child);
    }
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return found;
}

HWND PanelControl(HWND main, const std::wstring& panelIndex, const wchar_t* cls, int index) {
    const std::vector<HWND> panels = OpenPanels(main);
    const size_t p = static_cast<size_t>(_wtoi(panelIndex.c_str()));
    if (p >= panels.size()) return nullptr;
    const std::vector<HWND> controls = ChildrenOfClass(panels[p], cls);
    return index >= 0 && static_cast<size_t>(index) < controls.size() ? controls[static_cast<size_t>(index)] : nullptr;
}

struct OwnedDialog {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnedDialog*>(param);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (IsWindowVisible(window) && std::wcscmp(cls, L"#32770") == 0 && GetWindow(window, GW_OWNER) == search->owner) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A dialog box that the main window opened (a file dialog, a message box), or null.
HWND DialogOwnedBy(HWND main) {
    OwnedDialog search{main, nullptr};
    EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Clicks OK in a file dialog after entering `path` in its name field; false when it stays.
bool ConfirmFileDialog(HWND dialog, std::wstring path) {
    constexpr int kFileNameBox = 1148, kFileNameEdit = 1152;
    HWND field = GetDlgItem(dialog, kFileNameBox);
    if (!field) field = GetDlgItem(dialog, kFileNameEdit);
    if (!field) return false;
    // The file dialog takes Windows paths only.
    std::replace(path.begin(), path.end(), L'/', L'\\');
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return WaitFor(30000, [&] { return !IsWindow(dialog); });
}

// The picture conversion dialog, once the main window has opened it; null when none.
HWND ConversionDialog(HWND main) {
    HWND dialog = DialogOwnedBy(main);
    // Known by its result view, whatever language its caption is in.
    return dialog && GetDlgItem(dialog, kPictureResultId) ? dialog : nullptr;
}

void Choose(HWND combo, int index) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

// Writes the window's left, top, width and height to `path`.
bool WriteRect(HWND window, const std::wstring& path) {
    RECT r{};
    GetWindowRect(window, &r);
    FILE* out = _wfopen(path.c_str(), L"w");
    if (!out) return Fail(L"cannot write", path);
    std::fprintf(out, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fclose(out);
    return true;
}

bool Run(Target& target, const std::vector<std::wstring>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& action = args[i];
        auto arg = [&](size_t n) -> const std::wstring& {
            static const std::wstring none;
            return i + n < args.size() ? args[i + n] : none;
        };
        if (action == L"tick") {
            HWND tree = GetDlgItem(target.main, kTreeId);
            const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            HTREEITEM item = FindTreeItem(target, tree, root, arg(1));
            if (!item) return Fail(L"no tree node", arg(1));
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            i += 1;
        } else if (action == L"choose") {
            HWND combo = PanelControl(target.main, arg(1), L"ComboBox", _wtoi(arg(2).c_str()));
            if (!combo) return Fail(L"no list in panel", arg(1));
            Choose(combo, _wtoi(arg(3).c_str()));
            i += 3;
        } else if (action == L"type") {
            HWND edit = PanelControl(target.main, arg(1), L"Edit", 0);
            if (!edit) return Fail(L"no entry field in panel", arg(1));
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg(2).c_str()));
            i += 2;
        } else if (action == L"port") {
            HWND combo = GetDlgItem(target.main, kPortId);
            const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
            bool found = false;
            std::wstring seen;
            for (LRESULT n = 0; n < count && !found; ++n) {
                // A list box message of the system's own controls: the system copies the text
                // across processes, so a local buffer serves.
                const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(n), 0);
                if (length <= 0) continue;
                std::wstring text(static_cast<size_t>(length) + 1, L'\0');
                if (SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(text.data())) !=
                    length)
                    continue;
                text.resize(static_cast<size_t>(length));
                seen += L" '" + text + L"'";
                if (text == arg(1)) {
                    Choose(combo, static_cast<int>(n));
                    found = true;
                }
            }
            if (!found) return Fail(L"no port", arg(1) + L"; the list has" + seen);
            i += 1;
        } else if (action == L"press") {
            HWND button = GetDlgItem(target.main, _wtoi(arg(1).c_str()));
            if (!button) return Fail(L"no button", arg(1));
            SendMessageW(button, BM_CLICK, 0, 0);
            i += 1;
        } else if (action == L"load-profile") {
            constexpr int kLoadProfileId = 1014, kFileNameBox = 1148, kFileNameEdit = 1152;
            // The file dialog is modal: the click is posted so that the driver goes on.
            PostMessageW(GetDlgItem(target.main, kLoadProfileId), BM_CLICK, 0, 0);
            HWND dialog = nullptr;
            if (!WaitFor(30000, [&] { return (dialog = DialogOwnedBy(target.main)) != nullptr; }))
                return Fail(L"no file dialog");
            HWND field = GetDlgItem(dialog, kFileNameBox);
            if (!field) field = GetDlgItem(dialog, kFileNameEdit);
            if (!field) return Fail(L"no file name field in the file dialog");
            // The file dialog takes Windows paths only.
            std::wstring path = arg(1);
            std::replace(path.begin(), path.end(), L'/', L'\\');
            SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            if (!WaitFor(30000, [&] { return !IsWindow(dialog); })) return Fail(L"the file dialog stayed open");
            // A refused profile shows a message box instead of loading.
            if (HWND box = DialogOwnedBy(target.main)) {
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return Fail(L"the profile was refused:", arg(1));
            }
            // Loaded once the caption names the profile; then everything is painted anew.
            const std::wstring name(common::NameAfterLastSlash(path));
            if (!WaitFor(30000, [&] {
                    wchar_t caption[256] = {};
                    GetWindowTextW(target.main, caption, 256);
                    return std::wcsncmp(caption, name.c_str(), name.size()) == 0;
                }))
                return Fail(L"the caption does not name the profile", name);
            RedrawWindow(target.main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SendMessageW(target.main, WM_NULL, 0, 0);
            i += 1;
        } else if (action == L"browse") {
            HWND button = PanelControl(target.main, arg(1), L"Button", 0);
            if (!button) return Fail(L"no browse button in panel", arg(1));
            PostMessageW(button, BM_CLICK, 0, 0);  // the file dialog is modal
            HWND dialog = nullptr;
            if (!WaitFor(30000, [&] { return (dialog = DialogOwnedBy(target.main)) != nullptr; }))
                return Fail(L"no file dialog");
            if (!ConfirmFileDialog(dialog, arg(2))) return Fail(L"the file dialog did not take", arg(2));
            i += 2;
        } else if (action == L"picture") {
            constexpr int kWidthId = 1032, kMethodId = 1033, kSizeId = 1040;
            HWND dialog = nullptr;
            if (!WaitFor(60000, [&] { return (dialog = ConversionDialog(target.main)) != nullptr; }))
                return Fail(L"no conversion dialog");
            HWND width = GetDlgItem(dialog, kWidthId);
            SendMessageW(width, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg(1).c_str()));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kWidthId, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(width));
            Choose(GetDlgItem(dialog, kMethodId), _wtoi(arg(2).c_str()));
            // The size line reads, in the user's language, "Size: 384 × 256 dots, ...".
            const std::wstring shown = arg(1) + L" ×";
            if (!WaitFor(60000, [&] {
                    wchar_t size[128] = {};
                    GetWindowTextW(GetDlgItem(dialog, kSizeId), size, 128);
                    const wchar_t* at = std::wcsstr(size, shown.c_str());
                    return at && (at == size || !std::iswdigit(at[-1]));
                }))
                return Fail(L"no result of", arg(1));
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SendMessageW(dialog, WM_NULL, 0, 0);
            i += 2;
        } else if (action == L"picture-rect" || action == L"picture-cancel") {
            HWND dialog = ConversionDialog(target.main);
            if (!dialog) return Fail(L"no conversion dialog");
            if (action == L"picture-cancel") {
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                if (!WaitFor(30000, [&] { return !IsWindow(dialog); }))
                    return Fail(L"the conversion dialog stayed open");
                continue;
            }
            RECT r{};
            GetWindowRect(dialog, &r);
            FILE* out = _wfopen(arg(1).c_str(), L"w");
            if (!out) return Fail(L"cannot write", arg(1));
            std::fprintf(out, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            std::fclose(out);
            i += 1;
        } else if (action == L"wait-enabled") {
            HWND button = GetDlgItem(target.main, _wtoi(arg(1).c_str()));
            // Set is disabled while the run is under way; give the press a moment to land.
            if (!WaitFor(static_cast<DWORD>(_wtoi(arg(2).c_str())) * 1000, [&] { return IsWindowEnabled(button); }))
                return Fail(L"still disabled:", arg(1));
            i += 2;
        } else if (action == L"rect") {
            if (!WriteRect(target.main, arg(1))) return false;
            i += 1;
        } else if (action == L"close") {
            PostMessageW(target.main, WM_CLOSE, 0, 0);
        } else {
            return Fail(L"unknown action", action);
        }
    }
    return true;
}

// "1,3" as tile indexes from 0.
std::vector<int> TileList(const std::wstring& text) {
    std::vector<int> tiles;
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(L',', start), text.size());
        const int n = _wtoi(text.substr(start, comma - start).c_str());
        if (n > 0) tiles.push_back(n - 1);
        start = comma + 1;
    }
    return tiles;
}

bool TileRuns(HWND station, int tile, const std::wstring& runningWord) {
    return qdr::test::TileText(station, tile, TilePart::kState) == runningWord;
}

bool RunStation(HWND station, const std::vector<std::wstring>& args) {
    // The word a running tile shows in the program's language, which is this process's.
    qdr::win::UseUserLanguage();
    const std::wstring running = winkit::Wide(qdr::StateWord(qdr::TileState::kRunning));
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& action = args[i];
        auto arg = [&](size_t n) -> const std::wstring& {
            static const std::wstring none;
            return i + n < args.size() ? args[i + n] : none;
        };
        auto ended = [&](int tile) {
            return !TileRuns(station, tile, running) && !qdr::test::TileText(station, tile, TilePart::kUnit).empty();
        };
        if (action == L"type") {
            qdr::test::TypeLine(station, arg(1));
            i += 1;
        } else if (action == L"wait-running" || action == L"wait-sending" || action == L"wait-ended" ||
                   action == L"wait-absent") {
            const std::vector<int> tiles = TileList(arg(1));
            const std::wstring absent = winkit::Wide(qdr::StateWord(qdr::TileState::kAbsent));
            auto reached = [&](int t) {
                if (action == L"wait-running") return TileRuns(station, t, running);
                if (action == L"wait-sending")
                    return TileRuns(station, t, running) && !qdr::test::TileText(station, t, TilePart::kItem).empty();
                if (action == L"wait-absent") return qdr::test::TileText(station, t, TilePart::kState) == absent;
                return ended(t);
            };
            if (!WaitFor(static_cast<DWORD>(_wtoi(arg(2).c_str())) * 1000,
                         [&] { return std::all_of(tiles.begin(), tiles.end(), reached); }))
                return Fail(L"the tiles did not come to it:", action + L" " + arg(1));
            // Painted anew, so that a picture shows the last texts.
            RedrawWindow(station, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SendMessageW(station, WM_NULL, 0, 0);
            i += 2;
        } else if (action == L"probe") {
            const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(arg(1).c_str())) * 1000;
            LARGE_INTEGER frequency{};
            QueryPerformanceFrequency(&frequency);
            std::vector<double> answers;
            const int tiles = qdr::test::TileCount(station);
            auto allEnded = [&] {
                for (int t = 0; t < tiles; ++t)
                    if (TileRuns(station, t, running)) return false;
                return true;
            };
            // The round has begun once a tile runs.
            WaitFor(30000, [&] { return !allEnded(); });
            while (GetTickCount64() < deadline) {
                LARGE_INTEGER before{}, after{};
                QueryPerformanceCounter(&before);
                DWORD_PTR ignored = 0;
                const bool answered = SendMessageTimeoutW(station, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored) != 0;
                QueryPerformanceCounter(&after);
                answers.push_back(answered ? 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                                                 static_cast<double>(frequency.QuadPart)
                                           : 5000.0);
                if (answers.size() % 25 == 0 && allEnded()) break;
                Sleep(20);
            }
            if (answers.empty()) return Fail(L"no probe answered");
            std::vector<double> sorted = answers;
            std::sort(sorted.begin(), sorted.end());
            const size_t over =
                static_cast<size_t>(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 50.0; }));
            FILE* out = _wfopen(arg(2).c_str(), L"w");
            if (!out) return Fail(L"cannot write", arg(2));
            std::fprintf(out, "%zu %.2f %.2f %zu\n", sorted.size(), sorted.back(),
                         sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)], over);
            std::fclose(out);
            if (!allEnded()) return Fail(L"the round did not end within", arg(1));
            i += 2;
        } else if (action == L"rect") {
            if (!WriteRect(station, arg(1))) return false;
            i += 1;
        } else if (action == L"dump") {
            for (int t = 0; t < qdr::test::TileCount(station); ++t) {
                std::wstring line;
                for (int part = 0; part < static_cast<int>(TilePart::kCount); ++part)
                    line += qdr::test::TileText(station, t, static_cast<TilePart>(part)) + L" | ";
                std::printf("%s\n", qdr::Utf16ToUtf8(winkit::U16(line)).c_str());
            }
        } else if (action == L"close" || action == L"close-confirm") {
            DWORD pid = 0;
            GetWindowThreadProcessId(station, &pid);
            PostMessageW(station, WM_CLOSE, 0, 0);
            if (action == L"close-confirm") {
                HWND box = nullptr;
                if (!WaitFor(10000, [&] { return (box = DialogOwnedBy(station)) != nullptr; }))
                    return Fail(L"the station window asked nothing");
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
            }
        } else {
            return Fail(L"unknown station action", action);
        }
    }
    return true;
}

}  // namespace

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    // A dialog box with the tree and the port list; its caption is in the user's language and
    // may begin with a profile's name.
    if (std::wcscmp(cls, L"#32770") == 0 && GetDlgItem(window, kTreeId) && GetDlgItem(window, kPortId)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The main window.
HWND MainWindow() {
    HWND found = nullptr;
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"station") == 0) {
        HWND station = nullptr;
        // The program's first start in a prefix that has just booted can take a while.
        if (!WaitFor(180000, [&] { return (station = qdr::test::StationWindow()) != nullptr; }))
            return Fail(L"the station window did not appear"), 1;
        return RunStation(station, std::vector<std::wstring>(argv + 2, argv + argc)) ? 0 : 1;
    }
    Target target;
    if (!WaitFor(60000, [&] { return (target.main = MainWindow()) != nullptr; }))
        return Fail(L"the main window did not appear"), 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(target.main, &pid);
    target.process.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    if (!target.process) return Fail(L"cannot open the program's process"), 1;
    return Run(target, std::vector<std::wstring>(argv + 1, argv + argc)) ? 0 : 1;
}
