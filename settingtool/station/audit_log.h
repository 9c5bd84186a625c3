// The audit record of units: its rows, the CSV audit log they are kept in (RFC 4180, UTF-8 with
// a byte-order mark, one row per item and unit), what an existing log tells, and the record
// seam that the batch and the station write every row through.
//
// A unit's rows: when it starts, before its first byte reaches the printer, one row
// `time,unit,port,,,started`; when it ends, one row per item (and one per setting-mode step that
// failed, named by its catalogue item). A unit whose `started` row has no rows after it was cut
// off by the program's end (a closed console, a crash, a power cut): the next run that opens
// the log appends `time,unit,port,,,interrupted` for it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/setting_run.h"
#include "station/job.h"

namespace qdr::station {

inline constexpr std::string_view kAuditLogStart = "\xEF\xBB\xBFtime,unit,port,item,value,result\r\n";
// The result words (scripts read them: they are the same in every language).
inline constexpr std::string_view kResultOk = "ok";
inline constexpr std::string_view kResultFailed = "failed";
inline constexpr std::string_view kResultNotSent = "not sent";
// No answer came within the time-out: the status line calls it a success, as Set does.
inline constexpr std::string_view kResultUnconfirmed = "unconfirmed";
inline constexpr std::string_view kResultStarted = "started";
inline constexpr std::string_view kResultInterrupted = "interrupted";

// One row of the record.
struct AuditRow {
    std::u16string time;  // local ISO 8601 time with its offset
    int64_t unit = 0;
    std::u16string port;  // COMn, or a USB printer's device path
    std::u16string item;  // empty for a unit's started and interrupted rows
    std::u16string value;
    std::string_view result;  // one of the result words
};

// Where the rows of units go: the local audit log today (CsvAuditRecord); a host may put one
// of its own around it (to send every row on once it is kept locally, say). Write is called on
// the threads of the units, several at once; an implementation keeps each call's rows together.
class AuditRecord {
public:
    virtual ~AuditRecord() = default;
    // Writes the rows together and makes them durable (flushed to the disk) before it returns;
    // false when they were not all written.
    virtual bool Write(const std::vector<AuditRow>& rows) = 0;
};

// How the audit log's bytes are appended and flushed to the disk; false when that fails.
using AuditAppend = std::function<bool(std::string_view bytes)>;

// The record as CSV rows appended to the log: one writer, so the rows of units that run at once
// never interleave.
class CsvAuditRecord final : public AuditRecord {
public:
    explicit CsvAuditRecord(AuditAppend append) : append_(std::move(append)) {}
    bool Write(const std::vector<AuditRow>& rows) override;

private:
    std::mutex mutex_;
    AuditAppend append_;
};

// One field, quoted when it holds a comma, a double quote, CR or LF (quotes doubled).
std::string CsvField(std::string_view text);
// The row as a line of the log, with its CR LF.
std::string CsvAuditRow(const AuditRow& row);

AuditRow StartedRow(std::u16string time, int64_t unit, std::u16string port);
// One unit's rows at its end: one per item (a later entry of an item replaces an earlier one)
// in key order, passwords masked, each item's result from the run's record (not sent when it
// has none); then one for each setting-mode step that failed.
std::vector<AuditRow> UnitAuditRows(std::u16string_view time, int64_t unit, std::u16string_view port,
                                    const std::vector<Collected>& collected, const RunRecord& record);

// What an existing log tells: the highest unit of its complete rows (0 when it has none), after
// which numbering goes on; the lines of rows cut short (by a crash or a stop while a row was
// written), which count for nothing; and the units that started and have no row after that.
struct AuditLogReading {
    int64_t lastUnit = 0;
    std::vector<int> tornLines;
    struct Unended {
        int64_t unit = 0;
        std::u16string port;
    };
    std::vector<Unended> interrupted;  // in the order they started
    int64_t rows = 0;                  // complete rows, the header not counted
};
// False with `error` when the file is not such a log.
bool ReadAuditLog(std::string_view bytes, AuditLogReading& reading, std::u16string& error);
// The complete rows of audit log text (a whole log, or rows alone), in order, torn rows left
// out: what a host that sends every row on (the line's database) reads of a log as a run
// begins.
std::vector<AuditRow> CompleteAuditRows(std::string_view bytes);
// What goes before the first rows appended to a log that `existing` holds (accepted by
// ReadAuditLog): the byte-order mark and header for an empty file, the header alone for a
// file of blank lines or just a byte-order mark, and a line end after a torn last line.
std::string AuditLogLead(std::string_view existing);
// What goes before the next rows after a write that was cut short having written `written`
// (a row boundary before it): the line end (and closing quote) that ends the torn row.
std::string AuditLeadAfterTornWrite(std::string_view written);
// The rows that mark each unit of `reading.interrupted` as interrupted.
std::vector<AuditRow> InterruptedRows(std::u16string_view time, const AuditLogReading& reading);
// "unit 3 (COM5), unit 4 (COM6)": the units of `reading.interrupted`, for the line that names them.
std::u16string InterruptedUnitList(const AuditLogReading& reading);

// "2026-05-01T14:03:07+08:00".
std::u16string IsoLocalTime(int year, int month, int day, int hour, int minute, int second, int offsetMinutes);

}  // namespace qdr::station
