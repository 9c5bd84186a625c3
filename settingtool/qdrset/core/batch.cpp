#include "qdrset/core/batch.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/decimal.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/texts.h"
#include "qdrset/core/station.h"

namespace qdr::cli {
namespace {

bool IsQuit(std::u16string_view line) {
    const size_t first = line.find_first_not_of(u" \t\r");
    return first != std::u16string_view::npos && (line[first] == u'q' || line[first] == u'Q') &&
           line.find_first_not_of(u" \t\r", first + 1) == std::u16string_view::npos;
}

// The run's lines go to the console as they come.
class UnitSink final : public StatusSink {
public:
    explicit UnitSink(BatchHost& host) : host_(host) {}
    void Line(std::u16string_view text) override { host_.Out(text); }

private:
    BatchHost& host_;
};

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

class Batch {
public:
    Batch(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
          const BatchSettings& settings, BatchHost& host, const AuditAppend& log)
        : catalog_(catalog), job_(job), read_(read), settings_(settings), host_(host), log_(log),
          counted_(settings.start, 0), numbers_(settings.numbers ? *settings.numbers : counted_) {}

    int Run();

private:
    enum class Next { kGo, kStop };

    bool Usb() const { return settings_.portNumber == 0; }
    bool StopRequested() { return host_.Interruption().PressCount() > 0; }
    // The unit's entries with their placeholders filled in, collected; the refusal is printed.
    bool Collect(int64_t unit, std::vector<Collected>& collected);
    // Runs the unit and logs its rows; false when the log cannot be written.
    bool RunUnit(int64_t unit, const std::vector<Collected>& collected, bool& succeeded);
    Next WaitForNextPrinter();
    // Polls the USB lookup until a printer is connected (or gone); false when told to stop.
    bool WaitForUsb(bool connected);
    int Finish(int code);
    // The next unit's number, waited for while none can be had; false when the batch is to
    // stop (q, Ctrl+C, or no number will come).
    bool NextNumber(int64_t& unit);

