// What a station keeps beside its audit log for the line's database (FILE.csv.ledger): which
// line and station the log serves, the leases it took, what each run ran, and the numbers it
// gave up. With the log it tells, without the database, which numbers of its leases are still
// the station's, and which rows of the log are the line's. One record a line, each appended
// and flushed before it is relied on; a last line cut short counts for nothing.
//
//     qdrset ledger 1
//     log	<id>	<line>	<station>	<first place>
//     lease	<first>	<last>	<taken, seconds since 1970>
//     run	<first place>	<profile SHA-256>	<program version>
//     void	<first>	<last>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qdr::station {

struct LedgerState {
    struct LeaseRecord {
        int64_t first = 0, last = 0;
        int64_t takenAt = 0;  // seconds since 1970 (UTC), by the station's clock
    };
    struct Run {
        int64_t firstPlace = 0;  // the place in the log of the run's first row
        std::u16string profileSha256, programVersion;
    };
    struct Range {
        int64_t first = 0, last = 0;
    };

    std::u16string logId;  // empty: a new state (no record yet)
    std::u16string line, station;
    int64_t firstPlace = 0;  // rows from this place on are the line's
    std::vector<LeaseRecord> leases;
    std::vector<Run> runs;
    std::vector<Range> voids;
    bool headerWritten = false;  // the file's first line is there (a new state's may be)
};

// False with `error` ("line N: why") when the text is not such a state.
bool ReadLedgerState(std::string_view bytes, LedgerState& state, std::u16string& error);

// The records, each a line of its own. The first record of a new state is StateStart (with the
// file's first line unless that is there).
std::string StateStart(const LedgerState& state);
std::string StateLease(const LedgerState::LeaseRecord& lease);
std::string StateRun(const LedgerState::Run& run);
std::string StateVoid(const LedgerState::Range& range);
// What goes before the first record appended to a state that `existing` holds: a line end
// after a last line cut short.
std::string StateLead(std::string_view existing);

// A name of a line or a station: 1 to 64 characters, none of them a control character, no
// blank at either end. False with `error`.
bool CheckLedgerName(std::u16string_view name, std::u16string& error);

}  // namespace qdr::station
