#include "core/station_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/texts.h"

namespace qdr {

int StationView::Find(std::u16string_view port) const {
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].port == port) return static_cast<int>(i);
    return -1;
}

int StationView::Running() const {
    return static_cast<int>(
        std::count_if(tiles_.begin(), tiles_.end(), [](const Tile& t) { return t.state == TileState::kRunning; }));
}

double StationView::UnitsPerHour(double now) const {
    const int64_t ended = done_ + failed_;
    if (ended == 0 || !anyStarted_) return -1;
    // A minute at least, so that the first unit's figure is not a wild one.
    const double seconds = std::max(now - firstStart_, 60.0);
    return static_cast<double>(ended) * 3600.0 / seconds;
}

int StationView::Apply(const StationEvent& event) {
    using Kind = StationEvent::Kind;
    if (event.kind == Kind::kNotice) {
        notice_ = event.reason;
        return -1;
    }
    if (event.kind == Kind::kLineNews) {
        lineNews_ = event.reason;
        return -1;
    }
    if (event.kind == Kind::kEnded) {
        ended_ = true;
        return -1;
    }
    int index = Find(event.port);
    if (event.kind == Kind::kPortAdded) {
        if (index < 0) {
            // A new printer takes the place of one that has gone once every tile is taken.
            if (tiles_.size() >= kMaxTiles) {
                const auto gone = std::find_if(tiles_.begin(), tiles_.end(),
                                               [](const Tile& t) { return t.state == TileState::kAbsent; });
                if (gone == tiles_.end()) return -1;
                *gone = Tile{};
                index = static_cast<int>(gone - tiles_.begin());
            } else {
                tiles_.emplace_back();
                index = static_cast<int>(tiles_.size() - 1);
            }
            Tile& tile = tiles_[static_cast<size_t>(index)];
            tile.port = event.port;
            tile.label = event.label.empty() ? event.port : event.label;
        } else if (tiles_[static_cast<size_t>(index)].state == TileState::kAbsent) {
            tiles_[static_cast<size_t>(index)].state = TileState::kIdle;
        }
        return index;
    }
    if (index < 0) return -1;
    Tile& tile = tiles_[static_cast<size_t>(index)];
    switch (event.kind) {
        case Kind::kPortGone:
            if (tile.state != TileState::kRunning) tile.state = TileState::kAbsent;
            break;
        case Kind::kUnitStarted:
            if (!anyStarted_) firstStart_ = event.seconds;
            anyStarted_ = true;
            tile.state = TileState::kRunning;
            tile.unit = event.unit;
            tile.item.clear();
            tile.reason.clear();
            tile.busyNote = false;
            tile.itemsSent = 0;
            tile.itemsTotal = event.total;
            break;
        case Kind::kItemStarted:
            if (tile.state != TileState::kRunning) break;
            tile.item = event.item;
            // The bar shows the items finished: the one being sent is not yet.
            tile.itemsSent = std::max(0, event.index - 1);
            break;
        case Kind::kUnitEnded:
            if (tile.state != TileState::kRunning) break;
            tile.state = event.result == TileState::kDone          ? TileState::kDone
                         : event.result == TileState::kInterrupted ? TileState::kInterrupted
                                                                   : TileState::kFailed;
            tile.busyNote = false;
            if (tile.state == TileState::kDone) {
                tile.itemsSent = tile.itemsTotal;
                tile.item.clear();
                ++tile.done;
                ++done_;
            } else {
                if (!event.item.empty()) tile.item = event.item;
                tile.reason = event.reason;
                ++tile.failed;
                ++failed_;
            }
            break;
        case Kind::kBusy:
            if (tile.state == TileState::kRunning) tile.busyNote = true;
            break;
        case Kind::kInterruptedBefore:
            // What the last run left: shown until a unit starts here, counted nowhere.
            if (tile.state == TileState::kRunning) break;
            tile.state = TileState::kInterrupted;
            tile.unit = event.unit;
            tile.item.clear();
            tile.reason = event.reason;
            break;
        default:
            break;
    }
    return index;
}

std::u16string StateWord(TileState state) {
    switch (state) {
        case TileState::kIdle:
            return Tr(WindowText::kTileIdle);
        case TileState::kRunning:
            return Tr(WindowText::kTileRunning);
        case TileState::kDone:
            return Tr(WindowText::kTileDone);
        case TileState::kFailed:
            return Tr(WindowText::kTileFailed);
        case TileState::kInterrupted:
            return Tr(WindowText::kTileInterrupted);
        case TileState::kAbsent:
            return Tr(WindowText::kTileAbsent);
    }
    return {};
}

TileTexts TextsOf(const Tile& tile, int number) {
    TileTexts texts;
    texts.title = Format(WindowText::kTileTitle, {common::Decimal(number), tile.label});
    texts.state = StateWord(tile.state);
    if (tile.unit > 0) texts.unit = Format(WindowText::kTileUnit, {common::Decimal(tile.unit)});
    if (!tile.item.empty()) texts.item = ItemDisplayName(tile.item);
    texts.reason = tile.busyNote ? Tr(WindowText::kTileBusy) : tile.reason;
    texts.counters = Format(WindowText::kTileCounters, {common::Decimal(tile.done), common::Decimal(tile.failed)});
    texts.progress = tile.itemsSent;
    texts.progressOf = tile.itemsTotal;
    return texts;
}

std::u16string StationCounters(int64_t done, int64_t failed, double unitsPerHour) {
    std::u16string rate = Tr(WindowText::kNoRateYet);
    if (unitsPerHour >= 0) rate = common::Decimal(static_cast<int64_t>(std::lround(unitsPerHour)));
    return Format(WindowText::kStationCounters, {common::Decimal(done), common::Decimal(failed), rate});
}

int GridColumns(int tiles, int moreColumns) {
    // 2 x 2, 3 x 2, 4 x 2, 3 x 3, 4 x 3 and 4 x 4 for the usual counts; a row for two or three.
    static constexpr int kColumns[] = {1, 1, 2, 3, 2, 3, 3, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4};
    const int n = std::clamp(tiles, 1, static_cast<int>(StationView::kMaxTiles));
    return std::min(n, kColumns[n] + std::max(0, moreColumns));
}

std::u16string ProfileIdentity(std::u16string_view name, std::u16string_view sha256Hex) {
    return Format(WindowText::kStationProfile, {name, sha256Hex.substr(0, kShownHashDigits)});
}

}  // namespace qdr
