// What a press of Ctrl+C (or Ctrl+Break) means to qdrset, by where the program is. One owner
// of the console's presses serves the whole process (qdrset/win/interrupt.h); this is its policy,
// portable so that a table can test it. The console calls its handler on a thread of its own,
// so every count is atomic.
//
// - Nothing claimed the presses (list, show, build, ports): the console's default handling
//   ends the program.
// - set, from before its run to its exit: a press during the run cuts it short (the transfer
//   under way is cancelled) and qdrset exits with 130; a press after the run changes nothing.
// - set --batch: between units a press stops the batch; during a unit the first press lets the
//   unit finish and then stops, the second cuts the unit short.
#pragma once

#include <atomic>
#include <string_view>

namespace qdr::cli {

enum class PressEffect {
    kNotOurs,       // the console's default handling goes on
    kNone,          // counted; nothing more to do
    kStop,          // no run under way: whatever waits stops
    kStopAfterRun,  // the run goes on; the batch stops after it
    kCutShort,      // the run under way is cut short: its channel is cancelled
};

struct PressOutcome {
    PressEffect effect = PressEffect::kNotOurs;
    std::u16string_view message;  // for standard error; empty for none
};

class PressPolicy {
public:
    // From now on, for the rest of the process, presses are the program's.
    void Claim();
    // A run begins: `pressesToCutShort` presses during it cut it short (1 for set, 2 for a
    // batch's unit, whose first press only stops the batch after the unit).
    void RunBegins(int pressesToCutShort);
    void RunEnds();

    // One press, on the console's thread: what it does now.
    PressOutcome Press();

    // Presses since the claim.
    int Presses() const { return presses_.load(); }
    // Whether a press came during the run under way, or the last one.
    bool RunInterrupted() const { return runPresses_.load() > 0; }
    // Whether the run under way (or the last one) has been cut short.
    bool CutShort() const { return runPresses_.load() >= toCutShort_.load(); }

private:
    std::atomic<bool> claimed_{false};
    std::atomic<int> presses_{0};
    std::atomic<int> runStart_{-1};  // the presses when the run under way began; -1: no run
    std::atomic<int> runPresses_{0};
    std::atomic<int> toCutShort_{1};
};

inline constexpr std::u16string_view kStopAfterUnitMessage =
    u"Ctrl+C: the batch stops after this unit (press it again to stop at once)\n";
inline constexpr std::u16string_view kStopAtOnceMessage = u"Ctrl+C: stopping at once\n";

}  // namespace qdr::cli
