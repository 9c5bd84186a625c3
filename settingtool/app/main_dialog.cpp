#include "app/main_dialog.h"

#include <string>
#include <vector>

#include "app/resource.h"
#include "app/station_open.h"
#include "app/window_texts.h"
#include "core/main_window_model.h"
#include "core/catalog_texts.h"
#include "core/text.h"
#include "core/texts.h"
#include "win/app_messages.h"
#include "win/catalog_load.h"
#include "win/port_discovery.h"
#include "win/run_worker.h"
#include "winkit/controls.h"
#include "winkit/dpi.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

namespace {

// The column of item panels, in pixels of the client area at 96 DPI.
constexpr int kPanelLeft = 315;
constexpr int kPanelWidth = 320;
// Room between the column and the right edge of its frame (the frame's line is 2 pixels wide).
constexpr int kFrameMargin = 4;
constexpr const wchar_t* kBaudRates[] = {L"1200", L"2400", L"4800", L"9600", L"19200", L"38400", L"57600", L"115200"};
constexpr int kDefaultBaud = 3;  // 9600

// The About box: the template's layout with the texts of the user's language.
class CAboutDlg : public winkit::Dialog {
public:
    CAboutDlg() : winkit::Dialog(IDD_ABOUTBOX) {}

protected:
    bool HandleMessage(const winkit::Message& m, LRESULT& result) override {
        if (m.id == WM_INITDIALOG) {
            qdr::SetTexts(hwnd(), {{0, qdr::WindowText::kAboutCaption},
                                   {IDC_ABOUT_COPYRIGHT, qdr::WindowText::kCopyright},
                                   {IDOK, qdr::WindowText::kOk}});
            result = TRUE;
            return true;
        }
        return winkit::Dialog::HandleMessage(m, result);
    }
};

// The child's rectangle in the parent's client area.
RECT ClientRectOf(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

CWPNSettingToolDlg::CWPNSettingToolDlg()
    : winkit::Dialog(IDD_MAIN), catalog_(qdr::CatalogLoad()),
      icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN))) {}

CWPNSettingToolDlg::~CWPNSettingToolDlg() {
    StopRun();
    Destroy();
    panelObjects_.clear();
}

CDlgSetting* CWPNSettingToolDlg::PanelOf(std::u16string_view name) {
    const qdr::SettingItem* item = catalog_.Find(name);
    return item && item->panelCreated == 1 ? item->panel : nullptr;
}

std::wstring CWPNSettingToolDlg::Title() { return winkit::Wide(qdr::Tr(qdr::WindowText::kMainTitle)); }

void CWPNSettingToolDlg::ShowMessage(const std::wstring& text) const {
    ::MessageBoxW(hwnd(), text.c_str(), Title().c_str(), MB_OK);
}

bool CWPNSettingToolDlg::HandleMessage(const winkit::Message& m, LRESULT& result) {
    switch (m.id) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_SYSCOMMAND:
            if ((m.wParam & 0xFFF0) == IDM_ABOUTBOX) {
                CAboutDlg about;
                about.DoModal(hwnd());
                result = 0;
                return true;
            }
            break;
        case WM_PAINT:
            if (IsIconic(hwnd())) {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(hwnd(), &ps);
                SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
                RECT r;
                GetClientRect(hwnd(), &r);
                const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
                DrawIcon(dc, (r.right - r.left - cx + 1) / 2, (r.bottom - r.top - cy + 1) / 2, icon_);
                EndPaint(hwnd(), &ps);
                result = 0;
                return true;
            }
            break;
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<LRESULT>(icon_);
            return true;
        case WM_NOTIFY:
            if (m.Notify().idFrom == IDC_TREE) {
                OnTreeNotify(m.Notify());
                result = 0;
                return true;
            }
            break;
        case WM_COMMAND:
            if (m.CommandCode() == BN_CLICKED && m.CommandId() == IDC_SET) {
                OnSet();
                result = 0;
                return true;
            }
            if (m.CommandCode() == BN_CLICKED && m.CommandId() == IDC_CLEAR) {
                SetDlgItemTextW(hwnd(), IDC_STATUS, L"");
                result = 0;
                return true;
            }
            if (m.CommandCode() == BN_CLICKED && m.CommandId() == IDC_SAVE_PROFILE) {
                OnSaveProfile();
                result = 0;
                return true;
            }
            if (m.CommandCode() == BN_CLICKED && m.CommandId() == IDC_LOAD_PROFILE) {
                OnLoadProfile();
                result = 0;
                return true;
            }
            if (m.CommandCode() == BN_CLICKED && m.CommandId() == IDC_STATION) {
                OnStation();
                result = 0;
                return true;
            }
            // The window closes (close box, Enter, Esc): no run may outlive it.
            if (m.CommandId() == IDOK || m.CommandId() == IDCANCEL) StopRun();
            break;
        case qdr::WM_APP_LOG:
            if (m.lParam == 1) {
                SetDlgItemTextW(hwnd(), IDC_STATUS, L"");
            } else if (m.wParam) {
                AppendStatus(reinterpret_cast<const wchar_t*>(m.wParam));
            }
            result = 0;
            return true;
        case qdr::WM_APP_ENABLE_SET:
            EnableWindow(GetDlgItem(hwnd(), IDC_SET), m.wParam != 0);
            result = 0;
            return true;
        case kSetCheckState:
            Tree().SetChecked(reinterpret_cast<HTREEITEM>(m.wParam), m.lParam != 0);
            result = 0;
            return true;
        case WM_DPICHANGED:
            OnDpiChanged(LOWORD(m.wParam), *reinterpret_cast<const RECT*>(m.lParam));
            result = 0;
            return true;
    }
    return winkit::Dialog::HandleMessage(m, result);
}

