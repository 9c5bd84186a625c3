// Console output: wide console writes when the handle is a console, UTF-8 otherwise
// (pipes, files), so that output redirected by a script is plain UTF-8.
#pragma once

#include <string_view>

namespace qdr {

void WriteOut(std::u16string_view text);
void WriteErr(std::u16string_view text);

}  // namespace qdr