    const SettingCatalog& catalog_;
    const std::vector<JobEntry>& job_;
    const FileReader& read_;
    const BatchSettings& settings_;
    BatchHost& host_;
    const AuditAppend& log_;
    CountedNumbers counted_;
    UnitNumbers& numbers_;
    int64_t done_ = 0;
    std::vector<int64_t> failed_;
    bool numbersStopped_ = false;
};

bool Batch::NextNumber(int64_t& unit) {
    for (;;) {
        switch (numbers_.Next(unit)) {
            case UnitNumbers::Take::kNumber:
                return true;
            case UnitNumbers::Take::kStopped:
                numbersStopped_ = true;
                return false;
            case UnitNumbers::Take::kDone:
                return false;
            case UnitNumbers::Take::kWait:
                break;
        }
        std::u16string line;
        switch (host_.WaitForLine(line, kUsbPollMs)) {
            case BatchHost::Input::kLine:
                if (IsQuit(line)) return false;
                break;
            case BatchHost::Input::kStopped:
                return false;
            case BatchHost::Input::kEnd:
                host_.Pause(kUsbPollMs);
                break;
            case BatchHost::Input::kTimeout:
                break;
        }
        if (StopRequested()) return false;
    }
}

bool Batch::Collect(int64_t unit, std::vector<Collected>& collected) {
    std::u16string error;
    if (CollectJob(catalog_, ExpandJob(job_, unit), read_, collected, error)) return true;
    host_.Err(Format(CodeText::kBatchUnitError, {common::Decimal(unit), error}));
    return false;
}

bool Batch::RunUnit(int64_t unit, const std::vector<Collected>& collected, bool& succeeded) {
    host_.Out(Format(CodeText::kBatchUnitHeading, {common::Decimal(unit)}));
    std::u16string port = u"COM" + common::Decimal(settings_.portNumber);
    if (Usb() && !host_.UsbPrinter(port)) port = u"USB";
    SettingCatalog items;
    for (const Collected& c : collected) items.Put(c.name, c.item);
    UnitSink sink(host_);
    sink.Line(StartLine());
    const RunRecord record = host_.RunUnit(items, collected, sink);
    succeeded = record.Succeeded();

    if (log_ && !log_(UnitAuditRows(host_.Now(), unit, port, collected, record))) {
        host_.Err(Format(CodeText::kBatchLogWriteError, {settings_.logName}));
        return false;
    }
    return true;
}

bool Batch::WaitForUsb(bool connected) {
    for (;;) {
        if (StopRequested()) return false;
        std::u16string path;
        if (host_.UsbPrinter(path) == connected) return true;
        std::u16string line;
        switch (host_.WaitForLine(line, kUsbPollMs)) {
            case BatchHost::Input::kLine:
                if (IsQuit(line)) return false;
                break;
            case BatchHost::Input::kEnd:
                host_.Pause(kUsbPollMs);
                break;
            case BatchHost::Input::kStopped:
                return false;
            case BatchHost::Input::kTimeout:
                break;
        }
    }
}

Batch::Next Batch::WaitForNextPrinter() {
    if (Usb()) {
        host_.Out(Tr(CodeText::kBatchWaitDisconnect));
        if (!WaitForUsb(false)) return Next::kStop;
        host_.Out(Tr(CodeText::kBatchWaitNext));
        return WaitForUsb(true) ? Next::kGo : Next::kStop;
    }
    host_.Out(Tr(CodeText::kBatchNextComPrompt));
    for (;;) {
        std::u16string line;
        switch (host_.WaitForLine(line, 1000)) {
            case BatchHost::Input::kLine:
                return IsQuit(line) ? Next::kStop : Next::kGo;
            case BatchHost::Input::kEnd:
            case BatchHost::Input::kStopped:
                return Next::kStop;
            case BatchHost::Input::kTimeout:
                if (StopRequested()) return Next::kStop;
                break;
        }
    }
}

int Batch::Finish(int code) {
    std::u16string summary =
        Format(done_ == 1 ? CodeText::kBatchEndedOne : CodeText::kBatchEndedMany, {common::Decimal(done_)});
    if (failed_.empty()) {
        summary += Tr(done_ > 0 ? CodeText::kBatchNoneFailed : CodeText::kBatchEndedFullStop);
    } else {
        std::u16string units;
        for (size_t i = 0; i < failed_.size(); ++i) units += (i ? u", " : u"") + common::Decimal(failed_[i]);
        summary += Format(failed_.size() == 1 ? CodeText::kBatchFailedOne : CodeText::kBatchFailedMany,
                          {common::Decimal(static_cast<int64_t>(failed_.size())), units});
    }
    host_.Out(summary);
    return code;
}

int Batch::Run() {
    ConsoleInterruption& interruption = host_.Interruption();
    interruption.Claim();
    std::vector<Collected> collected;
    int64_t unit = 0;
    if (!NextNumber(unit)) return Finish(numbersStopped_ ? kExitRunFailed : kExitOk);
    if (!Collect(unit, collected)) return kExitUsage;
    if (Usb()) {
        std::u16string path;
        if (!host_.UsbPrinter(path)) {
            host_.Out(Tr(CodeText::kBatchWaitFirst));
            if (!WaitForUsb(true)) return Finish(kExitOk);
        }
    }
    for (;;) {
        if (StopRequested()) break;
        bool succeeded = false;
        // The second press during a unit cuts it short.
        interruption.RunBegins(2);
        const bool logged = RunUnit(unit, collected, succeeded);
        interruption.RunEnds();
        if (!logged) return Finish(kExitRunFailed);
        ++done_;
        if (!succeeded) failed_.push_back(unit);
        if (interruption.RunInterrupted()) {
            host_.Out(UnitInterruptedMessage(unit, interruption.CutShort()));
            return Finish(kExitInterrupted);
        }
        const bool last = settings_.count > 0 && done_ >= settings_.count;
        if (succeeded) {
            host_.Out(Format(CodeText::kBatchUnitDone, {common::Decimal(unit)}));
        } else {
            host_.Out(
                Format(last ? CodeText::kBatchUnitFailed : CodeText::kBatchUnitFailedGoingOn, {common::Decimal(unit)}));
        }
        if (last) break;
        int64_t next = 0;
        if (!NextNumber(next)) break;
        if (!Collect(next, collected)) return Finish(kExitRunFailed);
        if (WaitForNextPrinter() == Next::kStop) break;
        unit = next;
    }
    return Finish(failed_.empty() && !numbersStopped_ ? kExitOk : kExitRunFailed);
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
bool IsResult(std::string_view text) {
    return text == kResultOk || text == kResultFailed || text == kResultNotSent || text == kResultUnconfirmed;
}
bool BeginsAResult(std::string_view text) {
    for (std::string_view result : {kResultOk, kResultFailed, kResultNotSent, kResultUnconfirmed})
        if (result.substr(0, text.size()) == text) return true;
    return false;
}

}  // namespace

int RunBatch(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
             const BatchSettings& settings, BatchHost& host, const AuditAppend& log) {
    return Batch(catalog, job, read, settings, host, log).Run();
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

std::string AuditRow(std::u16string_view time, int64_t unit, std::u16string_view port, std::u16string_view item,
                     std::u16string_view value, std::string_view result) {
    return CsvField(Utf16ToUtf8(time)) + "," + std::to_string(unit) + "," + CsvField(Utf16ToUtf8(port)) + "," +
           CsvField(Utf16ToUtf8(item)) + "," + CsvField(Utf16ToUtf8(value)) + "," + CsvField(result) + "\r\n";
}

std::string UnitAuditRows(std::u16string_view time, int64_t unit, std::u16string_view port,
                          const std::vector<Collected>& collected, const RunRecord& record) {
    std::map<std::u16string, const Collected*> given;  // key order; a later entry replaces an earlier one
    for (const Collected& c : collected) given[c.name] = &c;
    std::string rows;
    for (const auto& [name, c] : given) {
        const std::u16string value = IsSecretItem(name) ? std::u16string(kSecretMask) : c->given;
        rows += AuditRow(time, unit, port, name, value, AuditResult(record, name));
    }
    return rows;
}

bool ReadAuditLog(std::string_view bytes, AuditLogReading& reading, std::u16string& error) {
    reading = AuditLogReading{};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::vector<CsvRecord> records = CsvRecords(bytes);
    if (records.empty()) return true;
    const std::vector<std::string> header = {"time", "unit", "port", "item", "value", "result"};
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
        reading.lastUnit = std::max<int64_t>(reading.lastUnit, std::stoll(fields[1]));
    }
    return true;
}

std::vector<LogRow> AuditLogRows(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::vector<LogRow> rows;
    for (const CsvRecord& record : CsvRecords(bytes)) {
        const std::vector<std::string>& f = record.fields;
        if (f.size() != kAuditFields || !IsUnitNumber(f[1]) || !IsResult(f[5])) continue;  // the header, a torn row
        rows.push_back(LogRow{static_cast<int64_t>(rows.size()) + 1, Utf8ToUtf16(f[0]), std::stoll(f[1]),
                              Utf8ToUtf16(f[2]), Utf8ToUtf16(f[3]), Utf8ToUtf16(f[4]), Utf8ToUtf16(f[5])});
    }
    return rows;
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

std::u16string IsoLocalTime(int year, int month, int day, int hour, int minute, int second, int offsetMinutes) {
    const char sign = offsetMinutes < 0 ? '-' : '+';
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year, month, day, hour, minute, second,
                  sign, offset / 60, offset % 60);
    return Utf8ToUtf16(text);
}

}  // namespace qdr::cli
