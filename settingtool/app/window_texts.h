// The windows' texts in the user's language, and labels that make room for a longer text.
#pragma once

#include <windows.h>

namespace qdr {

// Widens a one-line label whose text does not fit it, taking the room from the control to its
// right on the same row, which keeps its right edge. A text that fits moves nothing, so a
// layout made for its texts stays exactly as it is.
void FitLabelToText(HWND dialog, int labelId, int neighbourId);

}  // namespace qdr
