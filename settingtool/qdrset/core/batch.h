// Batch runs: one job on one printer after another, each unit numbered, every item of every
// unit recorded in a CSV audit log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/port.h"
#include "core/setting_run.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/ctrl_c.h"
#include "qdrset/core/line_store.h"

namespace qdr::cli {

// What a batch needs from around it: the console, the USB lookup, console interruption, the
// clock and the printer run.
class BatchHost {
public:
    enum class Input { kLine, kEnd, kTimeout, kStopped };

    virtual ~BatchHost() = default;
    virtual void Out(std::u16string_view line) = 0;
    virtual void Err(std::u16string_view line) = 0;
    // Whether a USB printer is connected, and its device path.
    virtual bool UsbPrinter(std::u16string& path) = 0;
    // Waits up to `ms` for a line of standard input (without its line end): kEnd once the input
    // is closed, kStopped when a press of Ctrl+C arrives first.
    virtual Input WaitForLine(std::u16string& line, uint32_t ms) = 0;
    // Waits `ms` unless a press of Ctrl+C arrives first.
    virtual void Pause(uint32_t ms) = 0;
    // The process's owner of Ctrl+C: the batch claims the presses and marks each unit as a run,
    // from before its first line to after its log rows; the host cancels the unit's channel
    // through it.
    virtual ConsoleInterruption& Interruption() = 0;
    // Runs one unit's items on the printer, status lines to `sink`, ending with "设置结束！".
    // Returns the run's record.
    virtual RunRecord RunUnit(const SettingCatalog& items, const std::vector<Collected>& collected,
                              StatusSink& sink) = 0;
    // The local time, ISO 8601 with the offset.
    virtual std::u16string Now() = 0;
};

// Where the audit log's rows go: appended and flushed to the disk; false when that fails.
using AuditAppend = std::function<bool(std::string_view bytes)>;

class UnitNumbers;

struct BatchSettings {
    int32_t portNumber = 0;          // 0: the USB printer; N: COMN
    int64_t start = 1;               // the first unit's number
    int64_t count = 0;               // units to do; 0 until stopped
    std::u16string logName;          // for messages
    UnitNumbers* numbers = nullptr;  // none: numbers from `start` on
};

// Runs the batch. Unit K's values have their placeholders filled in with K and are collected
// as Set collects them; a refusal stops the batch before that unit is sent. Between units it
// waits for the USB printer to go and a printer to come (polling every 500 ms), or asks for
// the next COM printer on standard input. A press of Ctrl+C between units ends the batch
// cleanly; one during a unit ends it after that unit (130), a second one cuts the unit short
// (the host cancels the unit's channel).
int RunBatch(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
             const BatchSettings& settings, BatchHost& host, const AuditAppend& log);

// The audit log: CSV (RFC 4180), UTF-8 with a byte-order mark, one row per item and unit.
inline constexpr std::string_view kAuditLogStart = "\xEF\xBB\xBFtime,unit,port,item,value,result\r\n";
inline constexpr std::string_view kResultOk = "ok";
inline constexpr std::string_view kResultFailed = "failed";
inline constexpr std::string_view kResultNotSent = "not sent";
// No answer came within the time-out: the status line calls it a success, as Set does.
inline constexpr std::string_view kResultUnconfirmed = "unconfirmed";

// One field, quoted when it holds a comma, a double quote, CR or LF (quotes doubled).
std::string CsvField(std::string_view text);
std::string AuditRow(std::u16string_view time, int64_t unit, std::u16string_view port, std::u16string_view item,
                     std::u16string_view value, std::string_view result);
// One unit's rows: one per item (a later entry of an item replaces an earlier one) in key
// order, passwords masked, each item's result from the run's record (not sent when it has none).
std::string UnitAuditRows(std::u16string_view time, int64_t unit, std::u16string_view port,
                          const std::vector<Collected>& collected, const RunRecord& record);
// What an existing log tells: the highest unit among its complete rows (0 when it has none),
// after which a batch resumes, and the lines of rows cut short (by a crash or a stop while a
// row was written), which count for nothing.
struct AuditLogReading {
    int64_t lastUnit = 0;
    std::vector<int> tornLines;
};
// False with `error` when the file is not such a log.
bool ReadAuditLog(std::string_view bytes, AuditLogReading& reading, std::u16string& error);
// The rows of audit log text (a whole log, with its header, or rows alone) that are complete,
// in order, each with its place among them (from 1): what the line's database stores of it.
std::vector<LogRow> AuditLogRows(std::string_view bytes);

// What goes before the first rows appended to a log that `existing` holds (accepted by
// ReadAuditLog): the byte-order mark and header for an empty file, the header alone for a
// file of blank lines or just a byte-order mark, and a line end after a torn last line.
std::string AuditLogLead(std::string_view existing);

// "2026-05-01T14:03:07+08:00".
std::u16string IsoLocalTime(int year, int month, int day, int hour, int minute, int second, int offsetMinutes);

inline constexpr uint32_t kUsbPollMs = 500;
// The prompt between units on a COM port, as Chinese users read it (CodeText::kBatchNextComPrompt).
inline constexpr std::u16string_view kNextComPrinterPrompt = u"Connect the next printer and press Enter (q to stop)";

}  // namespace qdr::cli
