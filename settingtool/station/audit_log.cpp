#include "station/audit_log.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "core/decimal.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::station {
namespace {

// An item's result in the audit log, from the run's record.
std::string_view AuditResult(const RunRecord& record, const std::u16string& name) {
    const RunRecord::Item* item = record.Find(name);
    if (!item) return kResultNotSent;
    switch (item->outcome) {
        case ItemOutcome::kOk:
            return kResultOk;
        case ItemOutcome::kUnconfirmed:
            return kResultUnconfirmed;
        case ItemOutcome::kFailed:
            break;
    }
    return kResultFailed;
}

// One record of CSV text and the line it starts on (from 1).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// Splits CSV text into records of fields (RFC 4180: quoted fields may hold commas, quotes
// written twice, and line breaks). Blank lines are no records. `openQuote` tells whether the
// text ends within a quoted field (cut short).
std::vector<CsvRecord> CsvRecords(std::string_view text, bool* openQuote = nullptr) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    bool quoted = false, any = false;
    int line = 1;
    record.line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            record.fields.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\n') {
            if (!field.empty() && field.back() == '\r') field.pop_back();
            record.fields.push_back(std::move(field));
            field.clear();
            if (record.fields.size() > 1 || !record.fields[0].empty()) records.push_back(std::move(record));
            record = CsvRecord{};
            record.line = line;
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty()) {
        // A last line cut between its CR and LF.
        if (!quoted && !field.empty() && field.back() == '\r') field.pop_back();
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    if (openQuote) *openQuote = quoted;
    return records;
}

constexpr size_t kAuditFields = 6;

bool IsUnitNumber(const std::string& text) {
    return !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A result a row can hold, and the beginnings of one, which a row cut short may end with.
constexpr std::string_view kResults[] = {kResultOk,          kResultFailed,  kResultNotSent,
                                         kResultUnconfirmed, kResultStarted, kResultInterrupted};
bool IsResult(std::string_view text) {
    return std::find(std::begin(kResults), std::end(kResults), text) != std::end(kResults);
}
bool BeginsAResult(std::string_view text) {
    for (std::string_view result : kResults)
        if (result.substr(0, text.size()) == text) return true;
    return false;
}

}  // namespace

