// What the station window shows, without a window: one tile per port with its state, its
// unit, the item being sent and its counters, the station's counters, and the grid the tiles
// sit in. The window feeds it the station's events as they arrive and shows what it says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qdr {

enum class TileState {
    kIdle,         // nothing ran yet, or its printer came back
    kRunning,      // a unit is under way
    kDone,         // the last unit succeeded
    kFailed,       // the last unit failed
    kInterrupted,  // the last unit was cut short, or the log holds it started and never ended
    kAbsent,       // a USB port whose printer has gone
};

// One thing that happened at the station, in the order it happened. Ports are known by their
// names (COM4, or a USB printer's device path), never by a position.
struct StationEvent {
    enum class Kind {
        kPortAdded,          // a tile for `port` (shown as `label`); a tile of that name that is absent comes back
        kPortGone,           // `port`'s printer has gone
        kUnitStarted,        // `port` runs unit `unit`, of `total` items
        kItemStarted,        // `port` sends `item` (the catalogue's name), the `index`-th from 1
        kUnitEnded,          // `port`'s unit ended as `result` (done, failed or interrupted), `reason` for a failure
        kBusy,               // a start on `port` was ignored: its unit is under way
        kInterruptedBefore,  // the log holds unit `unit` on `port` started and never ended
        kNotice,             // a line for the whole station: `reason`
        kLineNews,           // what the line's database is doing to the station: `reason` (empty: nothing)
        kEnded,              // the station has ended: every running unit's rows are written
    };
    Kind kind = Kind::kNotice;
    std::u16string port;
    std::u16string label;
    int64_t unit = 0;
    int32_t index = 0;
    int32_t total = 0;
    std::u16string item;
    TileState result = TileState::kDone;
    std::u16string reason;
    double seconds = 0;  // when it happened, on a steady clock
};

struct Tile {
    std::u16string port;   // the station's name of it
    std::u16string label;  // what the tile shows: "COM4", "USB003"
    TileState state = TileState::kIdle;
    int64_t unit = 0;     // the last unit started here; 0 for none
    std::u16string item;  // the catalogue name of the item being sent, or that failed
    int32_t itemsSent = 0;
    int32_t itemsTotal = 0;
    std::u16string reason;  // why the last unit failed
    bool busyNote = false;  // a start came while its unit ran
    int64_t done = 0;
    int64_t failed = 0;
};

// The tiles and the station's counters, changed by the events in the order they arrive.
class StationView {
public:
    // The most tiles a window shows (a station's ports at most).
    static constexpr size_t kMaxTiles = 16;

    // Applies one event; returns the index of the tile it changed, or -1 (the station's lines).
    int Apply(const StationEvent& event);

    const std::vector<Tile>& Tiles() const { return tiles_; }
    // The tile of the port, or -1.
    int Find(std::u16string_view port) const;
    // Whether a unit runs on any port.
    int Running() const;
    int64_t Done() const { return done_; }
    int64_t Failed() const { return failed_; }
    // Units ended per hour since the first unit started, at `now` on the events' clock; -1
    // until a unit has ended.
    double UnitsPerHour(double now) const;
    const std::u16string& Notice() const { return notice_; }
    const std::u16string& LineNews() const { return lineNews_; }
    bool Ended() const { return ended_; }

private:
    std::vector<Tile> tiles_;
    int64_t done_ = 0;
    int64_t failed_ = 0;
    bool anyStarted_ = false;
    double firstStart_ = 0;
    std::u16string notice_;
    std::u16string lineNews_;
    bool ended_ = false;
};

// What a tile's controls show, in the current language.
struct TileTexts {
    std::u16string title;     // "3  COM5"
    std::u16string state;     // the state word
    std::u16string unit;      // "Unit 17", or empty before the first unit
    std::u16string item;      // the item being sent, or the one that failed
    std::u16string reason;    // a failure's reason, or the note on an ignored start
    std::u16string counters;  // "12 done · 1 failed"
    int32_t progress = 0;     // items sent of `progressOf`
    int32_t progressOf = 0;
};
// `number` is the tile's number from 1, as the operator types it.
TileTexts TextsOf(const Tile& tile, int number);
std::u16string StateWord(TileState state);
// "Done 12   Failed 1   410 units an hour" for the header.
std::u16string StationCounters(int64_t done, int64_t failed, double unitsPerHour);

// The columns of the grid for `tiles` tiles (1 to 16): as square as the numbers allow, wider
// than tall where it cannot be square. `moreColumns` widens it by that many columns (the window
// uses it when the grid would be taller than the screen), never beyond one row.
int GridColumns(int tiles, int moreColumns = 0);

// The station's profile as the window shows it: its name and the first 12 hexadecimal digits
// of the SHA-256 of its bytes.
std::u16string ProfileIdentity(std::u16string_view name, std::u16string_view sha256Hex);
inline constexpr size_t kShownHashDigits = 12;

}  // namespace qdr
