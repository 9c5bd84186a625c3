// The console's stop requests for the whole process: one handler, registered once by wmain and
// never taken away, that hands each event to the process's Interruption (station/interruption.h,
// where the contract is written) and prints what it says.
//
// Ctrl+C and Ctrl+Break are presses. Closing the console window, logging off and shutting down
// (CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT) cut whatever runs short at once, as
// a second press does; the handler then holds the process up to kCloseWaitMs, so that the units
// cut short write their rows before Windows ends it (Windows ends the process once the handler
// returns, and at the latest after 5 s for a closing console).
#pragma once

#include <windows.h>

#include "station/interruption.h"

namespace qdr {

// How long a closing console waits for the program to finish its rows.
inline constexpr DWORD kCloseWaitMs = 4500;

// Registers the handler; wmain calls it once, before anything else.
void InstallCtrlCHandler();

// The process's owner of stop requests (set and set --batch claim the presses and tell it where
// their runs begin and end).
station::Interruption& Interruption();

// Set by every request the program claims, and never reset or closed: a batch waits on it.
HANDLE PressEvent();

// The program has done its work (every row written); a closing console's handler waits for it.
void ProgramFinished();

}  // namespace qdr