bool CsvAuditRecord::Write(const std::vector<AuditRow>& rows) {
    std::string bytes;
    for (const AuditRow& row : rows) bytes += CsvAuditRow(row);
    const std::lock_guard<std::mutex> lock(mutex_);
    return append_(bytes);
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvAuditRow(const AuditRow& row) {
    return CsvField(Utf16ToUtf8(row.time)) + "," + std::to_string(row.unit) + "," + CsvField(Utf16ToUtf8(row.port)) +
           "," + CsvField(Utf16ToUtf8(row.item)) + "," + CsvField(Utf16ToUtf8(row.value)) + "," + CsvField(row.result) +
           "\r\n";
}

AuditRow StartedRow(std::u16string time, int64_t unit, std::u16string port) {
    return AuditRow{std::move(time), unit, std::move(port), {}, {}, kResultStarted};
}

std::vector<AuditRow> UnitAuditRows(std::u16string_view time, int64_t unit, std::u16string_view port,
                                    const std::vector<Collected>& collected, const RunRecord& record) {
    std::map<std::u16string, const Collected*> given;  // key order; a later entry replaces an earlier one
    for (const Collected& c : collected) given[c.name] = &c;
    std::vector<AuditRow> rows;
    for (const auto& [name, c] : given) {
        const std::u16string value = IsSecretItem(name) ? std::u16string(kSecretMask) : c->given;
        rows.push_back(
            AuditRow{std::u16string(time), unit, std::u16string(port), name, value, AuditResult(record, name)});
    }
    for (const RunRecord::Step& step : record.Steps()) {
        if (step.outcome != ItemOutcome::kFailed) continue;
        rows.push_back(AuditRow{std::u16string(time),
                                unit,
                                std::u16string(port),
                                std::u16string(RunStepItem(step.step)),
                                {},
                                kResultFailed});
    }
    return rows;
}

bool ReadAuditLog(std::string_view bytes, AuditLogReading& reading, std::u16string& error) {
    reading = AuditLogReading{};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::vector<CsvRecord> records = CsvRecords(bytes);
    if (records.empty()) return true;
    const std::vector<std::string> header = {"time", "unit", "port", "item", "value", "result"};
    struct Opened {
        int64_t order;
        std::u16string port;
    };
    std::map<int64_t, Opened> open;
    int64_t order = 0;
    if (records.front().fields != header) {
        error = Tr(CodeText::kAuditNotALog);
        return false;
    }
    for (size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& row = records[i];
        const std::vector<std::string>& fields = row.fields;
        // A row that a crash or a stop cut short: fewer fields, or a result cut within its word.
        const bool cut = fields.size() < kAuditFields ||
                         (fields.size() == kAuditFields && !IsResult(fields[5]) && BeginsAResult(fields[5]));
        if (cut) {
            reading.tornLines.push_back(row.line);
            continue;
        }
        if (fields.size() != kAuditFields || !IsUnitNumber(fields[1]) || !IsResult(fields[5])) {
            const std::u16string why =
                fields.size() != kAuditFields
                    ? Format(CodeText::kAuditFieldCount, {common::Decimal(static_cast<int64_t>(fields.size()))})
                : !IsUnitNumber(fields[1]) ? Tr(CodeText::kAuditUnitNotNumber)
                                           : Tr(CodeText::kAuditBadResult);
            error = Format(CodeText::kAuditBadRow, {common::Decimal(row.line), why});
            return false;
        }
        const int64_t unit = std::stoll(fields[1]);
        reading.lastUnit = std::max<int64_t>(reading.lastUnit, unit);
        ++reading.rows;
        // A unit is open from its started row until any row of it follows.
        if (fields[5] == kResultStarted) {
            open[unit] = Opened{order++, Utf8ToUtf16(fields[2])};
        } else {
            open.erase(unit);
        }
    }
    std::vector<std::pair<int64_t, AuditLogReading::Unended>> unended;
    for (const auto& [unit, opened] : open) unended.push_back({opened.order, {unit, opened.port}});
    std::sort(unended.begin(), unended.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& u : unended) reading.interrupted.push_back(std::move(u.second));
    return true;
}

std::vector<AuditRow> CompleteAuditRows(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::vector<AuditRow> rows;
    for (const CsvRecord& record : CsvRecords(bytes)) {
        const std::vector<std::string>& f = record.fields;
        if (f.size() != kAuditFields || !IsUnitNumber(f[1]) || !IsResult(f[5])) continue;  // the header, a torn row
        std::string_view result;
        for (std::string_view word : kResults)
            if (f[5] == word) result = word;
        rows.push_back(AuditRow{Utf8ToUtf16(f[0]), std::stoll(f[1]), Utf8ToUtf16(f[2]), Utf8ToUtf16(f[3]),
                                Utf8ToUtf16(f[4]), result});
    }
    return rows;
}

std::vector<AuditRow> InterruptedRows(std::u16string_view time, const AuditLogReading& reading) {
    std::vector<AuditRow> rows;
    for (const AuditLogReading::Unended& u : reading.interrupted)
        rows.push_back(AuditRow{std::u16string(time), u.unit, u.port, {}, {}, kResultInterrupted});
    return rows;
}

std::u16string InterruptedUnitList(const AuditLogReading& reading) {
    std::u16string list;
    for (const AuditLogReading::Unended& u : reading.interrupted) {
        if (!list.empty()) list += Tr(CodeText::kListSeparator);
        list += Format(CodeText::kAuditUnitAtPort, {common::Decimal(u.unit), u.port});
    }
    return list;
}

std::string AuditLogLead(std::string_view existing) {
    if (existing.empty()) return std::string(kAuditLogStart);
    std::string_view text = existing;
    const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) text.remove_prefix(3);
    bool openQuote = false;
    const bool anyRecord = !CsvRecords(text, &openQuote).empty();
    // A row cut short is ended, so that the rows appended after it are rows of their own: a
    // quoted field cut within is closed, a line cut between its CR and LF gets its LF.
    std::string lineEnd = existing.back() == '\n' ? "" : existing.back() == '\r' ? "\n" : "\r\n";
    if (openQuote) lineEnd = "\"\r\n";
    if (anyRecord) return lineEnd;
    // A byte-order mark counts only at the file's start.
    return (bom && text.empty() ? "" : lineEnd) + std::string(kAuditLogStart.substr(3));
}

std::string AuditLeadAfterTornWrite(std::string_view written) {
    if (written.empty()) return {};
    bool openQuote = false;
    CsvRecords(written, &openQuote);
    if (openQuote) return "\"\r\n";
    return written.back() == '\n' ? "" : written.back() == '\r' ? "\n" : "\r\n";
}

std::u16string IsoLocalTime(int year, int month, int day, int hour, int minute, int second, int offsetMinutes) {
    const char sign = offsetMinutes < 0 ? '-' : '+';
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year, month, day, hour, minute, second,
                  sign, offset / 60, offset % 60);
    return Utf8ToUtf16(text);
}

}  // namespace qdr::station
