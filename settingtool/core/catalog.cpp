#include "catalog.h"

#include <tinyxml2.h>

#include <cstring>

#include "text.h"

namespace qdr {
namespace {

using tinyxml2::XMLElement;

std::u16string Attr(const XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? Utf8ToUtf16(std::string_view(v, std::strlen(v))) : std::u16string();
}

int32_t NumberAttr(const XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    if (!v) return 0;
    // Numbers are ASCII; other characters only end the digits, so reading the UTF-8
    // bytes as they are gives what the wide reading gives.
    std::u16string wide;
    for (const char* p = v; *p; ++p) wide.push_back(static_cast<unsigned char>(*p) < 0x80 ? *p : u'?');
    return WToI(wide);
}

// The first child element named `first`, then every following sibling element whatever
// its name.
template <typename F>
void ForEachFrom(const XMLElement* parent, const char* first, F&& f) {
    for (const XMLElement* e = parent->FirstChildElement(first); e; e = e->NextSiblingElement()) f(e);
}

SettingControl ReadControl(const XMLElement* e) {
    SettingControl c;
    c.type = Attr(e, "type");
    c.name = Attr(e, "name");
    c.cmd = Attr(e, "cmd");
    c.min = NumberAttr(e, "min");
    c.max = NumberAttr(e, "max");
    c.minlength = NumberAttr(e, "minlength");
    c.maxlength = NumberAttr(e, "maxlength");
    c.length = NumberAttr(e, "length");
    c.staticname = Attr(e, "staticname");
    c.def = NumberAttr(e, "def");
    c.width = NumberAttr(e, "width");
    c.height = NumberAttr(e, "height");
    c.edittype = NumberAttr(e, "edittype");
    return c;
}

}  // namespace

SettingItem* SettingCatalog::Find(std::u16string_view name) {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : &it->second;
}

const SettingItem* SettingCatalog::Find(std::u16string_view name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : &it->second;
}

SettingItem& SettingCatalog::FindOrAdd(std::u16string_view name) {
    return items_.try_emplace(std::u16string(name)).first->second;
}

void SettingCatalog::Merge(const std::u16string& name, SettingItem&& item) {
    auto [it, added] = items_.try_emplace(name, std::move(item));
    if (added) return;
    SettingItem& s = it->second;
    s.contextName = std::move(item.contextName);
    s.cmd = std::move(item.cmd);
    s.controls = std::move(item.controls);
    s.type = item.type;
    s.hide = std::move(item.hide);
    s.fn = std::move(item.fn);
    s.m = std::move(item.m);
    s.setmode = item.setmode;
}

void ReadCatalogDocument(const tinyxml2::XMLDocument& doc, SettingCatalog& catalog) {
    const XMLElement* root = doc.FirstChildElement();
    if (!root) return;
    ForEachFrom(root, "context", [&](const XMLElement* context) {
        const std::u16string contextName = Attr(context, "name");
        ForEachFrom(context, "item", [&](const XMLElement* e) {
            SettingItem item;
            item.contextName = contextName;
            item.cmd = Attr(e, "cmd");
            item.type = NumberAttr(e, "type");
            item.hide = Attr(e, "hide");
            item.fn = Attr(e, "fn");
            item.m = Attr(e, "m");
            item.setmode = NumberAttr(e, "setmode");
            ForEachFrom(e, "control", [&](const XMLElement* c) { item.controls.push_back(ReadControl(c)); });
            catalog.Merge(Attr(e, "name"), std::move(item));
        });
    });
}

bool ParseCatalogFile(std::FILE* file, SettingCatalog& catalog) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!file || doc.LoadFile(file) != tinyxml2::XML_SUCCESS) return false;
    ReadCatalogDocument(doc, catalog);
    return true;
}

bool ParseCatalogText(const char* text, size_t length, SettingCatalog& catalog) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(text, length) != tinyxml2::XML_SUCCESS) return false;
    ReadCatalogDocument(doc, catalog);
    return true;
}

}  // namespace qdr
