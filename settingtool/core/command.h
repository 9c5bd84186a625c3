// The command builder: the collect step (entered values -> the item's value) and the
// message bytes of an item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap.h"
#include "catalog.h"
#include "hex_text.h"

namespace qdr {

enum class CollectResult : int {
    Ok = 0,
    Missing = 1,   // nothing entered, nothing chosen, or no bitmap loaded
    Invalid = -1,  // the entry breaks a limit
};

// What the user entered in an item's panel.
struct PanelEntry {
    std::u16string editText;              // the text of the item's entry field
    std::vector<std::u16string> choices;  // the selected text of each choice list, in order
    const MonoBitmap* bitmap = nullptr;   // the converted bitmap, null when none is loaded
};

// Builds `item.value` from the entry. A result other than Ok leaves `value` unchanged.
CollectResult CollectValue(SettingItem& item, const PanelEntry& entry);

// The message bytes of an item from its cmd, type and value. Never fails: an unknown
// type gives an empty message.
Bytes BuildMessage(const SettingItem& item);

// The messages that Set shows when a collect fails.
// The messages of an item left empty or filled in wrongly, naming it as the user reads it.
std::u16string MissingMessage(std::u16string_view itemName);
std::u16string InvalidMessage(std::u16string_view itemName);

// The single length byte of a text message cannot count more.
inline constexpr size_t kMaxTextMessageBytes = 255;

}  // namespace qdr
