// Standard input, line by line, read by a thread of its own so that the batch and the station can
// wait for a line and for a stop request at once.
#pragma once

#include <windows.h>

#include <string>

#include "station/station.h"

namespace qdr {

// Starts the reader (once; later calls do nothing), so that a line typed before a prompt shows
// is not lost.
void StartReadingInput();

// Waits up to `ms` for a line (without its line end): kEnd once the input is closed, kStopped
// when `stop` is set first.
station::OperatorInput WaitForInputLine(std::u16string& line, DWORD ms, HANDLE stop);

}  // namespace qdr
