#include "qdrset/core/ctrl_c.h"

namespace qdr::cli {

void PressPolicy::Claim() { claimed_ = true; }

void PressPolicy::RunBegins(int pressesToCutShort) {
    toCutShort_ = pressesToCutShort;
    runPresses_ = 0;
    runStart_ = presses_.load();
}

void PressPolicy::RunEnds() { runStart_ = -1; }

PressOutcome PressPolicy::Press() {
    if (!claimed_) return {PressEffect::kNotOurs, {}};
    const int presses = ++presses_;
    const int start = runStart_.load();
    // Only a press while the run is under way counts for it.
    if (start < 0) return {PressEffect::kStop, {}};
    const int inRun = presses - start;
    runPresses_ = inRun;
    const int toCutShort = toCutShort_.load();
    const bool batch = toCutShort > 1;
    if (inRun < toCutShort) return {PressEffect::kStopAfterRun, kStopAfterUnitMessage};
    if (inRun == toCutShort) return {PressEffect::kCutShort, batch ? kStopAtOnceMessage : std::u16string_view()};
    return {PressEffect::kNone, {}};
}

}  // namespace qdr::cli
