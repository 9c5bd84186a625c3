// The ids of the dialog program's window texts: captions, buttons, labels, message boxes,
// file dialogs' titles and filters, the picture dialog and the About box. Their texts are in
// texts_window_zh.cpp and texts_window_en.cpp, one row per id in each; the test of the
// tables fails when an id lacks a row in either, or an English text holds a Chinese
// character.
//
// To add a text: add its id here (anywhere before kCount), e.g. `kSetButton,`, then one
// row to each table, e.g. `{Id(WindowText::kSetButton), u"设置"},` in the Chinese one and
// `{Id(WindowText::kSetButton), u"Set"},` in the English one. The code shows it with
// Tr(WindowText::kSetButton), or Format(WindowText::kX, {value, ...}) where the text holds
// "{1}", "{2}", ...
#pragma once

#include <cstdint>

namespace qdr {

enum class WindowText : uint16_t { kCount };

}  // namespace qdr