void CWPNSettingToolDlg::OnInitDialog() {
    // The window lays itself out at another DPI (OnDpiChanged).
    winkit::KeepDialogLayoutOnDpiChange(hwnd());
    dpi_ = createdDpi_ = winkit::WindowDpi(hwnd());
    createdFont_ = reinterpret_cast<HFONT>(SendMessageW(hwnd(), WM_GETFONT, 0, 0));
    for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        templateControls_.push_back({child, RECT{}});
    ShowTexts();
    FitPanelFrame();
    for (TemplateControl& control : templateControls_) control.rect = ClientRectOf(hwnd(), control.hwnd);

    // The string resource says whether the menu has the entry; the table gives its text.
    wchar_t about[128] = {};
    if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 128) > 0)
        AppendSystemMenuItem(IDM_ABOUTBOX, winkit::Wide(qdr::Tr(qdr::WindowText::kAboutMenu)).c_str());
    SetIcons(icon_, icon_);

    winkit::TreeView tree = Tree();
    tree.Send(TVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
    SetWindowLongPtrW(tree.hwnd(), GWL_STYLE, tree.Style() | TVS_HASLINES | TVS_LINESATROOT);
    tree.Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    BuildTree();

    const std::vector<std::wstring> ports = qdr::ListPorts();
    if (!ports.empty()) {
        winkit::ComboBox port(GetDlgItem(hwnd(), IDC_PORT)), baud(GetDlgItem(hwnd(), IDC_BAUD));
        port.Add(winkit::Wide(qdr::Tr(qdr::WindowText::kUsbPort)));
        port.Select(0);
        for (const std::wstring& p : ports)
            if (p.find(L"COM") != std::wstring::npos) port.Add(p);
        for (const wchar_t* rate : kBaudRates) baud.Add(rate);
        baud.Select(kDefaultBaud);
        SetWindowTextW(hwnd(), Title().c_str());
    }
}

// The template's texts in the user's language; a longer one takes room from its neighbour.
void CWPNSettingToolDlg::ShowTexts() {
    using qdr::WindowText;
    qdr::SetTexts(hwnd(), {{0, WindowText::kMainTitle},
                           {IDC_PARAMS_GROUP, WindowText::kSettingsGroup},
                           {IDC_PORT_LABEL, WindowText::kPortLabel},
                           {IDC_BAUD_LABEL, WindowText::kBaudLabel},
                           {IDC_SET, WindowText::kSetButton},
                           {IDC_CLEAR, WindowText::kClearButton},
                           {IDC_SAVE_PROFILE, WindowText::kSaveProfileButton},
                           {IDC_LOAD_PROFILE, WindowText::kLoadProfileButton},
                           {IDC_STATION, WindowText::kStationButton},
                           {IDC_STATUS_GROUP, WindowText::kStatusGroup},
                           {IDC_COPYRIGHT, WindowText::kCopyright}});
    FillVersion();
    qdr::FitLabelToText(hwnd(), IDC_PORT_LABEL, IDC_PORT);
    qdr::FitLabelToText(hwnd(), IDC_BAUD_LABEL, IDC_BAUD);
    qdr::FitLabelToText(hwnd(), IDC_VERSION, 0);
    qdr::FitButtonPair(hwnd(), IDC_SAVE_PROFILE, IDC_LOAD_PROFILE, IDC_PARAMS_GROUP);
}

