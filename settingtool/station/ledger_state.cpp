#include "station/ledger_state.h"

#include "core/decimal.h"
#include "core/text.h"
#include "core/texts.h"
#include "core/utf8.h"

namespace qdr::station {
namespace {

constexpr std::string_view kStateHeader = "qdrset ledger 1";
constexpr size_t kMaxNameLength = 64;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool Number(std::string_view text, int64_t& number) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    number = 0;
    for (char c : text) number = number * 10 + (c - '0');
    return true;
}

std::string Digits(int64_t n) { return std::to_string(n); }

}  // namespace

bool ReadLedgerState(std::string_view bytes, LedgerState& state, std::u16string& error) {
    state = LedgerState{};
    size_t start = 0;
    int lineNumber = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        // A last line without its line end was cut short while it was written: it counts for
        // nothing, as nothing relied on it.
        if (end == std::string_view::npos) break;
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto refuse = [&]() {
            error = Format(CodeText::kLedgerStateBadLine, {common::Decimal(lineNumber)});
            return false;
        };
        if (lineNumber == 1) {
            if (line != kStateHeader) return refuse();
            continue;
        }
        const std::vector<std::string_view> f = Fields(line);
        if (f[0] == "log" && f.size() == 5 && state.logId.empty()) {
            const std::optional<std::u16string> id = common::StrictUtf8ToUtf16(f[1]);
            const std::optional<std::u16string> lineName = common::StrictUtf8ToUtf16(f[2]);
            const std::optional<std::u16string> station = common::StrictUtf8ToUtf16(f[3]);
            if (!id || id->empty() || !lineName || !station || !Number(f[4], state.firstPlace)) return refuse();
            state.logId = *id;
            state.line = *lineName;
            state.station = *station;
            continue;
        }
        if (state.logId.empty()) return refuse();
        if (f[0] == "lease" && f.size() == 4) {
            LedgerState::LeaseRecord lease;
            if (!Number(f[1], lease.first) || !Number(f[2], lease.last) || !Number(f[3], lease.takenAt) ||
                lease.last < lease.first)
                return refuse();
            state.leases.push_back(lease);
        } else if (f[0] == "run" && f.size() == 4) {
            LedgerState::Run run;
            const std::optional<std::u16string> sha = common::StrictUtf8ToUtf16(f[2]);
            const std::optional<std::u16string> version = common::StrictUtf8ToUtf16(f[3]);
            if (!Number(f[1], run.firstPlace) || !sha || !version) return refuse();
            run.profileSha256 = *sha;
            run.programVersion = *version;
            state.runs.push_back(run);
        } else if (f[0] == "void" && f.size() == 3) {
            LedgerState::Range range;
            if (!Number(f[1], range.first) || !Number(f[2], range.last) || range.last < range.first) return refuse();
            state.voids.push_back(range);
        } else {
            return refuse();
        }
    }
    state.headerWritten = lineNumber > 0;
    return true;
}

std::string StateStart(const LedgerState& state) {
    return (state.headerWritten ? std::string() : std::string(kStateHeader) + "\n") + "log\t" +
           Utf16ToUtf8(state.logId) + "\t" + Utf16ToUtf8(state.line) + "\t" + Utf16ToUtf8(state.station) + "\t" +
           Digits(state.firstPlace) + "\n";
}

std::string StateLease(const LedgerState::LeaseRecord& lease) {
    return "lease\t" + Digits(lease.first) + "\t" + Digits(lease.last) + "\t" + Digits(lease.takenAt) + "\n";
}

std::string StateRun(const LedgerState::Run& run) {
    return "run\t" + Digits(run.firstPlace) + "\t" + Utf16ToUtf8(run.profileSha256) + "\t" +
           Utf16ToUtf8(run.programVersion) + "\n";
}

std::string StateVoid(const LedgerState::Range& range) {
    return "void\t" + Digits(range.first) + "\t" + Digits(range.last) + "\n";
}

std::string StateLead(std::string_view existing) { return existing.empty() || existing.back() == '\n' ? "" : "\n"; }

bool CheckLedgerName(std::u16string_view name, std::u16string& error) {
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    bool ok = !name.empty() && name.size() <= kMaxNameLength && !isBlank(name.front()) && !isBlank(name.back());
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F) ok = false;
    if (!ok) error = Format(CodeText::kLedgerBadName, {std::u16string(name), common::Decimal(int64_t{kMaxNameLength})});
    return ok;
}

}  // namespace qdr::station
