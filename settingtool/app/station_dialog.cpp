#include "app/station_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "app/resource.h"
#include "core/decimal.h"
#include "core/texts.h"
#include "station/station.h"
#include "winkit/controls.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

namespace {

using qdr::TileState;

// Pixels at 96 DPI, scaled by the window's DPI.
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kHeaderHeight = 166;
// A USB station has no entry row: its printers start their units when connected.
constexpr int kUsbHeaderHeight = 140;
// A station on a line's database has a row for the line under the log's.
constexpr int kLineRowHeight = 20;
constexpr int kMinClientWidth = 720;
constexpr int kTileMinWidth = 248;
constexpr int kTileHeight = 204;
constexpr int kTextPx = 14;
constexpr int kCountersPx = 22;
// The state word: as large as the tile's width lets every state word be, at most this.
constexpr int kStatePx = 32;
// Seconds between refreshes of the units an hour while nothing else changes.
constexpr UINT kRateTimerMs = 10000;
constexpr UINT_PTR kRateTimer = 1;
// How long the end of the session waits for the running units' rows: Windows ends a program
// that has not answered within 5 seconds.
constexpr ULONGLONG kEndSessionMs = 4000;

// The colours of the states, in the order of TileState: background and text.
struct StateColours {
    COLORREF back;
    COLORREF text;
};
constexpr StateColours kStateColours[] = {
    {RGB(200, 200, 200), RGB(0, 0, 0)},       // idle: grey
    {RGB(30, 100, 200), RGB(255, 255, 255)},  // running: blue
    {RGB(30, 140, 60), RGB(255, 255, 255)},   // done: green
    {RGB(200, 40, 40), RGB(255, 255, 255)},   // failed: red
    {RGB(240, 140, 20), RGB(0, 0, 0)},        // interrupted: orange
    {RGB(80, 80, 80), RGB(255, 255, 255)},    // absent: dark grey
};
constexpr TileState kAllStates[] = {TileState::kIdle,   TileState::kRunning,     TileState::kDone,
                                    TileState::kFailed, TileState::kInterrupted, TileState::kAbsent};

int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(window);
    if (!dc) return 0;
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return extent.cx;
}

// A copy of the dialog's font (its face stands in for Chinese and English alike) `px` pixels
// high at `dpi`.
HFONT FontOf(HFONT dialogFont, int px, UINT dpi, bool bold) {
    LOGFONTW face{};
    if (!dialogFont || GetObjectW(dialogFont, sizeof face, &face) != sizeof face) {
        face = LOGFONTW{};
        wcscpy_s(face.lfFaceName, L"MS Shell Dlg");
    }
    face.lfHeight = -winkit::ScalePx(px, dpi);
    face.lfWidth = 0;
    face.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFontIndirectW(&face);
}

HFONT AsFont(const winkit::UniqueGdiObject& font) { return static_cast<HFONT>(font.get()); }

// The work area of the monitor the window is on.
RECT WorkArea(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return screen;
    }
    return monitor.rcWork;
}

qdr::StationEvent Notice(std::u16string text) {
    qdr::StationEvent event;
    event.kind = qdr::StationEvent::Kind::kNotice;
    event.reason = std::move(text);
    return event;
}

}  // namespace

CStationDlg::CStationDlg(StationSetup setup, std::unique_ptr<qdr::StationLink> link)
    : winkit::Dialog(IDD_STATION), setup_(std::move(setup)), link_(std::move(link)),
      icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN))) {
    for (size_t i = 0; i < std::size(kStateColours); ++i) brushes_[i].reset(CreateSolidBrush(kStateColours[i].back));
}

CStationDlg::~CStationDlg() {
    // The station must not post to a window that has gone, nor outlive it with units running.
    if (!view_.Ended()) link_->CutShort();
    link_->Events().SetWindow(nullptr);
    link_.reset();
    Destroy();
}

HBRUSH CStationDlg::StateBrush(TileState state) const {
    return static_cast<HBRUSH>(brushes_[static_cast<int>(state)].get());
}

COLORREF CStationDlg::StateTextColour(TileState state) const { return kStateColours[static_cast<int>(state)].text; }

