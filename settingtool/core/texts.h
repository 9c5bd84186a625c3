// The language the settings tool and qdrset speak, and the texts their code makes.
//
// Every text a user reads comes from a table per language, looked up by id, never from a
// literal at the place that shows it. The tables are in two sections, each an id enum and a
// Chinese and an English table of its own:
//   texts_code.h    texts made by the core, the Windows layer and qdrset (texts_code_zh.cpp,
//                   texts_code_en.cpp; texts_code_all.cpp holds, once, those that read the
//                   same in every language, such as qdrset's help)
//   texts_window.h  texts of the dialog program's windows (texts_window_zh.cpp,
//                   texts_window_en.cpp)
// The catalogue's own texts (items, labels, list entries, tips) are in catalog_texts.h. The
// terms the English texts use are in GLOSSARY.md beside these files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"
#include "texts_code.h"
#include "texts_window.h"

namespace qdr {

enum class Language {
    kChinese,
    kEnglish,
    // The English texts, each about 40% longer, with accented letters and marked at both ends:
    // "[Ŝéţ ƥŕîñţ ðéñšîţý·····]". A text shown without its marks was not looked up in a table;
    // one shown without its closing mark was cut.
    kPseudo,
};

// The one rule of the package: Chinese for a user whose default language is Chinese
// (`langId` as GetUserDefaultLangID gives it), English for everyone else.
constexpr Language LanguageForLangId(uint32_t langId) {
    return common::IsChineseLanguage(langId) ? Language::kChinese : Language::kEnglish;
}

// The process's language: set once at start, before any thread that shows texts runs (the
// window's pseudo-translation switch and qdrset's --lang set it too). Chinese until set.
void SetLanguage(Language language);
Language CurrentLanguage();
// True for kEnglish and kPseudo: the texts of the English tables.
bool EnglishTexts();

// "zh", "en" or "pseudo"; false for any other text.
bool ParseLanguageName(std::string_view name, Language& language);

// The pseudo-translation of an English text. Placeholders ("{1}") are kept as they are.
std::u16string PseudoTranslate(std::u16string_view english);
// In the current language: `english` pseudo-translated in kPseudo, else as it stands.
std::u16string ShownEnglish(std::u16string_view english);

// One row of a table: the text of an id in one language. Texts hold "{1}", "{2}", ... where
// the values of Format go.
struct TextRow {
    uint16_t id;
    std::u16string_view text;
};

// The tables themselves (for the lookup and for the test that compares them).
const std::vector<TextRow>& CodeTextsChinese();
const std::vector<TextRow>& CodeTextsEnglish();
// The code's texts that read the same in every language; an id is here or in both tables above.
const std::vector<TextRow>& CodeTextsEveryLanguage();
const std::vector<TextRow>& WindowTextsChinese();
const std::vector<TextRow>& WindowTextsEnglish();

// The text of an id in the current language (pseudo-translated in kPseudo). An id missing
// from its table (the completeness test forbids it) gives the other language's text, so
// nothing is ever blank.
std::u16string Tr(CodeText id);
std::u16string Tr(WindowText id);

// The text with each "{N}" replaced by the Nth value (values are never translated or
// pseudo-translated here: pass texts already in the current language).
std::u16string Format(CodeText id, std::initializer_list<std::u16string_view> values);
std::u16string Format(WindowText id, std::initializer_list<std::u16string_view> values);
std::u16string FillPlaceholders(std::u16string_view pattern, std::initializer_list<std::u16string_view> values);

// True for a character that an English text must not hold: CJK ideographs, CJK symbols and
// punctuation, full-width forms.
bool IsChineseCharacter(char16_t c);
bool HoldsChineseCharacter(std::u16string_view text);

}  // namespace qdr
