// Interruption of a program's runs: what a stop request does (a press of Ctrl+C or Ctrl+Break in
// qdrset's console; a closing console or window, a logoff or a shutdown), the count it is judged
// by, the channels it cancels and what it says. A process has one owner of it (Interruption
// below); a host only hands each request to it (qdrset/win/interrupt.h registers the console's
// handler, which does so, and an event that each request sets).
//
// What a press means, by where the program is:
// - Nothing claimed the presses (list, show, build, ports): the console's default handling
//   ends the program.
// - set, from before its run to its exit: a press during the run cuts it short (the transfer
//   under way is cancelled) and qdrset exits with 130; a press after the run changes nothing.
// - set --batch: between units a press stops the batch; during a unit the first press lets the
//   unit finish and then stops, the second cuts the unit short. A station marks as one run the
//   stretch from the start of a unit while none ran to the end of the last one running.
// - Closing (CutShortNow): whatever runs is cut short at once, as by a second press.
//
// Contract:
// - Requests come on threads of their own (the console calls its handler on a new thread per
//   event, possibly two at once and possibly while the program ends; SetConsoleCtrlHandler
//   does not wait for a handler already running). So the owner lives as long as the process
//   and nothing it touches goes away.
// - Every answer (the request's effect, the count, whether the run was interrupted or cut
//   short) comes from one atomic word, changed whole by each request and by the program's own
//   steps, so overlapping requests are each counted and never undo one another.
// - Exactly one request cuts a run short. It cancels every channel registered for the run (one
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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/texts.h"

namespace qdr::station {

enum class PressEffect {
    kNotOurs,       // the console's default handling goes on
    kNone,          // counted; nothing more to do
    kStop,          // no run under way: whatever waits stops
    kStopAfterRun,  // the run goes on; the program stops after it
    kCutShort,      // the run under way is cut short: its channels are cancelled
};

// What a press says on standard error.
enum class PressMessage {
    kNone,
    kStopAfterUnit,   // one unit runs: it finishes, then the batch or the station stops
    kStopAfterUnits,  // several run: they finish, and no new one starts
    kStopAtOnce,      // the second press: the running units are cut short
};

struct PressOutcome {
    PressEffect effect = PressEffect::kNotOurs;
    PressMessage message = PressMessage::kNone;
};

// The message's text in the current language (with its line end); empty for kNone.
std::u16string PressMessageText(PressMessage message);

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
        return OutcomeOf(s);
    }
    // A request that cuts the run under way short at once (a closing console): counted as
    // enough presses for that.
    PressOutcome CutShortNow() {
        const State s = Change([](State& t) {
            if (!t.claimed) return;
            ++t.presses;
            if (t.inRun && t.runPresses < t.toCutShort) t.runPresses = t.toCutShort;
            else if (t.inRun && t.runPresses < kMaxRunPresses) ++t.runPresses;
        });
        return OutcomeOf(s);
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
    // What a request did, from the state it made.
    static PressOutcome OutcomeOf(const State& s) {
        if (!s.claimed) return {PressEffect::kNotOurs, PressMessage::kNone};
        // Only a press while the run is under way counts for it.
        if (!s.inRun) return {PressEffect::kStop, PressMessage::kNone};
        const bool batch = s.toCutShort > 1;
        if (s.runPresses < s.toCutShort) return {PressEffect::kStopAfterRun, PressMessage::kStopAfterUnit};
        if (s.runPresses == s.toCutShort)
            return {PressEffect::kCutShort, batch ? PressMessage::kStopAtOnce : PressMessage::kNone};
        return {PressEffect::kNone, PressMessage::kNone};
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

// The process's one owner of interruption: the policy, and the channels that a request cutting
// the run short cancels.
class Interruption {
public:
    // A request's thread: one press, or a close that cuts the run short at once, applied; the
    // channels registered for the run are cancelled when it cuts the run short. The host prints
    // the outcome's message.
    PressOutcome Press();
    PressOutcome CutShortNow();

    // The program's thread: claims the presses and marks where each run begins and ends.
    void Claim() { policy_.Claim(); }
    void RunBegins(int pressesToCutShort) { policy_.RunBegins(pressesToCutShort); }
    void RunEnds() { policy_.RunEnds(); }
    // How many units run now (a station's); the first press's message says whether one unit
    // finishes or several.
    void SetRunningUnits(int units) { runningUnits_ = units; }
    int64_t PressCount() const { return policy_.PressCount(); }
    bool RunInterrupted() const { return policy_.RunInterrupted(); }
    bool CutShort() const { return policy_.CutShort(); }

    // While it lives, `cancel` is among what a request cutting the run short calls (on the
    // request's thread); when the run has been cut short already, it is called at once.
    class CancelOnCutShort {
    public:
        CancelOnCutShort(Interruption& owner, std::function<void()> cancel);
        ~CancelOnCutShort();
        CancelOnCutShort(const CancelOnCutShort&) = delete;
        CancelOnCutShort& operator=(const CancelOnCutShort&) = delete;

    private:
        Interruption& owner_;
    };

private:
    PressOutcome Applied(PressOutcome outcome);

    PressPolicy policy_;
    std::atomic<int> runningUnits_{0};
    std::mutex cancelLock_;
    std::vector<std::pair<const CancelOnCutShort*, std::function<void()>>> cancels_;  // under cancelLock_
};

}  // namespace qdr::station
