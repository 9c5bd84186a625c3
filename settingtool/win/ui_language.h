// The language of the settings tool's and qdrset's texts on this machine.
#pragma once

#include "core/texts.h"

namespace qdr::win {

// The language the user's default language gives by the package's one rule.
Language UserLanguage();
// Sets the process's language to UserLanguage(); call once at start, before any thread shows a
// text. A test or a command-line switch may then choose another with SetLanguage.
void UseUserLanguage();

}  // namespace qdr::win
