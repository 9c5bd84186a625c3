#include <gtest/gtest.h>

#include <map>
#include <set>

#include "language_scope.h"
#include "catalog_fixture.h"
#include "core/catalog_texts.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr {
namespace {

using test::LanguageScope;

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

TEST(Language, ChineseForTheFourChineseLocalesOnly) {
    for (uint32_t id : {0x0404u, 0x0804u, 0x0C04u, 0x1004u}) EXPECT_EQ(LanguageForLangId(id), Language::kChinese) << id;
    for (uint32_t id : {0x0409u, 0x0809u, 0x0411u, 0x1404u, 0x7C04u, 0x0004u, 0u})
        EXPECT_EQ(LanguageForLangId(id), Language::kEnglish) << id;
}

TEST(Language, NamesOfTheLangOption) {
    const struct {
        const char* name;
        bool ok;
        Language language;
    } cases[] = {
        {"zh", true, Language::kChinese},  {"en", true, Language::kEnglish}, {"pseudo", true, Language::kPseudo},
        {"EN", false, Language::kChinese}, {"", false, Language::kChinese},  {"zh_CN", false, Language::kChinese},
    };
    for (const auto& c : cases) {
        Language language = Language::kChinese;
        EXPECT_EQ(ParseLanguageName(c.name, language), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(language, c.language) << c.name;
        }
    }
}

TEST(PseudoTranslation, LongerAccentedAndMarkedAtBothEnds) {
    EXPECT_EQ(PseudoTranslate(u"Set print density"), u"[Ŝéţ ƥŕîñţ ðéñšîţý·····]");
    EXPECT_EQ(PseudoTranslate(u"{1}: done."), u"[{1}: ðöñé.··]");
    EXPECT_EQ(PseudoTranslate(u""), u"[]");
    // Every letter changes, so an unmarked English text stands out.
    const std::u16string all = PseudoTranslate(u"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (char16_t c : all) EXPECT_FALSE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) << U8(all);
    for (const std::u16string text : {u"OK", u"Print density set.", u"Could not set print density."}) {
        const std::u16string p = PseudoTranslate(text);
        EXPECT_GE(p.size() * 10, text.size() * 14) << U8(p);
        EXPECT_LE(p.size() * 10, text.size() * 15 + 30) << U8(p);
    }
}

TEST(PseudoTranslation, AppliesToLookedUpTextsOnly) {
    LanguageScope pseudo(Language::kPseudo);
    EXPECT_EQ(Tr(CodeText::kRunFinished), PseudoTranslate(u"Setting finished."));
    // The pattern is pseudo-translated, the values are not touched again.
    EXPECT_EQ(Format(CodeText::kFileCannotRead, {u"C:\\a.bmp"}),
              FillPlaceholders(PseudoTranslate(u"Could not read the file: {1}"), {u"C:\\a.bmp"}));
    EXPECT_EQ(ItemDisplayName(u"设置打印浓度"), PseudoTranslate(u"Set print density"));
    EXPECT_EQ(ItemDoneLine(u"设置打印浓度"), PseudoTranslate(u"Print density set."));
    // A catalogue text without Chinese is its own English text, and marked too.
    EXPECT_EQ(ControlName(u"设置串口参数", 3, test::Item(u"设置串口参数").controls[3]), PseudoTranslate(u"9600"));
}

TEST(Texts, PlaceholdersFilledInAnyOrder) {
    const struct {
        std::u16string pattern, expected;
    } cases[] = {
        {u"{1} × {2} dots", u"A × B dots"}, {u"{2}, then {1}", u"B, then A"},
        {u"{3} missing", u"{3} missing"},  // no such value: seen, not dropped
        {u"{} {x} {1", u"{} {x} {1"},       {u"{1}{1}", u"AA"},
    };
    for (const auto& c : cases) EXPECT_EQ(FillPlaceholders(c.pattern, {u"A", u"B"}), c.expected) << U8(c.pattern);
}

TEST(Texts, EachLanguageFromItsTable) {
    {
        LanguageScope zh(Language::kChinese);
        EXPECT_EQ(Tr(CodeText::kRunStarted), u"开始设置！");
        EXPECT_EQ(Format(CodeText::kMissingEntry, {u"浓度"}), u"“浓度”中还未填写！");
    }
    LanguageScope en(Language::kEnglish);
    EXPECT_EQ(Tr(CodeText::kSettingModeEntered), u"Setting mode entered.");
    EXPECT_EQ(Format(CodeText::kPictureResultSize, {u"384", u"288", u"13886"}), u"384 × 288 dots, 13886 bytes");
}

TEST(ChineseCharacters, IdeographsPunctuationAndFullWidthForms) {
    for (char16_t c : std::u16string(u"设置，。：（）！？、“Ｗ「"))
        if (c != u'“') {
            EXPECT_TRUE(IsChineseCharacter(c)) << static_cast<int>(c);
        }
    for (char16_t c : std::u16string(u"Az09 ×−·“”[]éŜⅡ")) EXPECT_FALSE(IsChineseCharacter(c)) << static_cast<int>(c);
}

// The numbers of the placeholders a text holds.
std::set<int> Placeholders(std::u16string_view text) {
    std::set<int> found;
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != u'{' || text[i + 1] < u'1' || text[i + 1] > u'9' || text[i + 2] != u'}') continue;
        found.insert(text[i + 1] - u'0');
    }
    return found;
}