bool CStationDlg::HandleMessage(const winkit::Message& m, LRESULT& result) {
    switch (m.id) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = FALSE;  // the focus is in the entry
            return true;
        case WM_COMMAND:
            if (m.CommandId() == IDOK) {
                Submit(winkit::U16(winkit::Window(GetDlgItem(hwnd(), kEntryId)).Text()));
                SetDlgItemTextW(hwnd(), kEntryId, L"");
                FocusEntry();
                return true;
            }
            if (m.CommandId() == IDCANCEL) {
                OnClose();
                return true;
            }
            if (m.CommandCode() == BN_CLICKED && m.CommandId() == kStartAllId) {
                if (!closing_) link_->StartAllIdle();
                FocusEntry();
                return true;
            }
            if (m.CommandCode() == BN_CLICKED && m.CommandId() >= kFirstTileId) {
                const int tile = (m.CommandId() - kFirstTileId) / kTileIdStride;
                const int part = (m.CommandId() - kFirstTileId) % kTileIdStride;
                if (part == static_cast<int>(TilePart::kStart) && tile < static_cast<int>(view_.Tiles().size()) &&
                    !closing_)
                    StartTile(tile);
                FocusEntry();
                return true;
            }
            break;
        case WM_CTLCOLORSTATIC: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(m.lParam));
            if (id >= kFirstTileId && (id - kFirstTileId) % kTileIdStride == static_cast<int>(TilePart::kState)) {
                const size_t tile = static_cast<size_t>((id - kFirstTileId) / kTileIdStride);
                const TileState state = tile < view_.Tiles().size() ? view_.Tiles()[tile].state : TileState::kIdle;
                HDC dc = reinterpret_cast<HDC>(m.wParam);
                SetTextColor(dc, StateTextColour(state));
                SetBkColor(dc, kStateColours[static_cast<int>(state)].back);
                result = reinterpret_cast<LRESULT>(StateBrush(state));
                return true;
            }
            break;
        }
        case WM_TIMER:
            if (m.wParam == kRateTimer) ShowHeader();
            return true;
        case qdr::kStationEventsMessage:
            OnStationEvents();
            result = 0;
            return true;
        case WM_DPICHANGED:
            OnDpiChanged(LOWORD(m.wParam), *reinterpret_cast<const RECT*>(m.lParam));
            result = 0;
            return true;
        case WM_ENDSESSION:
            if (m.wParam) OnEndSession();
            result = 0;
            return true;
        case WM_DESTROY:
            KillTimer(hwnd(), kRateTimer);
            break;
    }
    return winkit::Dialog::HandleMessage(m, result);
}

void CStationDlg::OnInitDialog() {
    winkit::KeepDialogLayoutOnDpiChange(hwnd());
    dpi_ = winkit::WindowDpi(hwnd());
    SetIcons(icon_, icon_);
    SetWindowTextW(hwnd(), winkit::W(qdr::Format(qdr::WindowText::kStationCaption, {setup_.profileName})));
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    auto make = [&](const wchar_t* cls, DWORD style, int id, const std::u16string& text) {
        return CreateWindowExW(0, cls, winkit::W(text), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    using qdr::WindowText;
    make(L"Static", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, kProfileId,
         qdr::ProfileIdentity(setup_.profileName, setup_.profileSha256));
    make(L"Static", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, kLogId,
         qdr::Format(WindowText::kStationLog, {setup_.logPath}));
    if (!setup_.line.empty()) {
        make(L"Static", SS_LEFT | SS_NOPREFIX, kLineId,
             qdr::Format(WindowText::kStationLine, {setup_.line, setup_.stationName}));
        make(L"Static", SS_LEFT | SS_NOPREFIX, kLineNewsId, {});
    }
    make(L"Static", SS_LEFT | SS_NOPREFIX, kCountersId, {});
    if (!setup_.usb) {
        make(L"Static", SS_LEFT | SS_CENTERIMAGE, kEntryLabelId, qdr::Tr(WindowText::kStationEntryLabel));
        HWND entry =
            CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                            0, 0, hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryId)), instance, nullptr);
        winkit::Edit(entry).SetLimit(64);
        make(L"Button", BS_PUSHBUTTON | WS_TABSTOP, kStartAllId, qdr::Tr(WindowText::kStartAllIdle));
    }
    make(L"Static", SS_LEFT | SS_NOPREFIX, kHintId,
         qdr::Tr(setup_.usb ? WindowText::kStationUsbHint : WindowText::kStationHint));
    make(L"Static", SS_LEFT | SS_NOPREFIX, kNoticeId, {});
    MakeFonts();

    link_->Events().SetWindow(hwnd());
    // The COM ports' tiles are among the first events; they are laid out before the window shows.
    OnStationEvents();
    LayOut();
    // In the middle of the work area, its caption inside it.
    RECT window{};
    GetWindowRect(hwnd(), &window);
    const RECT work = WorkArea(hwnd());
    const int left = std::max(work.left, work.left + (work.right - work.left - (window.right - window.left)) / 2);
    const int top = std::max(work.top, work.top + (work.bottom - work.top - (window.bottom - window.top)) / 2);
    SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowHeader();
    SetTimer(hwnd(), kRateTimer, kRateTimerMs, nullptr);
    FocusEntry();
}

