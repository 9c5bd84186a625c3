// The console's Ctrl+C and Ctrl+Break for the whole process: one handler, registered once by
// wmain and never taken away, applying the policy of qdrset/core/ctrl_c.h.
//
// Contract: the console calls the handler on a thread of its own, possibly while the program
// ends, and SetConsoleCtrlHandler does not wait for a handler already running. So nothing the
// handler touches ever goes away: the press event is made before the handler is registered
// and is never closed, the policy's counts are atomic, and the channel it cancels is
// registered under a lock that its owner takes again before the channel goes.
#pragma once

#include <windows.h>

#include "qdrset/core/ctrl_c.h"
#include "win/port_channel.h"

namespace qdr {

// Registers the handler; wmain calls it once, before anything else.
void InstallCtrlCHandler();

// The policy the handler applies (set and set --batch claim the presses and tell it where
// their runs begin and end).
cli::PressPolicy& Presses();

// Set by every press the program claims, and never reset or closed: a batch waits on it.
HANDLE PressEvent();

// Makes `channel` one of those that a press cutting the run short cancels (a station runs
// several at once), while the registration lives. A run already cut short cancels it at once.
class CancellableChannel {
public:
    explicit CancellableChannel(PortChannel& channel);
    ~CancellableChannel();
    CancellableChannel(const CancellableChannel&) = delete;
    CancellableChannel& operator=(const CancellableChannel&) = delete;

private:
    PortChannel& channel_;
};

}  // namespace qdr