void CWPNSettingToolDlg::FillVersion() {
    const std::wstring path = winkit::ModulePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info)
        return;
    const int a = HIWORD(info->dwProductVersionMS), b = LOWORD(info->dwProductVersionMS);
    const int c = HIWORD(info->dwProductVersionLS), d = LOWORD(info->dwProductVersionLS);
    versionTexts_[3] =
        std::to_wstring(a) + L"." + std::to_wstring(b) + L"." + std::to_wstring(c) + L"." + std::to_wstring(d);
    versionTexts_[4] = L"Ver " + std::to_wstring(a) + L"." + std::to_wstring(b);
    versionTexts_[5] = winkit::Wide(qdr::Format(qdr::WindowText::kVersionLabel, {winkit::U16(versionTexts_[3])}));
    SetDlgItemTextW(hwnd(), IDC_VERSION, versionTexts_[5].c_str());
}

void CWPNSettingToolDlg::BuildTree() {
    winkit::TreeView tree = Tree();
    // Context nodes have image 0, item nodes image 1 (the tree has no image list).
    // A node shows the name in the user's language and is known by the catalogue's name.
    auto insert = [&](HTREEITEM parent, const std::u16string& name, const std::u16string& shown, int image) {
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        const std::wstring wide = winkit::Wide(shown);
        insert.item.pszText = const_cast<wchar_t*>(wide.c_str());
        insert.item.iImage = insert.item.iSelectedImage = image;
        HTREEITEM node = reinterpret_cast<HTREEITEM>(tree.Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (node) nodeNames_[node] = name;
        return node;
    };
    nodeNames_.clear();
    std::map<std::u16string, HTREEITEM> contexts;
    for (const auto& [name, item] : catalog_) {
        auto it = contexts.find(item.contextName);
        if (it == contexts.end())
            it = contexts
                     .emplace(item.contextName,
                              insert(TVI_ROOT, item.contextName, qdr::ContextDisplayName(item.contextName), 0))
                     .first;
        if (!item.Hidden()) insert(it->second, name, qdr::ItemDisplayName(name), 1);
        tree.Expand(it->second);
    }
}

HTREEITEM CWPNSettingToolDlg::NodeOf(std::u16string_view name) const {
    for (const auto& [node, nodeName] : nodeNames_)
        if (nodeName == name) return node;
    return nullptr;
}

std::u16string CWPNSettingToolDlg::NameOf(HTREEITEM node) const {
    const auto found = nodeNames_.find(node);
    return found == nodeNames_.end() ? std::u16string() : found->second;
}

void CWPNSettingToolDlg::OnTreeNotify(const NMHDR& header) {
    winkit::TreeView tree = Tree();
    if (header.code == NM_CLICK) {
        TVHITTESTINFO hit{};
        const DWORD pos = GetMessagePos();
        hit.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        ScreenToClient(tree.hwnd(), &hit.pt);
        tree.Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem && (hit.flags & TVHT_ONITEMSTATEICON)) {
            const bool wasChecked = tree.IsChecked(hit.hItem);
            // The tree flips the box itself after this notification; a refusal puts it back.
            if (!ToggleNode(hit.hItem, !wasChecked))
                PostMessageW(hwnd(), kSetCheckState, reinterpret_cast<WPARAM>(hit.hItem), wasChecked);
        }
    } else if (header.code == TVN_SELCHANGEDW || header.code == TVN_SELCHANGEDA) {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        HTREEITEM node = change.itemNew.hItem;
        if (!node) return;
        const bool checked = !tree.IsChecked(node);
        if (ToggleNode(node, checked)) tree.SetChecked(node, checked);
    }
}

bool CWPNSettingToolDlg::ToggleNode(HTREEITEM node, bool checked) {
    if (checked && !panels_.CanOpen()) {
        ShowMessage(winkit::Wide(qdr::Tr(qdr::WindowText::kColumnFull)));
        return false;
    }
    const std::u16string name = NameOf(node);
    if (checked) {
        ShowPanel(name);
    } else {
        HidePanel(name);
    }
    return true;
}

