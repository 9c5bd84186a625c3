// The console companion's commands over the portable core: listing and describing items, and
// the message bytes of each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog.h"
#include "core/hex_text.h"
#include "core/profile.h"
#include "qdrset/core/command_line.h"
#include "qdrset/core/exit_codes.h"
#include "station/job.h"

namespace qdr::cli {

// The job's entries and their collection are the station's (station/job.h).
using station::Argument;
using station::CollectArgument;
using station::CollectArguments;
using station::Collected;
using station::CollectJob;
using station::ExpandJob;
using station::FileReader;
using station::JobEntry;
using station::JobSource;
using station::LiteralJob;
using station::ProfileJobEntries;
using station::ReadJob;
using station::SplitArgument;

// "context<TAB>name<TAB>type<TAB>setmode<TAB>hide" for each item in key order.
std::u16string ListText(const SettingCatalog& catalog);
// The item's choice lists, entry limits, bitmap limits and tips, for people.
std::u16string ShowText(const std::u16string& name, const SettingItem& item);
// "NAME<TAB>1B 2D 02": upper-case hex pairs separated by single blanks.
std::u16string BuildLine(const std::u16string& name, const Bytes& message);

}  // namespace qdr::cli
