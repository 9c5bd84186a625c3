// What the user reads of the catalogue: its contexts, items, control labels, list entries,
// tips and buttons in the current language. The catalogue's own texts are Chinese and stay its
// identity (the send order, profile keys, the audit log's item column, the catalogue file);
// the English ones come from one table keyed by the catalogue's names and positions
// (catalog_texts_en.cpp).
//
// A catalogue text without a Chinese character ("9600", "CP775", "XON/XOFF") is its own
// English text and has no row. A text the table does not know (a catalogue file the user has
// changed) is shown as the catalogue gives it, so nothing is ever blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"

namespace qdr {

// Which text of a control a row translates.
enum class CatalogField {
    kLabel,  // staticname: the label before a list or an entry
    kName,   // name: a list entry, a tip, a button
};

struct CatalogControlEnglish {
    int32_t index;  // the control's position in its item, from 0
    CatalogField field;
    std::u16string_view source;  // the catalogue's text at that place
    std::u16string_view english;
};

struct CatalogItemEnglish {
    std::u16string_view name;     // the catalogue's item name
    std::u16string_view english;  // its display name: "Set print density"
    std::u16string_view done;     // its status line after success: "Print density set."
    std::u16string_view failed;   // and after failure: "Could not set print density."
    std::vector<CatalogControlEnglish> controls;
};

struct CatalogContextEnglish {
    std::u16string_view name;
    std::u16string_view english;
};

const std::vector<CatalogItemEnglish>& CatalogItemsEnglish();
const std::vector<CatalogContextEnglish>& CatalogContextsEnglish();

// The English texts, whatever the current language (qdrset's list and show give them in every
// language); the catalogue's own text where the table has none.
std::u16string_view EnglishContextName(std::u16string_view context);
std::u16string_view EnglishItemName(std::u16string_view item);
std::u16string_view EnglishControlText(std::u16string_view item, size_t index, CatalogField field,
                                       std::u16string_view source);

// In the current language (pseudo-translated in Language::kPseudo).
std::u16string ContextDisplayName(std::u16string_view context);
std::u16string ItemDisplayName(std::u16string_view item);
std::u16string ControlDisplayText(std::u16string_view item, size_t index, CatalogField field,
                                  std::u16string_view source);
// The control's label (staticname) and name (entry, tip or button) shown.
std::u16string ControlLabel(std::u16string_view item, size_t index, const SettingControl& control);
std::u16string ControlName(std::u16string_view item, size_t index, const SettingControl& control);
// The setting run's status line after the item was answered well, or failed.
std::u16string ItemDoneLine(std::u16string_view item);
std::u16string ItemFailedLine(std::u16string_view item);

// Case-insensitive comparison of the ASCII letters; every other unit compares as it is.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// The item named `given` by its catalogue name or by its English name (case-insensitive);
// `name` is set to its catalogue name. Null when neither names an item.
const SettingItem* FindItemByAnyName(const SettingCatalog& catalog, std::u16string_view given, std::u16string& name);

}  // namespace qdr