void CWPNSettingToolDlg::ShowPanel(const std::u16string& name) {
    qdr::SettingItem* item = catalog_.Find(name);
    if (!item) return;  // a context node
    const int top = panels_.Empty() ? qdr::ItemPanelStack::kFirstTop : panels_.Entries().back().bottom;
    if (item->panelCreated != 1) {
        auto panel = std::make_unique<CDlgSetting>();
        item->panel = panel.get();
        item->panelCreated = 1;
        panel->SetItem(name, *item);
        panel->SetDpi(dpi_);
        panel->Create(hwnd());
        panelObjects_[name] = std::move(panel);
    }
    CDlgSetting* panel = item->panel;
    PlacePanel(*panel, top, top + panel->ContentHeight());
    ShowWindow(panel->hwnd(), SW_SHOW);
    panels_.Open(name, panel->ContentHeight());
}

void CWPNSettingToolDlg::HidePanel(const std::u16string& name) {
    qdr::SettingItem* item = catalog_.Find(name);
    if (!item || !panels_.Contains(name)) return;
    if (item->panelCreated == 1) ShowWindow(item->panel->hwnd(), SW_HIDE);
    for (const auto& move : panels_.Close(name)) {
        if (CDlgSetting* panel = PanelOf(move.name)) PlacePanel(*panel, move.top, move.top + panel->ContentHeight());
    }
}

