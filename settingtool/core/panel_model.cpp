#include "panel_model.h"

#include <algorithm>

#include "text.h"
#include "texts.h"

namespace qdr {

std::vector<ChoiceList> BuildChoiceLists(const SettingItem& item) {
    std::vector<ChoiceList> lists;
    int pending = -1;
    auto select = [&](ChoiceList& list) {
        list.selected = pending >= 0 && pending < static_cast<int>(list.options.size()) ? pending : -1;
    };
    for (size_t i = 0; i < item.controls.size(); ++i) {
        const SettingControl& c = item.controls[i];
        if (c.type == ControlKind::kComboHead) {
            if (pending >= 0 && !lists.empty()) select(lists.back());
            lists.push_back(ChoiceList{c.staticname, {{c.name, c.cmd, i}}, -1});
            if (c.def >= 0) pending = c.def;
        } else if (c.type == ControlKind::kCombo && !lists.empty()) {
            lists.back().options.push_back({c.name, c.cmd, i});
        }
    }
    if (!lists.empty()) select(lists.back());
    return lists;
}

void EditConfig::Configure(int32_t mode_, int32_t max_, int32_t min_, int32_t length_, int32_t maxlength_,
                           int32_t minlength_) {
    mode = mode_;
    if (max_ >= 0) max = max_;
    if (min_ != 0) min = min_;
    if (length_ != 0) length = length_;
    if (maxlength_ != 0) maxlength = maxlength_;
    if (minlength_ != 0) minlength = minlength_;
}

const SettingControl* FindEditControl(const SettingItem& item) {
    const SettingControl* edit = nullptr;
    for (const SettingControl& c : item.controls)
        if (c.type == ControlKind::kEdit) edit = &c;
    return edit;
}

EditConfig EditConfigFor(const SettingControl& edit) {
    EditConfig config;
    config.Configure(edit.edittype == 1 ? 1 : 0, edit.max, edit.min, edit.length, edit.maxlength, edit.minlength);
    return config;
}

EntryRefusal CheckKeystroke(const EditConfig& config, std::u16string_view current, char16_t key) {
    if (key == 8 || key == u'.') return EntryRefusal::kNone;
    if (config.mode == 1) {
        if (key < u'0' || key > u'9') return EntryRefusal::kNotDigit;
        if (config.max != 0 || config.min != 0) {
            std::u16string candidate(current);
            candidate.push_back(key);
            const int32_t value = WToI(candidate);
            if (value < config.min || value > config.max) return EntryRefusal::kOutOfRange;
        }
    }
    const auto length = static_cast<int64_t>(current.size());
    if (config.length != 0 && length >= config.length) return EntryRefusal::kTooLong;
    if (config.maxlength != 0 && length >= config.maxlength) return EntryRefusal::kTooLong;
    if (config.maxlength == 0 && config.minlength != 0) return EntryRefusal::kTooLong;
    return EntryRefusal::kNone;
}

std::u16string RefusalText(EntryRefusal refusal) {
    switch (refusal) {
        case EntryRefusal::kNotDigit:
            return Tr(CodeText::kRefuseNotDigit);
        case EntryRefusal::kOutOfRange:
            return Tr(CodeText::kRefuseOutOfRange);
        case EntryRefusal::kTooLong:
            return Tr(CodeText::kRefuseTooLong);
        case EntryRefusal::kNone:
            break;
    }
    return {};
}

std::u16string RefusalTitle() { return Tr(CodeText::kEntryRefusedTitle); }

int32_t TextLengthLimit(const EditConfig& config) {
    if (config.length != 0 && config.maxlength != 0) return std::min(config.length, config.maxlength);
    if (config.length != 0) return config.length;
    return config.maxlength;  // 0 with a minimum length alone: every key is refused
}

EntryRefusal CheckTypedText(const EditConfig& config, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const EntryRefusal refusal = CheckKeystroke(config, text.substr(0, i), text[i]);
        if (refusal != EntryRefusal::kNone) return refusal;
    }
    return EntryRefusal::kNone;
}

}  // namespace qdr

namespace qdr {

PanelLayout LayOutPanel(const SettingItem& item) {
    PanelLayout layout;
    int top = 0, rowBottom = 25;
    for (size_t i = 0; i < item.controls.size(); ++i) {
        const SettingControl& c = item.controls[i];
        PanelRect r{10, top, 210, rowBottom};
        if (!c.staticname.empty()) {
            layout.placements.push_back(
                {PanelPlacement::kLabel, {10, top + 5, 110, rowBottom}, c.staticname + u":", i});
            r.left = 110;
            r.right = 310;
        }
        PanelPlacement::Kind kind;
        std::u16string text;
        if (c.type == ControlKind::kEdit) {
            kind = PanelPlacement::kEdit;
            text = item.value;
        } else if (c.type == ControlKind::kTip) {
            kind = PanelPlacement::kTip;
            text = c.name;
            r.right = 300;
            if (static_cast<int>(c.name.size()) >= kTipLongChars) r.bottom = rowBottom + 10;
        } else if (c.type == ControlKind::kComboHead) {
            kind = PanelPlacement::kList;
            text = c.name;
        } else if (c.type == ControlKind::kFileOpen) {
            kind = PanelPlacement::kButton;
            text = c.name;
        } else if (c.type == ControlKind::kPicture) {
            kind = PanelPlacement::kPicture;
            text = c.name;
            r.right = r.left + c.width;
            r.bottom = top + c.height;
        } else {
            continue;  // a combo joins its list; any other kind shows nothing
        }
        layout.placements.push_back({kind, r, std::move(text), i});
        // Each row starts at the bottom of the one before; the row bottoms step by 25.
        layout.contentHeight += r.bottom - r.top;
        top = r.bottom;
        rowBottom += 25;
    }
    layout.contentHeight += 5;
    return layout;
}

}  // namespace qdr
