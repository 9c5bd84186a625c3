// A job's entries and their collection: ITEM[=VALUE] arguments and profiles' lines, their
// placeholders filled in for a unit, and each entry collected exactly as Set collects a panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog.h"
#include "core/profile.h"

namespace qdr::station {

using qdr::FileReader;

// A piece of a job in the order given: an ITEM[=VALUE] argument, or a profile's path.
struct JobSource {
    bool isProfile = false;
    std::u16string text;
};

struct Argument {
    std::u16string item;
    bool hasValue = false;
    std::u16string value;
};
// "ITEM=VALUE" splits at the first "="; "ITEM" alone leaves the panel as it opens.
Argument SplitArgument(std::u16string_view text);

// One ITEM[=VALUE] of a job: an argument of the command line or a line of a profile.
struct JobEntry {
    Argument arg;
    std::u16string folder;  // relative bitmap paths are taken from here (a profile's folder)
    std::u16string origin;  // "FILE line N" for a profile's line; empty for an argument
};

// One collected entry: the catalogue's item with the value that Set would send, and the
// value as it was given (after placeholders were filled in).
struct Collected {
    std::u16string name;
    SettingItem item;
    bool hasValue = false;
    std::u16string given;
};

// Collects one argument. On failure returns false and sets `error` to the line for
// standard error (Set's own message where Set has one).
bool CollectArgument(const SettingCatalog& catalog, const Argument& arg, const FileReader& read, Collected& out,
                     std::u16string& error);

// Collects every argument in order (values written as in a job, see LiteralJob); the first
// failure stops.
bool CollectArguments(const SettingCatalog& catalog, const std::vector<std::u16string>& args, const FileReader& read,
                      std::vector<Collected>& out, std::u16string& error);

// Collects a job's entries in order; the first failure stops, its message led by the entry's
// origin ("FILE line N: ").
bool CollectJob(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
                std::vector<Collected>& out, std::u16string& error);

// The entries of a profile's text (`path` names it in messages and gives the folder of its
// bitmap paths). False with `error` when the profile is refused: "PATH line N: reason", or
// "PATH: reason" for the whole file.
bool ProfileJobEntries(const std::u16string& path, std::string_view bytes, std::vector<JobEntry>& out,
                       std::u16string& error);

// The job's entries: each argument as it stands, each profile as its lines, in the order
// given. False with `error` for the first profile that cannot be read or is refused.
bool ReadJob(const std::vector<JobSource>& sources, const FileReader& read, std::vector<JobEntry>& job,
             std::u16string& error);

// Values in a job are written as in a profile: {n} and {n:0W} are a batch's unit number, and
// "{{" and "}}" are braces. The job's values as text for unit `unit` of a batch.
std::vector<JobEntry> ExpandJob(const std::vector<JobEntry>& job, int64_t unit);
// The job's values as text outside a batch; false with `error` for the first entry that holds
// a placeholder (only batch runs fill them in).
bool LiteralJob(const std::vector<JobEntry>& job, std::vector<JobEntry>& out, std::u16string& error);

}  // namespace qdr::station
