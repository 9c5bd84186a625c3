// The built-in catalogue, parsed once for the tests that need its items.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/catalog.h"

namespace qdr::test {

// The built-in catalogue document as it is stored.
inline std::string BuiltInText() {
    std::ifstream f(QDR_BUILTIN_CATALOG, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline const SettingCatalog& BuiltIn() {
    static const SettingCatalog catalog = [] {
        const std::string xml = BuiltInText();
        SettingCatalog c;
        ParseCatalogText(xml.data(), xml.size(), c);
        return c;
    }();
    return catalog;
}

inline SettingItem Item(std::u16string_view name) {
    const SettingItem* item = BuiltIn().Find(name);
    return item ? *item : SettingItem{};
}

inline SettingControl Control(std::u16string type, std::u16string name = {}, std::u16string cmd = {}, int32_t def = 0) {
    SettingControl c;
    c.type = std::move(type);
    c.name = std::move(name);
    c.cmd = std::move(cmd);
    c.def = def;
    return c;
}

}  // namespace qdr::test
