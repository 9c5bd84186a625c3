// A numbering that gives a few numbers and then refuses for good, as the line's database does
// once it has refused the station.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "station/numbering.h"

namespace qdr::test {

inline constexpr char16_t kNumbersRefused[] =
    u"the line's database refused the station: no line L1; no new unit starts";

class RefusingNumbering final : public station::UnitNumbering {
public:
    // `left` numbers from `first` on, then kRefused.
    RefusingNumbering(int64_t first, int left) : next_(first), left_(left) {}
    Take Next(int64_t& unit, std::u16string& why) override {
        ++asked;
        if (left_ == 0) {
            why = kNumbersRefused;
            return Take::kRefused;
        }
        --left_;
        unit = next_++;
        return Take::kTaken;
    }
    std::optional<int64_t> Upcoming() const override {
        return left_ > 0 ? std::optional<int64_t>(next_) : std::nullopt;
    }
    int asked = 0;  // called on the one thread that numbers

private:
    int64_t next_;
    int left_;
};

}  // namespace qdr::test
