// Console interruption in qdrset: what a press of Ctrl+C (or Ctrl+Break) does, the count it is
// judged by, the channel it cancels and what it says. The whole process has one owner of it
// (ConsoleInterruption below); the Windows layer (qdrset/win/interrupt.h) only registers the
// console's handler, which hands each press to it, and an event that the press sets.
//
// What a press means, by where the program is:
// - Nothing claimed the presses (list, show, build, ports): the console's default handling
//   ends the program.
// - set, from before its run to its exit: a press during the run cuts it short (the transfer
//   under way is cancelled) and qdrset exits with 130; a press after the run changes nothing.
// - set --batch: between units a press stops the batch; during a unit the first press lets the
//   unit finish and then stops, the second cuts the unit short.
//
// Contract:
// - The console calls the handler on a thread of its own, one thread per press, possibly two at
//   once and possibly while the program ends; SetConsoleCtrlHandler does not wait for a handler
//   already running. So the owner lives as long as the process and nothing it touches goes away.
// - Every answer (the press's effect, the count, whether the run was interrupted or cut short)
//   comes from one atomic word, changed whole by each press and by the program's own steps, so
//   overlapping presses are each counted and never undo one another.
// - Exactly one press cuts a run short. It cancels every channel registered for the run (one
//   for set and a batch's unit, one a unit for a station's units running at once); a channel
//   registered after the run was cut short is cancelled as it is registered (a race of the two
//   may cancel it twice, which changes nothing). Registration, cancellation and
//   deregistration take one lock, so a channel is never cancelled after its registration has
//   gone. Cancelling only asks: each transfer under way still ends, as failed (the run records
//   its item failed), and every later one fails at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What the handler says of a press on standard error.
inline constexpr std::u16string_view kStopAfterUnitMessage =
    u"Ctrl+C: the batch stops after this unit (press it again to stop at once)\n";
inline constexpr std::u16string_view kStopAtOnceMessage = u"Ctrl+C: stopping at once\n";
// What qdrset says of a run that presses interrupted: set on standard error, before it exits
// with 130; a batch on standard output, after the unit's log rows.
inline constexpr std::u16string_view kSetInterruptedMessage = u"qdrset: interrupted";
std::u16string UnitInterruptedMessage(int64_t unit, bool cutShort);

// The policy: the presses and the run under way as one atomic word. `Atomic` is std::atomic;
// a test gives an atomic that interleaves two presses at each of its operations.
template <template <typename> class Atomic>
class BasicPressPolicy {
public:
    // From now on, for the rest of the process, presses are the program's.
    void Claim() {
        Change([](State& s) { s.claimed = true; });
    }
    // A run begins: `pressesToCutShort` presses during it cut it short (1 for set, 2 for a
    // batch's unit, whose first press only stops the batch after the unit).
    void RunBegins(int pressesToCutShort) {
        Change([pressesToCutShort](State& s) {
            s.inRun = true;
            s.toCutShort = pressesToCutShort > 1 ? 2 : 1;
            s.runPresses = 0;
        });
    }
    void RunEnds() {
        Change([](State& s) { s.inRun = false; });
    }

    // One press, on the console's thread: what it does now.
    PressOutcome Press() {
        const State s = Change([](State& t) {
            if (!t.claimed) return;
            ++t.presses;
            if (t.inRun && t.runPresses < kMaxRunPresses) ++t.runPresses;
        });
        if (!s.claimed) return {PressEffect::kNotOurs, {}};
        // Only a press while the run is under way counts for it.
        if (!s.inRun) return {PressEffect::kStop, {}};
        const bool batch = s.toCutShort > 1;
        if (s.runPresses < s.toCutShort) return {PressEffect::kStopAfterRun, kStopAfterUnitMessage};
        if (s.runPresses == s.toCutShort)
            return {PressEffect::kCutShort, batch ? kStopAtOnceMessage : std::u16string_view()};
        return {PressEffect::kNone, {}};
    }

    // Presses since the claim.
    int64_t PressCount() const { return Now().presses; }
    // Whether a press came during the run under way, or the last one.
    bool RunInterrupted() const { return Now().runPresses > 0; }
    // Whether the run under way (or the last one) has been cut short.
    bool CutShort() const {
        const State s = Now();
        return s.runPresses >= s.toCutShort;
    }

private:
    static constexpr uint32_t kMaxRunPresses = 255;

    // Bit 0: claimed; bit 1: a run under way; bit 2: a batch's unit (two presses cut it short);
    // bits 8-15: presses during the run under way or the last one (kept at 255 from there);
    // bits 16-63: presses since the claim.
    struct State {
        bool claimed = false;
        bool inRun = false;
        uint32_t toCutShort = 1;
        uint32_t runPresses = 0;
        int64_t presses = 0;
    };
    static State Unpack(uint64_t word) {
        State s;
        s.claimed = word & 1;
        s.inRun = word & 2;
        s.toCutShort = word & 4 ? 2 : 1;
        s.runPresses = static_cast<uint32_t>((word >> 8) & 0xFF);
        s.presses = static_cast<int64_t>(word >> 16);
        return s;
    }
    static uint64_t Pack(const State& s) {
        return (s.claimed ? 1u : 0u) | (s.inRun ? 2u : 0u) | (s.toCutShort > 1 ? 4u : 0u) |
               (static_cast<uint64_t>(s.runPresses) << 8) | (static_cast<uint64_t>(s.presses) << 16);
    }
    State Now() const { return Unpack(word_.load()); }
    // Applies `change` to the word as one step; returns the state it made.
    template <typename F>
    State Change(F change) {
        uint64_t before = word_.load();
        for (;;) {
            State s = Unpack(before);
            change(s);
            if (word_.compare_exchange_weak(before, Pack(s))) return s;
        }
    }

    Atomic<uint64_t> word_{0};
};

using PressPolicy = BasicPressPolicy<std::atomic>;

// The process's one owner of console interruption: the policy, and the channels that a press
// cutting the run short cancels.
class ConsoleInterruption {
public:
    // The console's thread: one press, applied; the channel registered for the run is cancelled
    // when the press cuts it short. The handler prints the outcome's message.
    PressOutcome Press();

    // The program's thread: claims the presses and marks where each run begins and ends.
    void Claim() { policy_.Claim(); }
    void RunBegins(int pressesToCutShort) { policy_.RunBegins(pressesToCutShort); }
    void RunEnds() { policy_.RunEnds(); }
    int64_t PressCount() const { return policy_.PressCount(); }
    bool RunInterrupted() const { return policy_.RunInterrupted(); }
    bool CutShort() const { return policy_.CutShort(); }

    // While it lives, `cancel` is among what a press cutting the run short calls (on the
    // console's thread); when the run has been cut short already, it is called at once.
    class CancelOnCutShort {
    public:
        CancelOnCutShort(ConsoleInterruption& owner, std::function<void()> cancel);
        ~CancelOnCutShort();
        CancelOnCutShort(const CancelOnCutShort&) = delete;
        CancelOnCutShort& operator=(const CancelOnCutShort&) = delete;

    private:
        ConsoleInterruption& owner_;
    };

private:
    PressPolicy policy_;
    std::mutex cancelLock_;
    std::vector<std::pair<const CancelOnCutShort*, std::function<void()>>> cancels_;  // under cancelLock_
};

}  // namespace qdr::cli
