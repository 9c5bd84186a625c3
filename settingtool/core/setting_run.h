// One press of Set against the printer: setting mode entered and left around the items that
// need it, each item's message written and its answer judged, every step reported.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "catalog.h"
#include "port.h"

namespace qdr {

// What became of an item. The status line of an unconfirmed item says it succeeded, as Set
// always said of an item that got no answer within the time-out; its record says otherwise.
enum class ItemOutcome {
    kOk,           // the printer answered as expected
    kUnconfirmed,  // no answer came within the time-out
    kFailed,       // the printer refused it, or it could not be sent
};

// Where the run's status lines go (the main window's status pane, or a console).
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void Line(std::u16string_view text) = 0;
    // Each item the run sent and judged, right after its status line; again when a write of
    // the item that was still in the system later fails (then with kFailed).
    virtual void ItemResult(std::u16string_view /*name*/, ItemOutcome /*outcome*/) {}
};

class SettingRun {
public:
    using Sleep = std::function<void(uint32_t ms)>;

    // `runCatalog` gives the enter and exit commands (found or added by name).
    SettingRun(PrinterChannel& channel, StatusSink& sink, SettingCatalog& runCatalog, Sleep sleep)
        : channel_(channel), sink_(sink), runCatalog_(runCatalog), sleep_(std::move(sleep)) {}

    // Sends the items: those with a nonzero setmode inside setting mode, in key order, then
    // the others. True when every item was sent and answered well.
    bool Run(const SettingCatalog& items, int32_t portNumber, int32_t baudRate);

    // Writes the item's message, waits `waitMs`, reads the answer and judges it: kOk when the
    // answer holds `expected` and not "ERROR" (or nothing is expected and the write was
    // completed), kUnconfirmed when nothing arrived or the write was still under way, else
    // kFailed. `name` is the item's, for a late failure of its write (empty for none).
    ItemOutcome Exchange(const SettingItem& item, uint32_t waitMs, std::u16string_view expected,
                         const std::u16string& name = {});

private:
    // Closes the channel and takes the ends of the writes that were still under way.
    void CloseChannel();
    // Each write that had been under way and has failed since makes its item failed.
    void TakeLateWrites();

    // A step's failure line; after it, the first time in the run that the line has had a
    // framing or parity error, the line that points at the port's settings.
    void Failed(std::u16string_view line);

    PrinterChannel& channel_;
    StatusSink& sink_;
    SettingCatalog& runCatalog_;
    Sleep sleep_;
    bool lineErrorShown_ = false;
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

}  // namespace qdr
