// The native stand-in for the system ANSI code page: iconv with a named code page.
#pragma once

#include <string>

#include "core/ansi.h"

namespace qdr {

// code_page is an iconv name such as "CP936" or "CP1252". Characters that the code
// page cannot represent become "?", as Windows' default character does.
std::unique_ptr<AnsiCodec> MakeIconvAnsiCodec(const std::string& code_page);

}  // namespace qdr
