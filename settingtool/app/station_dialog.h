// CStationDlg: the station window for a production line's operators. One tile per port, each
// with its state word in large type on its colour, its unit, the item being sent, a progress
// bar, the reason of a failure and its own counters; the station's counters above. A port's
// number and Enter (a scanner types the same) starts that port, `a` and Enter every idle one.
// It offers no way to change a value: the profile it runs is named with its SHA-256.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/station_link.h"
#include "core/station_view.h"
#include "winkit/dialog.h"
#include "winkit/handles.h"

struct StationSetup {
    std::u16string profileName;    // the profile's file name, as shown
    std::u16string profileSha256;  // hexadecimal
    std::u16string logPath;
    bool usb = false;  // every USB printer; else the COM ports the link adds
    // A station on a line's database: the line and the station's name on it (empty: none).
    std::u16string line, stationName;
};

// The controls of a tile, in the order made: a tile's control id is
// kFirstTileId + tile * kTileIdStride + its part.
enum class TilePart { kFrame, kState, kUnit, kItem, kProgress, kReason, kCounters, kStart, kCount };

class CStationDlg : public winkit::Dialog {
public:
    static constexpr int kFirstTileId = 2000;
    static constexpr int kTileIdStride = 16;
    // The header's controls.
    static constexpr int kProfileId = 1900;
    static constexpr int kLogId = 1901;
    static constexpr int kCountersId = 1902;
    static constexpr int kEntryLabelId = 1903;
    static constexpr int kEntryId = 1904;
    static constexpr int kStartAllId = 1905;
    static constexpr int kHintId = 1906;
    static constexpr int kNoticeId = 1907;
    // A station on a line's database: the line and the station, and what the database is doing.
    static constexpr int kLineId = 1908;
    static constexpr int kLineNewsId = 1909;

    // `link` has begun.
    CStationDlg(StationSetup setup, std::unique_ptr<qdr::StationLink> link);
    ~CStationDlg() override;

    static int TileControlId(int tile, TilePart part) {
        return kFirstTileId + tile * kTileIdStride + static_cast<int>(part);
    }
    HWND TileControl(int tile, TilePart part) const { return GetDlgItem(hwnd(), TileControlId(tile, part)); }
    const qdr::StationView& View() const { return view_; }
    const StationSetup& Setup() const { return setup_; }
    // A line as the operator types it, then Enter: port numbers, or `a`.
    void Submit(const std::u16string& line);
    // The close box, Esc: asks first while units run.
    void OnClose();
    // Whether the station has ended and the window closes (or has closed).
    bool Closing() const { return closing_; }
    UINT Dpi() const { return dpi_; }
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    // The rectangle a tile takes in the client area.
    RECT TileRect(int tile) const;

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override;

private:
    struct TileControls {
        HWND part[static_cast<int>(TilePart::kCount)] = {};
        qdr::TileState shownState = qdr::TileState::kIdle;
    };

    void OnInitDialog();
    void OnStationEvents();
    void MakeFonts();
    void AddTileControls(int tile);
    // Places the header and the grid at the window's DPI and sizes the window to hold them.
    void LayOut();
    void ShowTile(int tile);
    void ShowHeader();
    HBRUSH StateBrush(qdr::TileState state) const;
    COLORREF StateTextColour(qdr::TileState state) const;
    void Place(HWND control, int left, int top, int width, int height) const;
    // The header's height at 96 DPI: the tiles start below it.
    int HeaderHeight() const;
    // How far the rows below the log move down for the line's row, at 96 DPI.
    int LineRowHeight() const;
    // After a click the typed keys go to the entry again.
    void FocusEntry() const;
    // The next unit on the tile's port; a busy tile notes that the start was ignored.
    void StartTile(int tile);
    void OnEndSession();
    void Finish();

    StationSetup setup_;
    std::unique_ptr<qdr::StationLink> link_;
    qdr::StationView view_;
    std::vector<TileControls> tiles_;
    UINT dpi_ = 96;
    int columns_ = 1;
    bool closing_ = false;
    winkit::UniqueGdiObject textFont_, titleFont_, stateFont_, countersFont_;
    winkit::UniqueGdiObject brushes_[6];
    HICON icon_ = nullptr;
};

// Opens the station window modally over `owner` (null: on its own) and runs it until it
// closes; `link` has begun.
void RunStationWindow(HWND owner, StationSetup setup, std::unique_ptr<qdr::StationLink> link);