// Every id has a text in both tables of its section, or one in the table of texts that read
// the same in every language, never both; no English text has a Chinese character; a text
// takes values in one language only if it takes them in the other.
void ExpectComplete(const char* section, const std::vector<TextRow>& chinese, const std::vector<TextRow>& english,
                    size_t count, const std::vector<TextRow>& every = {}) {
    std::map<uint16_t, std::u16string_view> zh, en, same;
    for (const auto& [rows, table, name] : {std::tuple{&chinese, &zh, "Chinese"}, std::tuple{&english, &en, "English"},
                                            std::tuple{&every, &same, "every language's"}}) {
        for (const TextRow& row : *rows) {
            EXPECT_LT(row.id, count) << section << " " << name << ": a row of no id";
            EXPECT_TRUE(table->emplace(row.id, row.text).second)
                << section << " " << name << ": id " << row.id << " twice";
            EXPECT_FALSE(row.text.empty()) << section << " " << name << ": id " << row.id << " has no text";
        }
    }
    for (uint16_t id = 0; id < count; ++id) {
        if (same.count(id)) {
            EXPECT_EQ(zh.count(id) + en.count(id), 0u) << section << ": id " << id << " is in every language already";
            EXPECT_FALSE(HoldsChineseCharacter(same[id])) << section << ": id " << id << ": " << U8(same[id]);
            continue;
        }
        EXPECT_EQ(zh.count(id), 1u) << section << ": id " << id << " has no Chinese text";
        EXPECT_EQ(en.count(id), 1u) << section << ": id " << id << " has no English text";
        if (!zh.count(id) || !en.count(id)) continue;
        EXPECT_FALSE(HoldsChineseCharacter(en[id])) << section << ": id " << id << ": " << U8(en[id]);
        EXPECT_EQ(Placeholders(zh[id]).empty(), Placeholders(en[id]).empty()) << section << ": id " << id;
    }
}

TEST(TextTables, CodeTextsCompleteInBothLanguages) {
    ExpectComplete("code", CodeTextsChinese(), CodeTextsEnglish(), static_cast<size_t>(CodeText::kCount),
                   CodeTextsEveryLanguage());
}

TEST(TextTables, WindowTextsCompleteInBothLanguages) {
    ExpectComplete("window", WindowTextsChinese(), WindowTextsEnglish(), static_cast<size_t>(WindowText::kCount));
}

