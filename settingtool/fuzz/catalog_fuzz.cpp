// Catalogue documents of any shape: parsing, then everything that walks the items (the
// panel's lists and entry rules, the messages of every item) must hold up.
#include <cstdint>
#include <cstdlib>

#include "core/catalog.h"
#include "core/command.h"
#include "core/panel_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qdr::SettingCatalog catalog;
    if (!qdr::ParseCatalogText(reinterpret_cast<const char*>(data), size, catalog)) return 0;
    for (auto& [name, item] : catalog) {
        std::vector<qdr::ChoiceList> lists = qdr::BuildChoiceLists(item);
        qdr::PanelEntry entry;
        for (const auto& l : lists) {
            if (l.selected < -1 || l.selected >= static_cast<int>(l.options.size())) std::abort();
            entry.choices.emplace_back(l.SelectedText());
        }
        if (const qdr::SettingControl* edit = qdr::FindEditControl(item)) {
            entry.editText = edit->name;
            qdr::CheckTypedText(qdr::EditConfigFor(*edit), entry.editText);
        }
        qdr::CollectValue(item, entry);
        qdr::BuildMessage(item);
    }
    return 0;
}
