// The setting catalogue: which settings the tool can send and how each is entered.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class CDlgSetting;  // the item panel of the settings tool's window

namespace qdr {

// How an item's message is built from its cmd and value.
enum ItemType : int32_t {
    BareCommand = 0,
    Choice = 1,
    Number = 2,
    Text = 3,
    SerialParams = 4,
    DownloadBitmap = 5,
    SetLogo = 6,
    ClearLogo = 7,
    NfcPassword = 8,
    RibbonLength = 9,
};

// The texts of SettingControl::type that the item panel knows.
namespace ControlKind {
inline constexpr std::u16string_view kComboHead = u"combohead";
inline constexpr std::u16string_view kCombo = u"combo";
inline constexpr std::u16string_view kEdit = u"edit";
inline constexpr std::u16string_view kTip = u"tip";
inline constexpr std::u16string_view kFileOpen = u"fileopen";
inline constexpr std::u16string_view kPicture = u"picture";
}  // namespace ControlKind

struct SettingControl {
    std::u16string type;
    std::u16string name;
    std::u16string cmd;
    int32_t min = 0;
    int32_t max = 0;
    int32_t minlength = 0;
    int32_t maxlength = 0;
    int32_t length = 0;
    std::u16string staticname;
    int32_t def = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t edittype = 0;
};

struct SettingItem {
    std::u16string contextName;
    std::u16string cmd;
    std::vector<SettingControl> controls;
    int32_t type = 0;
    std::u16string hide;
    std::u16string value;          // built by the collect step; never in the file
    int32_t panelCreated = 0;      // main window only
    CDlgSetting* panel = nullptr;  // main window only; copies carry it along unused
    std::u16string fn;
    std::u16string m;
    int32_t setmode = 0;

    // Exactly "1" keeps the item out of the tree.
    bool Hidden() const { return hide == u"1"; }
};

// Items keyed by name, in plain UTF-16 code-unit order (char16_t compares unsigned).
class SettingCatalog {
public:
    using Map = std::map<std::u16string, SettingItem, std::less<>>;
    using const_iterator = Map::const_iterator;
    using iterator = Map::iterator;

    SettingItem* Find(std::u16string_view name);
    const SettingItem* Find(std::u16string_view name) const;
    // Stores an empty item (type 0, setmode 0, no controls) under the name if none is there.
    SettingItem& FindOrAdd(std::u16string_view name);
    // Stores the item under the name; a stored item of that name takes the new item's
    // catalogue fields (its run-time fields stay).
    void Merge(const std::u16string& name, SettingItem&& item);
    void Put(const std::u16string& name, const SettingItem& item) { items_[name] = item; }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

private:
    Map items_;
};

// Fills the catalogue from a loaded document: the root is the first element whatever its
// name; contexts are its first "context" child and every following sibling element, items
// and controls likewise. A document without root or without "context" adds nothing.
void ReadCatalogDocument(const tinyxml2::XMLDocument& doc, SettingCatalog& catalog);

// Loads and reads a catalogue document. False when the XML library reports any error (the
// file is unreadable, empty or not well-formed); the catalogue is then left unchanged.
bool ParseCatalogFile(std::FILE* file, SettingCatalog& catalog);
bool ParseCatalogText(const char* text, size_t length, SettingCatalog& catalog);

// The names by which the setting run finds the setting-mode commands.
inline constexpr std::u16string_view kEnterSettingModeItem = u"进入设置模式";
inline constexpr std::u16string_view kExitSettingModeItem = u"退出设置模式";

}  // namespace qdr
