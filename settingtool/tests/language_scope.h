// Sets the process's language for one test and puts Chinese, the language a process starts in,
// back after it.
#pragma once

#include "core/texts.h"

namespace qdr::test {

class LanguageScope {
public:
    explicit LanguageScope(Language language) { SetLanguage(language); }
    ~LanguageScope() { SetLanguage(Language::kChinese); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace qdr::test
