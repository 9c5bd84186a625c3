// One press of Set against the printer: setting mode entered and left around the items that
// need it, each item's message written and its answer judged, every step reported.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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

// The two setting-mode steps of a run: the enter command before the first setting-mode item
// and the exit command after the last.
enum class RunStep { kEnterSettingMode, kExitSettingMode };

// What a run did, made by the run as it learns it: one entry per item sent, in the order sent,
// one per setting-mode step sent, and whether the port was opened. The status lines, the run's
// result, qdrset's exit code, the batch's audit rows and its summary are all read from it, so
// they never disagree. An item or step whose write fails after its line was shown is failed
// here from then on (and a line says so).
class RunRecord {
public:
    struct Item {
        std::u16string name;
        ItemOutcome outcome;
        std::u16string answer;  // the printer's answer as read (empty when none came)
    };
    struct Step {
        RunStep step;
        ItemOutcome outcome;
    };

    // The items sent, in the order sent; an item the run never sent has no entry.
    const std::vector<Item>& Items() const { return items_; }
    // The item's entry, or null when it was not sent.
    const Item* Find(std::u16string_view name) const;
    // The setting-mode steps sent, in order.
    const std::vector<Step>& Steps() const { return steps_; }
    // The step's entry, or null when it was not sent.
    const Step* FindStep(RunStep step) const;
    // Every step went well and no item failed (an unconfirmed item counts as answered).
    bool Succeeded() const;

    // The run's own entries.
    void Sent(std::u16string name, ItemOutcome outcome, std::u16string answer = {}) {
        items_.push_back(Item{std::move(name), outcome, std::move(answer)});
    }
    void StepSent(RunStep step, ItemOutcome outcome) { steps_.push_back(Step{step, outcome}); }
    // Fails the item; false when it had failed already.
    bool Fail(std::u16string_view name);
    bool FailStep(RunStep step);
    // The port could not be opened.
    void OpenFailed() { opened_ = false; }
    bool Opened() const { return opened_; }

private:
    std::vector<Item> items_;
    std::vector<Step> steps_;
    bool opened_ = true;
};

// The catalogue item of a setting-mode step ("进入设置模式", "退出设置模式").
std::u16string_view RunStepItem(RunStep step);

// Where the run's status lines go (the main window's status pane, or a console).
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void Line(std::u16string_view text) = 0;
    // Before the item's message is written (the setting-mode commands are no items).
    virtual void Sending(std::u16string_view /*item*/) {}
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
    // kFailed. `name` is the item's, for a late failure of its write (empty for none); `step`
    // the setting-mode step's, when the item is its command.
    ItemOutcome Exchange(const SettingItem& item, uint32_t waitMs, std::u16string_view expected,
                         const std::u16string& name = {}, std::optional<RunStep> step = std::nullopt);

private:
    // The item's status line, from its record.
    void Report(const RunRecord::Item& item);
    // Closes the channel and takes the ends of the writes that were still under way.
    void CloseChannel();
    // Each write that had been under way and has failed since fails its item or step in the
    // record, with its failure line unless it is the one just judged, whose line follows
    // (`unreported`, or `unreportedStep`).
    void TakeLateWrites(std::u16string_view unreported = {}, std::optional<RunStep> unreportedStep = std::nullopt);
    // Sends the step's command, records it, and takes the ends of earlier writes; whether it went
    // well (its line is shown).
    bool SendStep(RunStep step, uint32_t waitMs);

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
    std::u16string lastAnswer_;  // the answer the last exchange read
    // A write that was under way after its wait: its item's name, or its step.
    struct UnderWay {
        std::u16string name;
        std::optional<RunStep> step;
    };
    std::deque<UnderWay> underWay_;  // oldest first
};

// The port a run opens: the USB printer for port number 0, else COM<number>.
PrinterPort RunPort(int32_t portNumber, int32_t baudRate);

// The run's first and last lines in the current language.
std::u16string StartLine();
std::u16string EndLine();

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
