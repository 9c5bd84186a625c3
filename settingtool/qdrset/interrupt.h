// Ctrl+C and Ctrl+Break while qdrset talks to the printer: the channel's transfer under way
// is cancelled and every later one refused, so that the run comes to its end at once and
// closes the port; the program then exits with kExitInterrupted, as a shell expects of a
// command stopped by Ctrl+C.
#pragma once

#include "win/port_channel.h"

namespace qdr {

inline constexpr int kExitInterrupted = 130;

class InterruptGuard {
public:
    // Cancels `channel` on Ctrl+C or Ctrl+Break until the guard goes.
    explicit InterruptGuard(PortChannel& channel);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once Ctrl+C or Ctrl+Break came while the guard was there.
    bool Interrupted() const;
};

}  // namespace qdr
