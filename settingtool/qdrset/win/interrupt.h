// The console's Ctrl+C and Ctrl+Break for the whole process: one handler, registered once by
// wmain and never taken away, that hands each press to the process's ConsoleInterruption
// (qdrset/core/ctrl_c.h, where the contract is written) and prints what it says.
#pragma once

#include <windows.h>

#include "qdrset/core/ctrl_c.h"
#include "win/port_channel.h"

namespace qdr {

// Registers the handler; wmain calls it once, before anything else.
void InstallCtrlCHandler();

// The process's owner of console interruption (set and set --batch claim the presses and tell
// it where their runs begin and end).
cli::ConsoleInterruption& Interruption();

// Set by every press the program claims, and never reset or closed: a batch waits on it.
HANDLE PressEvent();

// Makes `channel` one of those that a press cutting the run short cancels (a station runs
// several at once), while it lives.
class CancellableChannel {
public:
    explicit CancellableChannel(PortChannel& channel)
        : registration_(Interruption(), [&channel] { channel.Cancel(); }) {}

private:
    cli::ConsoleInterruption::CancelOnCutShort registration_;
};

}  // namespace qdr
