#include "texts.h"

#include <atomic>

namespace qdr {
namespace {

std::atomic<Language> gLanguage{Language::kChinese};

// Letters with accents that keep them readable, as Windows' pseudo locale does. All are in
// the Basic Multilingual Plane, so one letter stays one UTF-16 unit.
constexpr char16_t kAccentedLower[] = u"áƀçðéƒĝĥîĵķļɱñöƥʠŕšţûṽŵẋýž";
constexpr char16_t kAccentedUpper[] = u"ÅƁÇÐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŜŢÛṼŴẊÝŽ";

// The length of a placeholder "{N}" at the start of `text`, 0 for none.
size_t PlaceholderLength(std::u16string_view text) {
    if (text.size() < 3 || text[0] != u'{') return 0;
    size_t i = 1;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    return i > 1 && i < text.size() && text[i] == u'}' ? i + 1 : 0;
}

// Each table as a vector indexed by id (an empty view for an id without a row).
class TableIndex {
public:
    TableIndex(const std::vector<TextRow>& rows, size_t count) : texts_(count) {
        for (const TextRow& row : rows)
            if (row.id < count) texts_[row.id] = row.text;
    }
    std::u16string_view operator[](uint16_t id) const { return id < texts_.size() ? texts_[id] : u""; }

private:
    std::vector<std::u16string_view> texts_;
};

// `every` holds the texts that read the same in both languages (none for the window's).
template <typename Id>
std::u16string Lookup(Id id, const TableIndex& chinese, const TableIndex& english, const TableIndex* every) {
    const auto n = static_cast<uint16_t>(id);
    const std::u16string_view same = every ? (*every)[n] : std::u16string_view();
    if (CurrentLanguage() == Language::kChinese)
        return std::u16string(!chinese[n].empty() ? chinese[n] : !same.empty() ? same : english[n]);
    return ShownEnglish(!english[n].empty() ? english[n] : !same.empty() ? same : chinese[n]);
}

const TableIndex& CodeChinese() {
    static const TableIndex index(CodeTextsChinese(), static_cast<size_t>(CodeText::kCount));
    return index;
}
const TableIndex& CodeEnglish() {
    static const TableIndex index(CodeTextsEnglish(), static_cast<size_t>(CodeText::kCount));
    return index;
}
const TableIndex& CodeEveryLanguage() {
    static const TableIndex index(CodeTextsEveryLanguage(), static_cast<size_t>(CodeText::kCount));
    return index;
}
const TableIndex& WindowChinese() {
    static const TableIndex index(WindowTextsChinese(), static_cast<size_t>(WindowText::kCount));
    return index;
}
const TableIndex& WindowEnglish() {
    static const TableIndex index(WindowTextsEnglish(), static_cast<size_t>(WindowText::kCount));
    return index;
}

}  // namespace

void SetLanguage(Language language) { gLanguage.store(language); }
Language CurrentLanguage() { return gLanguage.load(); }
bool EnglishTexts() { return CurrentLanguage() != Language::kChinese; }

bool ParseLanguageName(std::string_view name, Language& language) {
    if (name == "zh") language = Language::kChinese;
    else if (name == "en") language = Language::kEnglish;
    else if (name == "pseudo") language = Language::kPseudo;
    else return false;
    return true;
}

std::u16string PseudoTranslate(std::u16string_view english) {
    std::u16string out = u"[";
    for (size_t i = 0; i < english.size();) {
        if (const size_t n = PlaceholderLength(english.substr(i))) {
            out += english.substr(i, n);
            i += n;
            continue;
        }
        const char16_t c = english[i++];
        if (c >= u'a' && c <= u'z') out += kAccentedLower[c - u'a'];
        else if (c >= u'A' && c <= u'Z') out += kAccentedUpper[c - u'A'];
        else out += c;
    }
    // About 40% longer in all, the two marks included: 17 letters become 24.
    const size_t longer = (english.size() * 4 + 9) / 10;
    if (longer > 2) out.append(longer - 2, u'·');
    out += u']';
    return out;
}

std::u16string ShownEnglish(std::u16string_view english) {
    return CurrentLanguage() == Language::kPseudo ? PseudoTranslate(english) : std::u16string(english);
}

std::u16string Tr(CodeText id) { return Lookup(id, CodeChinese(), CodeEnglish(), &CodeEveryLanguage()); }
std::u16string Tr(WindowText id) { return Lookup(id, WindowChinese(), WindowEnglish(), nullptr); }

std::u16string FillPlaceholders(std::u16string_view pattern, std::initializer_list<std::u16string_view> values) {
    std::u16string out;
    for (size_t i = 0; i < pattern.size();) {
        const size_t n = PlaceholderLength(pattern.substr(i));
        if (n == 0) {
            out += pattern[i++];
            continue;
        }
        size_t number = 0;
        for (size_t k = i + 1; k + 1 < i + n; ++k) number = number * 10 + static_cast<size_t>(pattern[k] - u'0');
        if (number >= 1 && number <= values.size()) out += values.begin()[number - 1];
        else out += pattern.substr(i, n);  // no such value: the placeholder shows, so the fault is seen
        i += n;
    }
    return out;
}

std::u16string Format(CodeText id, std::initializer_list<std::u16string_view> values) {
    return FillPlaceholders(Tr(id), values);
}
std::u16string Format(WindowText id, std::initializer_list<std::u16string_view> values) {
    return FillPlaceholders(Tr(id), values);
}

bool IsChineseCharacter(char16_t c) {
    return (c >= 0x2E80 && c <= 0x303F) ||  // CJK radicals, ideographic description, symbols and punctuation
           (c >= 0x3400 && c <= 0x4DBF) ||  // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF);    // full-width forms ("：", "（", "Ｗ")
}

bool HoldsChineseCharacter(std::u16string_view text) {
    for (char16_t c : text)
        if (IsChineseCharacter(c)) return true;
    return false;
}

}  // namespace qdr
