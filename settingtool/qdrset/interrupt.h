// Ctrl+C and Ctrl+Break while qdrset talks to the printer: the channel's transfer under way
// is cancelled and every later one refused, so that the run comes to its end at once and
// closes the port; the program then exits with kExitInterrupted, as a shell expects of a
// command stopped by Ctrl+C.
#pragma once

#include "win/port_channel.h"

namespace qdr {

inline constexpr int kExitInterrupted = 130;

// Makes `channel` the one a console control handler cancels, for the registration's life.
// The console calls its handlers on a thread of its own; a lock keeps the channel from going
// while that thread cancels it.
class CancellableChannel {
public:
    explicit CancellableChannel(PortChannel& channel);
    ~CancellableChannel();
    CancellableChannel(const CancellableChannel&) = delete;
    CancellableChannel& operator=(const CancellableChannel&) = delete;

    // Cancels the registered channel, if there is one; for the console's thread.
    static void CancelCurrent();
};

class InterruptGuard {
public:
    // Cancels `channel` on Ctrl+C or Ctrl+Break until the guard goes.
    explicit InterruptGuard(PortChannel& channel);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once Ctrl+C or Ctrl+Break came while the guard was there.
    bool Interrupted() const;

private:
    CancellableChannel channel_;
};

}  // namespace qdr
