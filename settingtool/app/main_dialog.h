// CWPNSettingToolDlg: the settings tool's main window: the catalogue as a tree with check
// boxes, the item panels of the checked items stacked on the right, the port and baud-rate
// lists, Set, and the status pane.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/item_panel.h"
#include "core/catalog.h"
#include "core/profile.h"
#include "core/main_window_model.h"
#include "win/port_channel.h"
#include "winkit/dialog.h"
#include "winkit/handles.h"

class CWPNSettingToolDlg : public winkit::Dialog {
public:
    // Loads the catalogue (before any window exists) and the icon.
    CWPNSettingToolDlg();
    ~CWPNSettingToolDlg() override;

    // Shows or hides the panel of the node's item as the node's box says; false (and the
    // box stays clear) when the column is full.
    bool ToggleNode(HTREEITEM node, bool checked);
    // The Set button.
    void OnSet();
    // The profile buttons: a file dialog, then SaveProfile or LoadProfile.
    void OnSaveProfile();
    void OnLoadProfile();
    // Writes every checked item with its panel's entries, in key order, braces doubled so that
    // every reader takes them as typed. The entries are collected as Set collects them, and
    // what is written is read back and checked as a load checks it; on a refusal its message
    // is shown and nothing written.
    bool SaveProfile(const std::wstring& path);
    // The Station button: the panels' entries as a profile (bitmaps by their full paths), run
    // on every USB printer, or on the port list's COM ports when a COM port is chosen.
    void OnStation();
    // Clears every check, then checks each item of the profile and fills its panel. A line
    // that names no item, holds a batch placeholder, or holds a value the panel refuses stops
    // the load before anything changes, with a message naming the file, the line and the
    // reason. The checks of a line are qdrset's (CheckProfileEntry).
    bool LoadProfile(const std::wstring& path);

    qdr::SettingCatalog& Catalog() { return catalog_; }
    const qdr::ItemPanelStack& Panels() const { return panels_; }
    CDlgSetting* PanelOf(std::u16string_view name);
    winkit::TreeView Tree() const { return winkit::TreeView(GetDlgItem(hwnd(), 1001)); }
    // The tree node of a catalogue item or context, by its catalogue name (nodes show the name
    // in the user's language), or null.
    HTREEITEM NodeOf(std::u16string_view name) const;
    // The catalogue name of a node ("" for none).
    std::u16string NameOf(HTREEITEM node) const;
    std::wstring StatusText() const;
    // The thread of the last run started (owned by the window until the next run).
    HANDLE WorkerThread() const { return worker_.get(); }
    bool RunUnderWay() const { return worker_ && WaitForSingleObject(worker_.get(), 0) == WAIT_TIMEOUT; }
    // Cancels a run under way and waits, for a bound, until its worker has ended.
    void StopRun();
    // The DPI the window is laid out at.
    UINT Dpi() const { return dpi_; }
    // WM_DPICHANGED: the window takes the suggested rectangle (screen coordinates) and lays
    // its controls and the open panels out again at `dpi`, with what was entered kept.
    void OnDpiChanged(UINT dpi, const RECT& suggested);

    // The caption, also the title of the window's message boxes, in the user's language.
    static std::wstring Title();
    static constexpr UINT kSetCheckState = WM_APP + 20;  // wParam: node, lParam: checked

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override;

private:
    void OnInitDialog();
    void BuildTree();
    void ShowTexts();
    void FillVersion();
    void OnTreeNotify(const NMHDR& header);
    void ShowPanel(const std::u16string& name);
    void HidePanel(const std::u16string& name);
    // Moves the panel to its place in the column: top and bottom are the stack's (96 DPI).
    void PlacePanel(CDlgSetting& panel, int top, int bottom) const;
    // Widens the panel frame (moving what is right of it, and the window) where the column of
    // panels at the window's DPI would not fit in it.
    void FitPanelFrame();
    void AppendStatus(const wchar_t* text);
    void ShowMessage(const std::wstring& text) const;
    // Collects the open panel of the item; false after Set's message for a refusal.
    bool CollectPanel(const std::u16string& name, CDlgSetting*& panel);
    // The profile's panels as they would be filled (one state per line) and the order in
    // which they open, each line's item set to its catalogue name; false with the line's error.
    bool CheckProfile(std::vector<qdr::ProfileLine>& lines, const std::u16string& folder,
                      std::vector<qdr::PanelState>& states, std::vector<std::u16string>& openOrder,
                      qdr::ProfileError& error);
    void ApplyProfile(const std::vector<qdr::ProfileLine>& lines, const std::vector<qdr::PanelState>& states,
                      const std::vector<std::u16string>& openOrder);
    // The profile that SaveProfile writes for a profile in `folder`; false after the message
    // of a refusal.
    bool PanelsProfile(const std::u16string& folder, std::string& written);
    // The caption with the profile's file name.
    void ShowProfileName(const std::wstring& path);

    qdr::SettingCatalog catalog_;
    std::map<std::u16string, std::unique_ptr<CDlgSetting>> panelObjects_;
    // Each node's catalogue name: what the node shows is the name in the user's language.
    std::map<HTREEITEM, std::u16string> nodeNames_;
    qdr::ItemPanelStack panels_;
    std::wstring versionTexts_[6];
    HICON icon_ = nullptr;
    // The layout's DPI, and the template's controls where they were at the DPI the window was
    // made at (after FitPanelFrame), so that each change of DPI scales from the same numbers.
    struct TemplateControl {
        HWND hwnd;
        RECT rect;
    };
    UINT dpi_ = 96;
    UINT createdDpi_ = 96;
    std::vector<TemplateControl> templateControls_;
    HFONT createdFont_ = nullptr;
    winkit::UniqueGdiObject scaledFont_;
    winkit::UniqueHandle worker_;
    std::shared_ptr<qdr::PortChannel> runChannel_;  // the channel of the last run started
};
