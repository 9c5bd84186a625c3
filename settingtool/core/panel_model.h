// What an item panel offers for one catalogue item, independent of any window: its
// choice lists with their preselected entries and the limits of its entry field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"

namespace qdr {

struct ChoiceOption {
    std::u16string name;
    std::u16string cmd;
    size_t control = 0;  // the control's position in its item (for its display text)
};

// One drop-down list: a combohead and the combos after it.
struct ChoiceList {
    std::u16string label;  // the combohead's staticname
    std::vector<ChoiceOption> options;
    int selected = -1;  // -1: nothing selected (the list's text is empty)

    std::u16string_view SelectedText() const {
        return selected >= 0 && selected < static_cast<int>(options.size())
                   ? std::u16string_view(options[selected].name)
                   : std::u16string_view();
    }
};

// The lists in combohead order, each preselected as the panel does it: a combohead's
// `def` becomes the pending choice (a negative `def` keeps the earlier one), which is
// applied to a list when the next list opens and, for the last list, at the end. A choice
// beyond the last entry selects nothing. A combo before any combohead is ignored.
std::vector<ChoiceList> BuildChoiceLists(const SettingItem& item);

// The configuration of the validating entry field.
struct EditConfig {
    int32_t mode = 0;  // 1: digits only
    int32_t max = 0;
    int32_t min = 0;
    int32_t length = 0;
    int32_t maxlength = 0;
    int32_t minlength = 0;

    // `mode` is always stored, `max` only when 0 or more, the others only when not 0.
    void Configure(int32_t mode, int32_t max, int32_t min, int32_t length, int32_t maxlength, int32_t minlength);
};

// The item's last "edit" control, or null.
const SettingControl* FindEditControl(const SettingItem& item);
// The configuration that the panel gives the field of this control.
EditConfig EditConfigFor(const SettingControl& edit);

// Why the entry field refuses a key.
enum class EntryRefusal {
    kNone,        // the key is taken
    kNotDigit,    // a field of digits only
    kOutOfRange,  // the value would leave the field's range
    kTooLong,     // the text would be longer than the field's limit
};

// The keystroke rule of the entry field. `current` is the field's text before the key.
EntryRefusal CheckKeystroke(const EditConfig& config, std::u16string_view current, char16_t key);
// Types `text` key by key into an empty field: the refusal of the first key refused, or kNone.
EntryRefusal CheckTypedText(const EditConfig& config, std::u16string_view text);
// The length from which the field refuses every key with kTooLong.
int32_t TextLengthLimit(const EditConfig& config);

// The text of the refusal balloon, and its title, in the current language.
std::u16string RefusalText(EntryRefusal refusal);
std::u16string RefusalTitle();

}  // namespace qdr

namespace qdr {

// Where the item panel puts each of its controls, in pixels of its client area.
struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PanelRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct PanelPlacement {
    enum Kind { kLabel, kEdit, kTip, kList, kButton, kPicture } kind;
    PanelRect rect;
    std::u16string text;  // the label's "staticname:", a tip, a list's first entry, a button
    size_t control;       // index of the catalogue control it comes from
};

struct PanelLayout {
    std::vector<PanelPlacement> placements;  // in creation order
    int contentHeight = 0;
};

// Rows 25 pixels high from the top: a label (when the control has a staticname) at the left
// and the control beside it, a tip of 20 or more characters a row and a half, a picture its
// own height; combos join their list and take no row. contentHeight sums the rows plus 5.
PanelLayout LayOutPanel(const SettingItem& item);

inline constexpr int kBrowseButtonId = 10000;
inline constexpr int kTipLongChars = 20;

}  // namespace qdr
