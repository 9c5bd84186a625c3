// The console companion's commands over the portable core: listing and describing items,
// and turning ITEM[=VALUE] arguments into items with their values, exactly as Set collects
// them from the panels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog.h"
#include "core/hex_text.h"

namespace qdr::cli {

enum ExitCode : int { kExitOk = 0, kExitRunFailed = 1, kExitUsage = 2 };

// Reads a whole file; false when it cannot be opened or read.
using FileReader = std::function<bool(const std::u16string& path, std::vector<uint8_t>& bytes)>;

struct Argument {
    std::u16string item;
    bool hasValue = false;
    std::u16string value;
};
// "ITEM=VALUE" splits at the first "="; "ITEM" alone leaves the panel as it opens.
Argument SplitArgument(std::u16string_view text);

// One collected argument: the catalogue's item with the value that Set would send.
struct Collected {
    std::u16string name;
    SettingItem item;
};

// Collects one argument. On failure returns false and sets `error` to the line for
// standard error (Set's own message where Set has one).
bool CollectArgument(const SettingCatalog& catalog, const Argument& arg, const FileReader& read, Collected& out,
                     std::u16string& error);

// Collects every argument in order; the first failure stops.
bool CollectArguments(const SettingCatalog& catalog, const std::vector<std::u16string>& args, const FileReader& read,
                      std::vector<Collected>& out, std::u16string& error);

// The lines of a job file: one ITEM[=VALUE] per line; blank lines and lines starting with
// "#" are skipped; a UTF-8 byte-order mark and CR before LF are dropped.
std::vector<std::u16string> JobFileArguments(std::string_view utf8);

// "context<TAB>name<TAB>type<TAB>setmode<TAB>hide" for each item in key order.
std::u16string ListText(const SettingCatalog& catalog);
// The item's choice lists, entry limits, bitmap limits and tips, for people.
std::u16string ShowText(const std::u16string& name, const SettingItem& item);
// "NAME<TAB>1B 2D 02": upper-case hex pairs separated by single blanks.
std::u16string BuildLine(const std::u16string& name, const Bytes& message);

}  // namespace qdr::cli
