// Where units get their numbers: the one numbering seam of the batch and the station. Today the
// numbers follow one another from the audit log's highest unit + 1 (or --start); a host may
// give another numbering (numbers handed out by a server, say), which may have no number at a
// given moment (the station then starts nothing and asks again later), or none ever again (the
// server refused the station: the station then starts no new unit and ends).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qdr::station {

class UnitNumbering {
public:
    enum class Take {
        kTaken,    // `unit` is the unit's number, never given before
        kNotNow,   // no number can be given now; ask again later (the caller starts nothing)
        kRefused,  // no number will ever come: `why` says why, for people (not said yet); the
                   // caller starts no new unit, says it once, and ends when its running units end
    };

    virtual ~UnitNumbering() = default;
    // The next unit's number. Called from one thread at a time (the station's or the batch's);
    // the station holds its state while it asks, so an answer comes at once (kNotNow rather
    // than a wait). A number once given is never given again, whether its unit ran or not.
    virtual Take Next(int64_t& unit, std::u16string& why) = 0;
    // The number Next would give now, when that is known without taking it (the first unit's
    // values are checked with it before anything starts).
    virtual std::optional<int64_t> Upcoming() const = 0;
};

// Numbers from `first` on, one after another.
class SequentialNumbering final : public UnitNumbering {
public:
    explicit SequentialNumbering(int64_t first) : next_(first) {}
    Take Next(int64_t& unit, std::u16string& /*why*/) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        unit = next_++;
        return Take::kTaken;
    }
    std::optional<int64_t> Upcoming() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return next_;
    }

private:
    mutable std::mutex mutex_;
    int64_t next_;
};

}  // namespace qdr::station
