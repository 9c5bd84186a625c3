// The windows' texts in the user's language, and labels that make room for a longer text.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "core/texts.h"

namespace qdr {

struct ControlText {
    int id;  // a control of the dialog; 0 for the dialog's own caption
    WindowText text;
};

// Sets the texts of a dialog's controls from the tables: the template gives the layout, the
// tables the words, so one layout serves every language.
void SetTexts(HWND dialog, std::initializer_list<ControlText> texts);

struct FilterText {
    WindowText name;
    const wchar_t* patterns;  // "*.bmp;*.png"
};

// An open- or save-file dialog's filter: each name with its patterns, NUL-separated, ending
// in two NULs.
std::wstring FileFilter(std::initializer_list<FilterText> filters);

// Widens a one-line label whose English text does not fit it (with room for other DPIs),
// taking the room from the control to its right on the same row, which keeps its right edge.
// The templates are made for the Chinese texts: with those nothing moves. Without a neighbour
// (id 0) the label is right-aligned and grows to the left.
void FitLabelToText(HWND dialog, int labelId, int neighbourId);

// Two buttons side by side inside a frame: where an English text does not fit its button, the
// pair spreads across the frame's whole width with a narrow gap. With the Chinese texts
// nothing moves.
void FitButtonPair(HWND dialog, int leftId, int rightId, int frameId);

}  // namespace qdr
