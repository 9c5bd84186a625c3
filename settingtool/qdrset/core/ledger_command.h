// qdrset ledger init | status | export: the line's database for its administrator, over the
// portable store (the connection comes from outside).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "station/line_store.h"

namespace qdr::cli {

using station::LineStore;

// Where the commands' text goes; `err` for failures. Each call is one or more whole lines.
struct LedgerOutput {
    std::function<void(const std::u16string&text)> out, err;
    // Seconds since 1970 (UTC) as local ISO 8601 time with its offset.
    std::function<std::u16string(int64_t seconds)> localTime;
};

// init: the tables when missing (or says they are there), and with `line` the line, its first
// unit number `firstUnit`. Exit codes: 0 done, 1 the database failed or refused.
int LedgerInit(LineStore& store, const std::u16string& line, int64_t firstUnit, const LedgerOutput& output);
// status: the line's counter and, for each station, its units by state, leases, rows and last
// contact.
int LedgerStatus(LineStore& store, const std::u16string& line, const LedgerOutput& output);
// export: the line's rows as CSV (RFC 4180, UTF-8 with a byte-order mark, CRLF), the audit
// log's columns with the station's in front.
int LedgerExport(LineStore& store, const std::u16string& line, const LedgerOutput& output);

inline constexpr std::string_view kLedgerExportStart = "\xEF\xBB\xBFstation,time,unit,port,item,value,result\r\n";

}  // namespace qdr::cli