void CStationDlg::MakeFonts() {
    const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(hwnd(), WM_GETFONT, 0, 0));
    textFont_.reset(FontOf(dialogFont, kTextPx, dpi_, false));
    titleFont_.reset(FontOf(dialogFont, kTextPx, dpi_, true));
    countersFont_.reset(FontOf(dialogFont, kCountersPx, dpi_, true));
    for (HWND c = GetWindow(hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        HFONT font = AsFont(textFont_);
        if (id == kCountersId) font = AsFont(countersFont_);
        if (id >= kFirstTileId && (id - kFirstTileId) % kTileIdStride == static_cast<int>(TilePart::kFrame))
            font = AsFont(titleFont_);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

void CStationDlg::AddTileControls(int tile) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    TileControls controls;
    auto make = [&](TilePart part, const wchar_t* cls, DWORD style) {
        HWND c = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(TileControlId(tile, part))), instance,
                                 nullptr);
        const HFONT font = part == TilePart::kFrame ? AsFont(titleFont_) : AsFont(textFont_);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        controls.part[static_cast<int>(part)] = c;
    };
    make(TilePart::kFrame, L"Button", BS_GROUPBOX);
    make(TilePart::kState, L"Static", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX);
    make(TilePart::kUnit, L"Static", SS_LEFT | SS_NOPREFIX);
    make(TilePart::kItem, L"Static", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
    make(TilePart::kProgress, PROGRESS_CLASSW, PBS_SMOOTH);
    make(TilePart::kReason, L"Static", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL);
    make(TilePart::kCounters, L"Static", SS_LEFT | SS_NOPREFIX);
    make(TilePart::kStart, L"Button", BS_PUSHBUTTON | WS_TABSTOP | (setup_.usb ? 0 : WS_VISIBLE));
    if (setup_.usb) ShowWindow(controls.part[static_cast<int>(TilePart::kStart)], SW_HIDE);
    SetWindowTextW(controls.part[static_cast<int>(TilePart::kStart)], winkit::W(qdr::Tr(qdr::WindowText::kTileStart)));
    tiles_.push_back(controls);
}

int CStationDlg::LineRowHeight() const { return setup_.line.empty() ? 0 : kLineRowHeight; }

int CStationDlg::HeaderHeight() const { return (setup_.usb ? kUsbHeaderHeight : kHeaderHeight) + LineRowHeight(); }