// Every text of the built-in catalogue that the user reads has an English text unless it holds
// no Chinese character; every row of the English table still matches the catalogue.
TEST(CatalogTexts, CompleteForTheBuiltInCatalogue) {
    const SettingCatalog& catalog = test::BuiltIn();
    ASSERT_EQ(catalog.size(), 27u);
    std::set<std::u16string> contexts;
    for (const auto& [name, item] : catalog) contexts.insert(item.contextName);
    for (const std::u16string& context : contexts) {
        const std::u16string_view english = EnglishContextName(context);
        EXPECT_NE(english, context) << "context " << U8(context) << " has no English name";
        EXPECT_FALSE(HoldsChineseCharacter(english)) << U8(english);
    }
    for (const CatalogContextEnglish& row : CatalogContextsEnglish())
        EXPECT_EQ(contexts.count(std::u16string(row.name)), 1u) << "no context " << U8(row.name);

    std::set<std::u16string_view> names;
    for (const auto& [name, item] : catalog) {
        const std::u16string_view english = EnglishItemName(name);
        EXPECT_NE(english, name) << "item " << U8(name) << " has no English name";
        EXPECT_FALSE(HoldsChineseCharacter(english)) << U8(english);
        for (size_t i = 0; i < item.controls.size(); ++i) {
            const SettingControl& c = item.controls[i];
            for (const auto& [field, source] :
                 {std::pair{CatalogField::kLabel, c.staticname}, std::pair{CatalogField::kName, c.name}}) {
                const std::u16string_view text = EnglishControlText(name, i, field, source);
                EXPECT_FALSE(HoldsChineseCharacter(text))
                    << U8(name) << " control " << i << ": " << U8(source) << " has no English text";
                if (!source.empty()) {
                    EXPECT_FALSE(text.empty()) << U8(name) << " control " << i;
                }
            }
        }
    }
    for (const CatalogItemEnglish& row : CatalogItemsEnglish()) {
        const SettingItem* item = catalog.Find(row.name);
        EXPECT_NE(item, nullptr) << "no item " << U8(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << U8(row.name) << " twice";
        for (const std::u16string_view text : {row.english, row.done, row.failed})
            EXPECT_FALSE(text.empty() || HoldsChineseCharacter(text)) << U8(row.name) << ": " << U8(text);
        if (!item) continue;
        for (const CatalogControlEnglish& c : row.controls) {
            ASSERT_LT(static_cast<size_t>(c.index), item->controls.size()) << U8(row.name);
            const SettingControl& control = item->controls[static_cast<size_t>(c.index)];
            const std::u16string& source = c.field == CatalogField::kLabel ? control.staticname : control.name;
            EXPECT_EQ(U8(source), U8(c.source)) << U8(row.name) << " control " << c.index << " has another text";
            EXPECT_FALSE(c.english.empty() || HoldsChineseCharacter(c.english)) << U8(c.english);
            EXPECT_TRUE(HoldsChineseCharacter(c.source)) << U8(c.source) << " needs no row";
        }
    }
}

// English names can be typed instead of the catalogue's: no two items, and no two entries of
// one list, may share one.
TEST(CatalogTexts, EnglishNamesTellItemsAndEntriesApart) {
    const SettingCatalog& catalog = test::BuiltIn();
    for (const auto& [name, item] : catalog) {
        std::u16string found;
        EXPECT_EQ(FindItemByAnyName(catalog, EnglishItemName(name), found), &item) << U8(name);
        EXPECT_EQ(found, name);
        std::u16string list;
        std::vector<std::u16string_view> entries;
        for (size_t i = 0; i < item.controls.size(); ++i) {
            const SettingControl& c = item.controls[i];
            if (c.type == ControlKind::kComboHead) entries.clear();
            if (c.type != ControlKind::kComboHead && c.type != ControlKind::kCombo) continue;
            const std::u16string_view english = EnglishControlText(name, i, CatalogField::kName, c.name);
            for (std::u16string_view other : entries)
                EXPECT_FALSE(EqualIgnoringCase(other, english)) << U8(name) << ": " << U8(english) << " twice";
            entries.push_back(english);
        }
    }
}

TEST(CatalogTexts, ItemsFoundByEitherName) {
    const SettingCatalog& catalog = test::BuiltIn();
    const struct {
        std::u16string given, name;
    } cases[] = {
        {u"设置打印浓度", u"设置打印浓度"},
        {u"Set print density", u"设置打印浓度"},
        {u"set PRINT density", u"设置打印浓度"},
        {u"设置开机logo", u"设置开机LOGO"},
        {u"clear power-on logo", u"清除开机LOGO"},
        {u"Set print density ", u""},
        {u"print density", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string name;
        const SettingItem* item = FindItemByAnyName(catalog, c.given, name);
        EXPECT_EQ(item != nullptr, !c.name.empty()) << U8(c.given);
        if (item) {
            EXPECT_EQ(name, c.name) << U8(c.given);
        }
    }
}

TEST(CatalogTexts, ShownInTheCurrentLanguage) {
    const SettingItem serial = test::Item(u"设置串口参数");
    {
        LanguageScope zh(Language::kChinese);
        EXPECT_EQ(ItemDisplayName(u"设置打印浓度"), u"设置打印浓度");
        EXPECT_EQ(ItemDoneLine(u"设置打印浓度"), u"设置打印浓度成功！");
        EXPECT_EQ(ItemFailedLine(u"下载位图"), u"下载位图失败！");
        EXPECT_EQ(ContextDisplayName(u"蓝牙设置"), u"蓝牙设置");
        EXPECT_EQ(ControlLabel(u"设置串口参数", 8, serial.controls[8]), u"握手协议");
    }
    LanguageScope en(Language::kEnglish);
    EXPECT_EQ(ItemDisplayName(u"设置打印浓度"), u"Set print density");
    EXPECT_EQ(ItemDoneLine(u"设置打印浓度"), u"Print density set.");
    EXPECT_EQ(ItemFailedLine(u"设置打印浓度"), u"Could not set print density.");
    EXPECT_EQ(ContextDisplayName(u"蓝牙设置"), u"Bluetooth");
    EXPECT_EQ(ControlLabel(u"设置串口参数", 8, serial.controls[8]), u"Flow control");
    EXPECT_EQ(ControlName(u"设置串口参数", 17, serial.controls[17]), u"Print “?”");
    // A catalogue file the user changed: its own texts where the table no longer matches.
    SettingControl changed = serial.controls[8];
    changed.staticname = u"流控";
    EXPECT_EQ(ControlLabel(u"设置串口参数", 8, changed), u"流控");
    EXPECT_EQ(ControlLabel(u"设置串口参数", 9, serial.controls[8]), u"握手协议");
    EXPECT_EQ(ItemDisplayName(u"自定义项目"), u"自定义项目");
    EXPECT_EQ(ItemDoneLine(u"自定义项目"), u"自定义项目: done.");
    EXPECT_EQ(ItemFailedLine(u"自定义项目"), u"自定义项目: failed.");
}

}  // namespace
}  // namespace qdr
