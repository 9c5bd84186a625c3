// The main window's profile buttons: saving the checked items with their panels' entries,
// and loading a profile into the tree and the panels.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <map>

#include "app/main_dialog.h"
#include "app/resource.h"
#include "app/window_texts.h"
#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/main_window_model.h"
#include "core/path_text.h"
#include "core/panel_model.h"
#include "core/texts.h"
#include "win/app_messages.h"
#include "win/file_io.h"
#include "winkit/wide.h"

namespace {

constexpr wchar_t kProfileExtension[] = L"qdrprofile";

// The path the user chose, or "" when the dialog was cancelled.
std::wstring AskProfilePath(HWND owner, bool save) {
    wchar_t path[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    const std::wstring filter = qdr::FileFilter({{qdr::WindowText::kProfileFilter, L"*.qdrprofile;*.txt"}});
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = kProfileExtension;
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    return chosen ? std::wstring(path) : std::wstring();
}

}  // namespace

void CWPNSettingToolDlg::OnSaveProfile() {
    const std::wstring path = AskProfilePath(hwnd(), true);
    if (!path.empty()) SaveProfile(path);
}

void CWPNSettingToolDlg::OnLoadProfile() {
    const std::wstring path = AskProfilePath(hwnd(), false);
    if (!path.empty()) LoadProfile(path);
}

void CWPNSettingToolDlg::ShowProfileName(const std::wstring& path) {
    const std::wstring name(common::NameAfterLastSlash(path));
    SetWindowTextW(hwnd(), (name + L" - " + Title()).c_str());
}

bool CWPNSettingToolDlg::PanelsProfile(const std::u16string& folder, std::string& written) {
    if (panels_.Empty()) {
        const std::u16string line = qdr::Tr(qdr::WindowText::kNoItemChosen);
        SendMessageW(hwnd(), qdr::WM_APP_LOG, reinterpret_cast<WPARAM>(line.c_str()), 0);
        return false;
    }
    // Set's checks first, in panel order, so that a profile that saves would also run.
    std::vector<std::u16string> names;
    for (const auto& entry : panels_.Entries()) {
        CDlgSetting* panel = nullptr;
        if (!CollectPanel(entry.name, panel)) return false;
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());

    std::vector<qdr::ProfileLine> lines;
    for (const std::u16string& name : names) {
        CDlgSetting* panel = PanelOf(name);
        const std::u16string bitmap = panel->BitmapLoaded()
                                          ? qdr::RelativeProfilePath(folder, winkit::U16(panel->BitmapPath()))
                                          : std::u16string();
        qdr::ProfileLine line;
        line.item = name;
        std::u16string error, text;
        if (!qdr::ValueFromEntry(name, panel->Item(), panel->Entry(), bitmap, line.hasValue, text, error)) {
            ShowMessage(winkit::Wide(error));
            return false;
        }
        // Braces are written so that every reader takes them as typed, never as a placeholder.
        line.value = qdr::EscapeBraces(text);
        lines.push_back(std::move(line));
    }
    // What is written must load again: it is read back and checked as a load reads and checks it.
    written = qdr::WriteProfile(lines);
    std::vector<qdr::ProfileLine> reread;
    std::vector<qdr::PanelState> states;
    std::vector<std::u16string> openOrder;
    qdr::ProfileError refused;
    if (!qdr::ParseProfile(written, reread, refused) || !CheckProfile(reread, folder, states, openOrder, refused)) {
        ShowMessage(winkit::Wide(refused.reason));
        return false;
    }
    return true;
}

bool CWPNSettingToolDlg::SaveProfile(const std::wstring& path) {
    std::string written;
    if (!PanelsProfile(qdr::ProfileFolder(winkit::U16(path)), written)) return false;
    if (!qdr::WriteFileReplacing(winkit::U16(path), written)) {
        ShowMessage(winkit::Wide(qdr::Format(qdr::WindowText::kProfileCannotWrite, {winkit::U16(path)})));
        return false;
    }
    ShowProfileName(path);
    return true;
}

bool CWPNSettingToolDlg::CheckProfile(std::vector<qdr::ProfileLine>& lines, const std::u16string& folder,
                                      std::vector<qdr::PanelState>& states, std::vector<std::u16string>& openOrder,
                                      qdr::ProfileError& error) {
    std::vector<std::u16string> items;  // each item once, as the profile first names it
    std::vector<int32_t> heights;
    std::vector<int> firstLines;
    for (qdr::ProfileLine& line : lines) {
        error.line = line.line;
        // An item may be named in English, as qdrset takes it; from here on it goes by its
        // catalogue name.
        std::u16string name;
        const qdr::SettingItem* item = qdr::FindItemByAnyName(catalog_, line.item, name);
        if (item) line.item = name;
        if (!item || item->Hidden()) {
            error.reason = qdr::Format(qdr::WindowText::kProfileNoSuchItem, {line.item});
            return false;
        }
        // The window sends values as they are: a batch placeholder has no number here.
        if (!qdr::RefusePlaceholder(line.item, line.value, error.reason)) return false;
        qdr::PanelState state;
        qdr::SettingItem collected = *item;
        if (!qdr::CheckProfileEntry(line.item, collected, line.hasValue, qdr::LiteralValue(line.value), folder,
                                    qdr::WholeFileReader(), state, error.reason))
            return false;
        if (std::find(items.begin(), items.end(), line.item) == items.end()) {
            items.push_back(line.item);
            heights.push_back(CDlgSetting::ShownLayout(line.item, *item).contentHeight);
            firstLines.push_back(line.line);
        }
        states.push_back(std::move(state));
    }
    int refused = -1;
    for (size_t i : qdr::PanelOpeningOrder(heights, refused)) openOrder.push_back(items[i]);
    if (refused >= 0) {
        error.line = firstLines[static_cast<size_t>(refused)];
        error.reason = qdr::Tr(qdr::WindowText::kColumnFull);
        return false;
    }
    error = qdr::ProfileError{};
    return true;
}

void CWPNSettingToolDlg::ApplyProfile(const std::vector<qdr::ProfileLine>& lines,
                                      const std::vector<qdr::PanelState>& states,
                                      const std::vector<std::u16string>& openOrder) {
    winkit::TreeView tree = Tree();
    std::map<std::u16string, HTREEITEM> nodes;
    auto clear = [&](HTREEITEM node) {
        if (!tree.IsChecked(node)) return;
        ToggleNode(node, false);
        tree.SetChecked(node, false);
    };
    for (HTREEITEM root = tree.Root(); root; root = tree.Sibling(root)) {
        clear(root);
        for (HTREEITEM node = tree.Child(root); node; node = tree.Sibling(node)) {
            nodes[NameOf(node)] = node;
            clear(node);
        }
    }
    for (const std::u16string& name : openOrder) {
        const auto found = nodes.find(name);
        if (found == nodes.end() || !ToggleNode(found->second, true)) continue;
        tree.SetChecked(found->second, true);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        if (CDlgSetting* panel = PanelOf(lines[i].item)) panel->Fill(states[i]);
}

bool CWPNSettingToolDlg::LoadProfile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    std::vector<qdr::ProfileLine> lines;
    std::vector<qdr::PanelState> states;
    std::vector<std::u16string> openOrder;
    qdr::ProfileError error;
    std::u16string reason;
    if (!qdr::ReadWholeFile(winkit::U16(path), bytes, reason)) {
        error.reason = qdr::Format(qdr::CodeText::kFileCannotRead, {reason});
    } else if (qdr::ParseProfile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), lines,
                                 error)) {
        CheckProfile(lines, qdr::ProfileFolder(winkit::U16(path)), states, openOrder, error);
    }
    if (!error.reason.empty()) {
        std::u16string text = qdr::Format(qdr::WindowText::kProfileCannotLoad, {winkit::U16(path)}) + u"\r\n";
        if (error.line > 0) text += qdr::Format(qdr::WindowText::kProfileLine, {common::Decimal(error.line)});
        ShowMessage(winkit::Wide(text + error.reason));
        return false;
    }
    ApplyProfile(lines, states, openOrder);
    ShowProfileName(path);
    return true;
}
