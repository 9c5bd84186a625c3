#include "catalog.h"

#include <tinyxml2.h>

#include <cstring>

#include "text.h"

namespace qdr {
namespace {

using tinyxml2::XMLElement;

std::u16string ReadText(const char* v) { return Utf8ToUtf16(std::string_view(v, std::strlen(v))); }

std::u16string Attr(const XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? ReadText(v) : std::u16string();
}

int32_t ReadNumber(const char* v) { return WToI(std::string_view(v)); }

// The first child element named `first`, then every following sibling element whatever
// its name.
template <typename F>
void ForEachFrom(const XMLElement* parent, const char* first, F&& f) {
    for (const XMLElement* e = parent->FirstChildElement(first); e; e = e->NextSiblingElement()) f(e);
}

// One pass over the attributes; an attribute given twice is not well-formed XML.
SettingControl ReadControl(const XMLElement* e) {
    SettingControl c;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        const std::string_view name = a->Name();
        const char* v = a->Value();
        if (name == "type") c.type = ReadText(v);
        else if (name == "name") c.name = ReadText(v);
        else if (name == "cmd") c.cmd = ReadText(v);
        else if (name == "staticname") c.staticname = ReadText(v);
        else if (name == "min") c.min = ReadNumber(v);
        else if (name == "max") c.max = ReadNumber(v);
        else if (name == "minlength") c.minlength = ReadNumber(v);
        else if (name == "maxlength") c.maxlength = ReadNumber(v);
        else if (name == "length") c.length = ReadNumber(v);
        else if (name == "def") c.def = ReadNumber(v);
        else if (name == "width") c.width = ReadNumber(v);
        else if (name == "height") c.height = ReadNumber(v);
        else if (name == "edittype") c.edittype = ReadNumber(v);
    }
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
            std::u16string name;
            for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
                const std::string_view attr = a->Name();
                const char* v = a->Value();
                if (attr == "name") name = ReadText(v);
                else if (attr == "cmd") item.cmd = ReadText(v);
                else if (attr == "type") item.type = ReadNumber(v);
                else if (attr == "hide") item.hide = ReadText(v);
                else if (attr == "fn") item.fn = ReadText(v);
                else if (attr == "m") item.m = ReadText(v);
                else if (attr == "setmode") item.setmode = ReadNumber(v);
            }
            const XMLElement* first = e->FirstChildElement("control");
            size_t count = 0;
            for (const XMLElement* c = first; c; c = c->NextSiblingElement()) ++count;
            item.controls.reserve(count);
            ForEachFrom(e, "control", [&](const XMLElement* c) { item.controls.push_back(ReadControl(c)); });
            catalog.Merge(name, std::move(item));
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