void CStationDlg::Place(HWND control, int left, int top, int width, int height) const {
    const RECT r = winkit::ScaleRect(RECT{left, top, left + width, top + height}, dpi_);
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

RECT CStationDlg::TileRect(int tile) const {
    RECT client{};
    GetClientRect(hwnd(), &client);
    const int width = MulDiv(client.right, winkit::kDefaultDpi, static_cast<int>(dpi_));
    const int tileWidth = (width - (columns_ + 1) * kGap) / columns_;
    const int column = tile % columns_, row = tile / columns_;
    const int left = kGap + column * (tileWidth + kGap);
    const int top = HeaderHeight() + row * (kTileHeight + kGap);
    return RECT{left, top, left + tileWidth, top + kTileHeight};
}

void CStationDlg::LayOut() {
    const int count = static_cast<int>(tiles_.size());
    // Wider than square where the screen is too low for the grid.
    const RECT work = WorkArea(hwnd());
    const int workHeight = MulDiv(work.bottom - work.top, winkit::kDefaultDpi, static_cast<int>(dpi_));
    const int workWidth = MulDiv(work.right - work.left, winkit::kDefaultDpi, static_cast<int>(dpi_));
    auto gridHeight = [&](int columns) {
        const int rows = count == 0 ? 1 : (count + columns - 1) / columns;
        return HeaderHeight() + rows * (kTileHeight + kGap);
    };
    auto gridWidth = [&](int columns) { return columns * kTileMinWidth + (columns + 1) * kGap; };
    // The caption and the frame: about 40 pixels at 96 DPI.
    constexpr int kFrame = 40;
    columns_ = qdr::GridColumns(count);
    // More columns only where they save a row.
    for (int more = 1; gridHeight(columns_) + kFrame > workHeight; ++more) {
        const int wider = qdr::GridColumns(count, more);
        if (wider == columns_ || gridWidth(wider) > workWidth) break;
        if (gridHeight(wider) < gridHeight(columns_)) columns_ = wider;
    }
    const int clientWidth = std::max(kMinClientWidth, gridWidth(columns_));
    const int clientHeight = gridHeight(columns_);

    // The window around a client area of that size.
    RECT frame{0, 0, winkit::ScalePx(clientWidth, dpi_), winkit::ScalePx(clientHeight, dpi_)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd(), GWL_EXSTYLE)));
    SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The header.
    const int inner = clientWidth - 2 * kMargin;
    const auto px96 = [&](int px) { return MulDiv(px, winkit::kDefaultDpi, static_cast<int>(dpi_)); };
    Place(GetDlgItem(hwnd(), kProfileId), kMargin, 10, inner, 18);
    Place(GetDlgItem(hwnd(), kLogId), kMargin, 30, inner, 18);
    if (!setup_.line.empty()) {
        // The line and the station on the left, what the database is doing in the rest of the row.
        HWND line = GetDlgItem(hwnd(), kLineId);
        const int lineWidth =
            std::min(inner, px96(TextWidth(line, AsFont(textFont_), winkit::Window(line).Text())) * 11 / 10 + 4);
        Place(line, kMargin, 50, lineWidth, 18);
        Place(GetDlgItem(hwnd(), kLineNewsId), kMargin + lineWidth + 16, 50, std::max(0, inner - lineWidth - 16), 18);
    }
    // The rows below move down for the line's.
    const int y = LineRowHeight();
    Place(GetDlgItem(hwnd(), kCountersId), kMargin, 54 + y, inner, 30);
    if (!setup_.usb) {
        HWND label = GetDlgItem(hwnd(), kEntryLabelId), button = GetDlgItem(hwnd(), kStartAllId);
        const int labelWidth = px96(TextWidth(label, AsFont(textFont_), winkit::Window(label).Text())) * 11 / 10 + 4;
        const int buttonWidth =
            std::max(140, px96(TextWidth(button, AsFont(textFont_), winkit::Window(button).Text())) * 11 / 10 + 24);
        Place(label, kMargin, 92 + y, labelWidth, 24);
        Place(GetDlgItem(hwnd(), kEntryId), kMargin + labelWidth + 4, 92 + y, 96, 24);
        Place(button, clientWidth - kMargin - buttonWidth, 90 + y, buttonWidth, 28);
    }
    Place(GetDlgItem(hwnd(), kHintId), kMargin, (setup_.usb ? 92 : 124) + y, inner, 18);
    Place(GetDlgItem(hwnd(), kNoticeId), kMargin, (setup_.usb ? 114 : 144) + y, inner, 18);

    // The state words: one size for every tile, the largest at which each state's word fits.
    const int tileWidth = (clientWidth - (columns_ + 1) * kGap) / columns_;
    const int stateWidth = winkit::ScalePx(tileWidth - 24, dpi_);
    const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(hwnd(), WM_GETFONT, 0, 0));
    int statePx = kStatePx;
    winkit::UniqueGdiObject stateFont(FontOf(dialogFont, statePx, dpi_, true));
    int widest = 0;
    for (TileState state : kAllStates)
        widest = std::max(widest, TextWidth(hwnd(), AsFont(stateFont), winkit::Wide(qdr::StateWord(state))));
    if (widest > stateWidth) {
        statePx = std::max(kTextPx, statePx * stateWidth / widest);
        stateFont.reset(FontOf(dialogFont, statePx, dpi_, true));
    }

    for (int i = 0; i < count; ++i) {
        const RECT t = TileRect(i);
        const int w = t.right - t.left;
        HWND* part = tiles_[static_cast<size_t>(i)].part;
        Place(part[static_cast<int>(TilePart::kFrame)], t.left, t.top, w, kTileHeight);
        Place(part[static_cast<int>(TilePart::kState)], t.left + 8, t.top + 22, w - 16, 52);
        Place(part[static_cast<int>(TilePart::kUnit)], t.left + 10, t.top + 82, w - 106, 18);
        Place(part[static_cast<int>(TilePart::kStart)], t.left + w - 88, t.top + 79, 80, 26);
        Place(part[static_cast<int>(TilePart::kItem)], t.left + 10, t.top + 108, w - 20, 18);
        Place(part[static_cast<int>(TilePart::kProgress)], t.left + 10, t.top + 130, w - 20, 10);
        Place(part[static_cast<int>(TilePart::kReason)], t.left + 10, t.top + 144, w - 20, 34);
        Place(part[static_cast<int>(TilePart::kCounters)], t.left + 10, t.top + 180, w - 20, 18);
        SendMessageW(part[static_cast<int>(TilePart::kState)], WM_SETFONT, reinterpret_cast<WPARAM>(stateFont.get()),
                     TRUE);
    }
    stateFont_ = std::move(stateFont);
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CStationDlg::OnDpiChanged(UINT dpi, const RECT& suggested) {
    if (dpi == 0 || dpi == dpi_) return;
    dpi_ = dpi;
    SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    MakeFonts();
    LayOut();
}