// Each edge is scaled on its own, so a panel ends exactly where the next one starts.
void CWPNSettingToolDlg::PlacePanel(CDlgSetting& panel, int top, int bottom) const {
    const RECT r = winkit::ScaleRect(RECT{kPanelLeft, top, kPanelLeft + kPanelWidth, bottom}, dpi_);
    MoveWindow(panel.hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The frame comes from dialog units, which follow the dialog font's measures, and those do not
// grow exactly as the DPI does; the column is pixels scaled by the DPI. At 96 DPI the template
// holds the column with room to spare.
void CWPNSettingToolDlg::FitPanelFrame() {
    HWND frame = GetDlgItem(hwnd(), IDC_PANEL_FRAME);
    if (!frame) return;
    const RECT frameRect = ClientRectOf(hwnd(), frame);
    const int shortfall = winkit::ScalePx(kPanelLeft + kPanelWidth + kFrameMargin, dpi_) - frameRect.right;
    if (shortfall <= 0) return;
    for (const TemplateControl& control : templateControls_) {
        RECT r = ClientRectOf(hwnd(), control.hwnd);
        if (control.hwnd == frame) {
            r.right += shortfall;
        } else if (r.left >= frameRect.right) {
            OffsetRect(&r, shortfall, 0);
        } else {
            continue;
        }
        MoveWindow(control.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    RECT window;
    GetWindowRect(hwnd(), &window);
    SetWindowPos(hwnd(), nullptr, 0, 0, window.right - window.left + shortfall, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWPNSettingToolDlg::OnDpiChanged(UINT dpi, const RECT& suggested) {
    if (dpi == 0 || dpi == dpi_) return;
    SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The template's controls: from where they were at the DPI the window was made at, with the
    // dialog font made for this DPI.
    winkit::UniqueGdiObject font(dpi == createdDpi_ ? nullptr : winkit::ScaledFont(createdFont_, createdDpi_, dpi));
    const HFONT controlFont = font ? static_cast<HFONT>(font.get()) : createdFont_;
    for (const TemplateControl& control : templateControls_) {
        const RECT& r = control.rect;
        const auto scale = [&](LONG v) { return MulDiv(v, static_cast<int>(dpi), static_cast<int>(createdDpi_)); };
        MoveWindow(control.hwnd, scale(r.left), scale(r.top), scale(r.right) - scale(r.left),
                   scale(r.bottom) - scale(r.top), FALSE);
        SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
    }
    scaledFont_ = std::move(font);
    dpi_ = dpi;
    // Every panel made so far, open or not, so that one opened later is laid out already.
    for (auto& [name, panel] : panelObjects_) panel->LayOut(dpi);
    for (const auto& entry : panels_.Entries()) {
        if (CDlgSetting* panel = PanelOf(entry.name)) PlacePanel(*panel, entry.top, entry.bottom);
    }
    FitPanelFrame();
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

std::wstring CWPNSettingToolDlg::StatusText() const { return winkit::Window(GetDlgItem(hwnd(), IDC_STATUS)).Text(); }

void CWPNSettingToolDlg::AppendStatus(const wchar_t* text) {
    winkit::Edit status(GetDlgItem(hwnd(), IDC_STATUS));
    status.SetText(status.Text() + text + L"\r\n");
    status.SetSelection(GetWindowTextLengthW(status.hwnd()), -1);
    status.Send(EM_SCROLLCARET);
}

void CWPNSettingToolDlg::StopRun() {
    if (RunUnderWay() && runChannel_) qdr::StopWorker(worker_.get(), *runChannel_);
}

bool CWPNSettingToolDlg::CollectPanel(const std::u16string& name, CDlgSetting*& panel) {
    qdr::SettingItem& item = catalog_.FindOrAdd(name);
    panel = item.panelCreated == 1 ? item.panel : nullptr;
    const qdr::CollectResult r = panel ? panel->CollectValue() : qdr::CollectResult::Missing;
    if (r == qdr::CollectResult::Missing) ShowMessage(winkit::Wide(qdr::MissingMessage(name)));
    if (r == qdr::CollectResult::Invalid) ShowMessage(winkit::Wide(qdr::InvalidMessage(name)));
    return r == qdr::CollectResult::Ok;
}

void CWPNSettingToolDlg::OnSet() {
    SendMessageW(hwnd(), qdr::WM_APP_LOG, 0, 1);
    HWND set = GetDlgItem(hwnd(), IDC_SET);
    EnableWindow(set, FALSE);
    if (panels_.Empty()) {
        const std::u16string line = qdr::Tr(qdr::WindowText::kNoItemChosen);
        SendMessageW(hwnd(), qdr::WM_APP_LOG, reinterpret_cast<WPARAM>(line.c_str()), 0);
        EnableWindow(set, TRUE);
        return;
    }
    auto job = std::make_unique<qdr::SetJob>();
    for (const auto& entry : panels_.Entries()) {
        CDlgSetting* panel = nullptr;
        if (!CollectPanel(entry.name, panel)) {
            EnableWindow(set, TRUE);
            return;
        }
        job->items.Put(entry.name, panel->Item());
    }
    const std::u16string start = qdr::Tr(qdr::CodeText::kRunStarted);
    SendMessageW(hwnd(), qdr::WM_APP_LOG, reinterpret_cast<WPARAM>(start.c_str()), 0);

    const std::wstring portText = winkit::Window(GetDlgItem(hwnd(), IDC_PORT)).Text();
    const std::wstring baudText = winkit::Window(GetDlgItem(hwnd(), IDC_BAUD)).Text();
    bool badPort = false;
    job->portNumber = qdr::PortNumberFromText(winkit::U16(portText), badPort);
    if (badPort) {
        const std::u16string line = qdr::Tr(qdr::CodeText::kBadPortNumber);
        SendMessageW(hwnd(), qdr::WM_APP_LOG, reinterpret_cast<WPARAM>(line.c_str()), 0);
    }
    job->baudRate = qdr::WToI(winkit::U16(baudText));
    job->window = hwnd();
    runChannel_ = job->channel;
    // The worker owns the job from here; Set stays disabled until it says the run ended.
    worker_.reset(CreateThread(nullptr, 0, qdr::RunWorker, job.get(), 0, nullptr));
    if (worker_) {
        job.release();
    } else {
        EnableWindow(set, TRUE);
    }
}

void CWPNSettingToolDlg::OnStation() {
    // A run of Set holds the port; the station waits for it to end.
    if (RunUnderWay()) return;
    std::string profile;
    if (!PanelsProfile(u"", profile)) return;
    qdr::StationOptions options;
    bool badPort = false;
    const int32_t chosen =
        qdr::PortNumberFromText(winkit::U16(winkit::Window(GetDlgItem(hwnd(), IDC_PORT)).Text()), badPort);
    if (chosen > 0) {
        winkit::ComboBox ports(GetDlgItem(hwnd(), IDC_PORT));
        for (int i = 0; i < ports.Count() && options.comPorts.size() < qdr::StationView::kMaxTiles; ++i) {
            bool bad = false;
            const int32_t n = qdr::PortNumberFromText(winkit::U16(ports.ItemText(i)), bad);
            if (n > 0 && !bad) options.comPorts.push_back(n);
        }
    }
    const int32_t baud = qdr::WToI(winkit::U16(winkit::Window(GetDlgItem(hwnd(), IDC_BAUD)).Text()));
    if (baud > 0) options.baudRate = baud;
    qdr::OpenStationFromPanels(hwnd(), profile, std::move(options));
}
