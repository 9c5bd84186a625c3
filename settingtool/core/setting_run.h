// One press of Set against the printer: setting mode entered and left around the items that
// need it, each item's message written and its answer judged, every step reported.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"
#include "port.h"

namespace qdr {

// What became of an item. The status line of an unconfirmed item says it succeeded, as Set
// always said of an item that got no answer within the time-out; its record says otherwise.
enum class ItemOutcome {
    kOk,           // the printer answered as expected
    kUnconfirmed,  // no answer came within the time-out
    kFailed,       // the printer refused it, it could not be sent, or its write failed later
};

// What a run did, made by the run as it learns it: one entry per item sent, in the order sent,
// and whether its steps (opening the port, entering and leaving setting mode) went well. The
// status lines, the run's result, qdrset's exit code, the batch's audit rows and its summary are
// all read from it, so they never disagree. An item whose write fails after its line was shown
// is failed here from then on (and a line says so).
class RunRecord {
public:
    struct Item {
        std::u16string name;
        ItemOutcome outcome;
    };

    // The items sent, in the order sent; an item the run never sent has no entry.
    const std::vector<Item>& Items() const { return items_; }
    // The item's entry, or null when it was not sent.
    const Item* Find(std::u16string_view name) const;
    // Every step went well and no item failed (an unconfirmed item counts as answered).
    bool Succeeded() const;

    // The run's own entries.
    void Sent(std::u16string name, ItemOutcome outcome) { items_.push_back(Item{std::move(name), outcome}); }
    // Fails the item; false when it had failed already.
    bool Fail(std::u16string_view name);
    void StepFailed() { stepsSucceeded_ = false; }

private:
    std::vector<Item> items_;
    bool stepsSucceeded_ = true;
};

// Where the run's status lines go (the main window's status pane, or a console).
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void Line(std::u16string_view text) = 0;
};

class SettingRun {
public:
    using Sleep = std::function<void(uint32_t ms)>;

    // `runCatalog` gives the enter and exit commands (found or added by name).
    SettingRun(PrinterChannel& channel, StatusSink& sink, SettingCatalog& runCatalog, Sleep sleep)
        : channel_(channel), sink_(sink), runCatalog_(runCatalog), sleep_(std::move(sleep)) {}

    // Sends the items: those with a nonzero setmode inside setting mode, in key order, then
    // the others. Its record's Succeeded() is the run's result.
    RunRecord Run(const SettingCatalog& items, int32_t portNumber, int32_t baudRate);

    // Writes the item's message, waits `waitMs` (from when a COM line can have carried a long
    // message), reads the answer and judges it: kOk when the
    // answer holds `expected` and not "ERROR" (or nothing is expected and the write was
    // completed), kUnconfirmed when nothing arrived or the write was still under way, else
    // kFailed. `name` is the item's, for a late failure of its write (empty for none).
    ItemOutcome Exchange(const SettingItem& item, uint32_t waitMs, std::u16string_view expected,
                         const std::u16string& name = {});

private:
    // The item's status line, from its record.
    void Report(const RunRecord::Item& item);
    // Closes the channel and takes the ends of the writes that were still under way.
    void CloseChannel();
    // Each write that had been under way and has failed since fails its item in the record,
    // with its failure line unless it is `unreported` (the item just judged, whose line follows).
    void TakeLateWrites(std::u16string_view unreported = {});

    // A step's failure line; after it, the first time in the run that the line has had a
    // framing or parity error, the line that points at the port's settings.
    void Failed(std::u16string_view line);

    PrinterChannel& channel_;
    StatusSink& sink_;
    SettingCatalog& runCatalog_;
    Sleep sleep_;
    bool lineErrorShown_ = false;
    int32_t lineBaud_ = 0;  // a COM run's baud rate; 0 on USB
    RunRecord record_;
    std::deque<std::u16string> underWay_;  // the items whose writes were under way, oldest first
};

// The port a run opens: the USB printer for port number 0, else COM<number>.
PrinterPort RunPort(int32_t portNumber, int32_t baudRate);

// The run's first and last lines in the current language; the constants below are the Chinese
// texts.
std::u16string StartLine();
std::u16string EndLine();

inline constexpr std::u16string_view kStartLine = u"开始设置！";
inline constexpr std::u16string_view kEndLine = u"设置结束！";
inline constexpr std::u16string_view kNotConnectedLine = u"打印机未连接！";
inline constexpr std::u16string_view kLineErrorLine = u"串口通信错误，请检查波特率和串口参数！";

// Timings of the exchange with the printer.
inline constexpr uint32_t kSettingModeWaitMs = 500;  // before reading an answer in setting mode
inline constexpr uint32_t kWriteTimeoutMs = 1000;
inline constexpr uint32_t kReadTimeoutMs = 1000;
inline constexpr int32_t kAnswerBufferBytes = 256;
// A message whose bytes take the line at least this long (10 bits a byte at the COM port's
// baud rate) is waited for before its answer; a shorter one arrives within the answer's read.
inline constexpr int64_t kLineWaitFromMs = 100;
inline constexpr uint32_t kLineWaitSliceMs = 250;  // the line is waited for in slices of this

}  // namespace qdr