void CStationDlg::OnStationEvents() {
    // Every event first, then each tile it changed once: a burst from busy ports costs one
    // update of each tile.
    std::vector<bool> changed;
    for (const qdr::StationEvent& event : link_->Events().Take()) {
        const int tile = view_.Apply(event);
        if (tile < 0) continue;
        if (changed.size() <= static_cast<size_t>(tile)) changed.resize(static_cast<size_t>(tile) + 1);
        changed[static_cast<size_t>(tile)] = true;
    }
    const bool grew = tiles_.size() < view_.Tiles().size();
    while (tiles_.size() < view_.Tiles().size()) AddTileControls(static_cast<int>(tiles_.size()));
    for (size_t tile = 0; tile < changed.size(); ++tile)
        if (changed[tile]) ShowTile(static_cast<int>(tile));
    if (grew && IsWindowVisible(hwnd())) LayOut();
    ShowHeader();
    if (view_.Ended()) {
        if (closing_) {
            Finish();
            return;
        }
        // Ended by itself: nothing more starts, and the last results stay to be read.
        closing_ = true;
        if (HWND entry = GetDlgItem(hwnd(), kEntryId)) EnableWindow(entry, FALSE);
        if (HWND all = GetDlgItem(hwnd(), kStartAllId)) EnableWindow(all, FALSE);
        for (size_t i = 0; i < tiles_.size(); ++i) ShowTile(static_cast<int>(i));
    }
}

// A control's text is set only when it changes, so that a busy tile does not flicker.
static void SetTextIfChanged(HWND control, const std::u16string& text) {
    if (winkit::U16(winkit::Window(control).Text()) != text) SetWindowTextW(control, winkit::W(text));
}

void CStationDlg::ShowTile(int tile) {
    const qdr::Tile& t = view_.Tiles()[static_cast<size_t>(tile)];
    TileControls& controls = tiles_[static_cast<size_t>(tile)];
    const qdr::TileTexts texts = qdr::TextsOf(t, tile + 1);
    HWND* part = controls.part;
    SetTextIfChanged(part[static_cast<int>(TilePart::kFrame)], texts.title);
    SetTextIfChanged(part[static_cast<int>(TilePart::kState)], texts.state);
    SetTextIfChanged(part[static_cast<int>(TilePart::kUnit)], texts.unit);
    SetTextIfChanged(part[static_cast<int>(TilePart::kItem)], texts.item);
    SetTextIfChanged(part[static_cast<int>(TilePart::kReason)], texts.reason);
    SetTextIfChanged(part[static_cast<int>(TilePart::kCounters)], texts.counters);
    HWND progress = part[static_cast<int>(TilePart::kProgress)];
    SendMessageW(progress, PBM_SETRANGE32, 0, std::max(1, texts.progressOf));
    SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(texts.progress), 0);
    if (controls.shownState != t.state) {
        controls.shownState = t.state;
        InvalidateRect(part[static_cast<int>(TilePart::kState)], nullptr, TRUE);
    }
    EnableWindow(part[static_cast<int>(TilePart::kStart)], !closing_ && t.state != TileState::kAbsent);
}

