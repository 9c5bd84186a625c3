#include "catalog_texts.h"

#include "texts.h"

namespace qdr {
namespace {

const CatalogItemEnglish* FindItemRow(std::u16string_view item) {
    for (const CatalogItemEnglish& row : CatalogItemsEnglish())
        if (row.name == item) return &row;
    return nullptr;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

std::u16string_view EnglishContextName(std::u16string_view context) {
    for (const CatalogContextEnglish& row : CatalogContextsEnglish())
        if (row.name == context) return row.english;
    return context;
}

std::u16string_view EnglishItemName(std::u16string_view item) {
    const CatalogItemEnglish* row = FindItemRow(item);
    return row ? row->english : item;
}

std::u16string_view EnglishControlText(std::u16string_view item, size_t index, CatalogField field,
                                       std::u16string_view source) {
    if (const CatalogItemEnglish* row = FindItemRow(item)) {
        for (const CatalogControlEnglish& c : row->controls)
            if (static_cast<size_t>(c.index) == index && c.field == field && c.source == source) return c.english;
    }
    return source;
}

std::u16string ContextDisplayName(std::u16string_view context) {
    return EnglishTexts() ? ShownEnglish(EnglishContextName(context)) : std::u16string(context);
}

std::u16string ItemDisplayName(std::u16string_view item) {
    return EnglishTexts() ? ShownEnglish(EnglishItemName(item)) : std::u16string(item);
}

std::u16string ControlDisplayText(std::u16string_view item, size_t index, CatalogField field,
                                  std::u16string_view source) {
    if (!EnglishTexts()) return std::u16string(source);
    return ShownEnglish(EnglishControlText(item, index, field, source));
}

std::u16string ControlLabel(std::u16string_view item, size_t index, const SettingControl& control) {
    return ControlDisplayText(item, index, CatalogField::kLabel, control.staticname);
}

std::u16string ControlName(std::u16string_view item, size_t index, const SettingControl& control) {
    return ControlDisplayText(item, index, CatalogField::kName, control.name);
}

std::u16string ItemDoneLine(std::u16string_view item) {
    const CatalogItemEnglish* row = EnglishTexts() ? FindItemRow(item) : nullptr;
    return row ? ShownEnglish(row->done) : Format(CodeText::kItemDone, {ItemDisplayName(item)});
}

std::u16string ItemFailedLine(std::u16string_view item) {
    const CatalogItemEnglish* row = EnglishTexts() ? FindItemRow(item) : nullptr;
    return row ? ShownEnglish(row->failed) : Format(CodeText::kItemFailed, {ItemDisplayName(item)});
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

const SettingItem* FindItemByAnyName(const SettingCatalog& catalog, std::u16string_view given, std::u16string& name) {
    if (const SettingItem* item = catalog.Find(given)) {
        name = std::u16string(given);
        return item;
    }
    for (const auto& [key, item] : catalog) {
        if (EqualIgnoringCase(key, given) || EqualIgnoringCase(EnglishItemName(key), given)) {
            name = key;
            return &item;
        }
    }
    return nullptr;
}

}  // namespace qdr
