#include "win/ui_language.h"

#include <windows.h>

namespace qdr::win {

Language UserLanguage() { return LanguageForLangId(GetUserDefaultLangID()); }

void UseUserLanguage() { SetLanguage(UserLanguage()); }

}  // namespace qdr::win