void CStationDlg::ShowHeader() {
    SetTextIfChanged(GetDlgItem(hwnd(), kCountersId),
                     qdr::StationCounters(view_.Done(), view_.Failed(), view_.UnitsPerHour(qdr::StationSeconds())));
    SetTextIfChanged(GetDlgItem(hwnd(), kNoticeId), view_.Notice());
    if (HWND news = GetDlgItem(hwnd(), kLineNewsId)) SetTextIfChanged(news, view_.LineNews());
}

void CStationDlg::FocusEntry() const {
    if (HWND entry = GetDlgItem(hwnd(), kEntryId)) SetFocus(entry);
}

void CStationDlg::Submit(const std::u16string& line) {
    if (closing_ || setup_.usb) return;
    const int count = static_cast<int>(view_.Tiles().size());
    const qdr::station::OperatorCommand command = qdr::station::ParseOperatorLine(line, count);
    using Kind = qdr::station::OperatorCommand::Kind;
    std::u16string notice;
    if (command.kind == Kind::kAll) {
        link_->StartAllIdle();
    } else if (command.kind == Kind::kStart) {
        for (int number : command.ports) StartTile(number - 1);
    } else if (command.kind != Kind::kNothing) {
        // `q` too: the window closes to stop.
        size_t first = line.find_first_not_of(u" \t");
        const std::u16string typed = first == std::u16string::npos ? line : line.substr(first);
        notice = qdr::Format(qdr::WindowText::kStationNotAPort, {typed, common::Decimal(count)});
    }
    view_.Apply(Notice(notice));
    ShowHeader();
}

void CStationDlg::StartTile(int tile) {
    const qdr::Tile& shown = view_.Tiles()[static_cast<size_t>(tile)];
    // The station ignores a start on a port whose unit runs; the tile says so.
    if (shown.state == TileState::kRunning) {
        qdr::StationEvent busy;
        busy.kind = qdr::StationEvent::Kind::kBusy;
        busy.port = shown.port;
        view_.Apply(busy);
        ShowTile(tile);
    }
    link_->Start(shown.port);
}

void CStationDlg::OnClose() {
    // A station that has ended by itself (its count done) has nothing left to stop.
    if (view_.Ended()) {
        Finish();
        return;
    }
    if (closing_) return;
    const int running = view_.Running();
    if (running > 0) {
        const std::u16string question = qdr::Format(
            running == 1 ? qdr::WindowText::kStationCloseRunningOne : qdr::WindowText::kStationCloseRunningMany,
            {common::Decimal(running)});
        const std::wstring title(winkit::Window(hwnd()).Text());
        if (MessageBoxW(hwnd(), winkit::W(question), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
        closing_ = true;
        view_.Apply(Notice(qdr::Tr(qdr::WindowText::kStationClosing)));
        link_->CutShort();
    } else {
        closing_ = true;
        link_->End();
    }
    if (HWND entry = GetDlgItem(hwnd(), kEntryId)) EnableWindow(entry, FALSE);
    if (HWND all = GetDlgItem(hwnd(), kStartAllId)) EnableWindow(all, FALSE);
    for (size_t i = 0; i < tiles_.size(); ++i) ShowTile(static_cast<int>(i));
    ShowHeader();
    // The station's kEnded closes the window once every running unit's rows are written.
}

// Windows ends the process once this returns: the running units are cut short and their rows
// written first, within the time that Windows gives a program to end.
void CStationDlg::OnEndSession() {
    if (view_.Ended()) return;
    closing_ = true;
    link_->CutShort();
    const ULONGLONG deadline = GetTickCount64() + kEndSessionMs;
    while (!view_.Ended() && GetTickCount64() < deadline) {
        for (const qdr::StationEvent& event : link_->Events().Take()) view_.Apply(event);
        if (!view_.Ended()) Sleep(20);
    }
}

void CStationDlg::Finish() {
    if (IsModal()) {
        End(IDOK);
    } else {
        Destroy();
    }
}

void RunStationWindow(HWND owner, StationSetup setup, std::unique_ptr<qdr::StationLink> link) {
    CStationDlg dialog(std::move(setup), std::move(link));
    dialog.DoModal(owner);
}
