// One unit's work, the same for the batch and the station (and for any host of them): its
// values collected with its number filled in, its `started` row, its run over the channel
// stack, its record and its rows.
//
//   UnitRunner runner(unitJob, system, interruption, &record);
//   std::vector<Collected> collected;
//   if (!runner.Collect(unit, collected, error)) ...;   // refused: nothing was sent
//   sink.Line(StartLine());
//   const UnitEnd end = runner.Run(unit, port, collected, sink);
//
// Run writes the `started` row and flushes it before the unit's first byte reaches the printer
// (a unit whose row cannot be written sends nothing), runs the items as Set runs them, ends
// the status lines with "设置结束！" (after a line naming the failed call, when one failed), and
// writes the unit's rows. It never throws: an exception within (memory that runs out) fails
// the unit with its reason.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/port.h"
#include "core/setting_run.h"
#include "core/status.h"
#include "station/audit_log.h"
#include "station/interruption.h"
#include "station/job.h"
#include "station/transcript.h"

namespace qdr::station {

// Where a unit runs.
struct UnitPort {
    std::u16string name;     // "COM4", or a USB printer's device path: the port of its rows
    int32_t portNumber = 0;  // N for COMN; 0 for USB
    // USB: the printer's port number ("USB003" is 3), which opens that printer; 0 opens
    // whichever USB printer is connected.
    int32_t usbPortNumber = 0;
    int32_t baudRate = 9600;  // COM only
};

// What units take from the system around them. Called on the units' threads, several at once
// in a station.
class UnitSystem {
public:
    virtual ~UnitSystem() = default;
    // A new, closed channel to the printer of `port` (the Windows layer: a PortChannel).
    virtual std::unique_ptr<PrinterChannel> NewChannel(const UnitPort& port) = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // The local time, ISO 8601 with its offset, for the rows.
    virtual std::u16string Now() = 0;
    // A steady clock, in seconds.
    virtual double Seconds() = 0;
    // The system's text for a failed call's code, as its kind has one (empty when it has none).
    virtual std::u16string FailureText(const common::Status& failure) = 0;
};

// The channel a run talks through, built in one place for set, the batch and the station: the
// port channel; its cancellation by the request that cuts the run short; on USB, the unit's
// printer opened by its port number whatever port the run asks for; the first failed call
// kept; and, with `transcript`, every transfer printed there with the passwords of `collected`
// hidden.
class ChannelStack {
public:
    ChannelStack(std::unique_ptr<PrinterChannel> port, Interruption& interruption, std::optional<PrinterPort> usbPort,
                 TranscriptChannel::Print transcript, const std::vector<Collected>& collected);
    ChannelStack(const ChannelStack&) = delete;
    ChannelStack& operator=(const ChannelStack&) = delete;

    PrinterChannel& Channel() { return transcript_ ? static_cast<PrinterChannel&>(*transcript_) : noting_; }
    // The first call that failed, if one did.
    const std::optional<common::Status>& FirstFailure() const { return noting_.failure; }

private:
    // Passes everything on, opens the USB printer by its number, keeps the first failure.
    class Noting final : public PrinterChannel {
    public:
        Noting(PrinterChannel& inner, std::optional<PrinterPort> usb) : inner(inner), usb(std::move(usb)) {}
        common::Status Open(const PrinterPort& port) override;
        Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override;
        Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override;
        void Close() override { inner.Close(); }
        uint32_t LineErrors() const override { return inner.LineErrors(); }
        std::vector<common::Status> TakeLateWrites() override;
        void Cancel() override { inner.Cancel(); }
        bool Cancelled() const override { return inner.Cancelled(); }

        PrinterChannel& inner;
        std::optional<PrinterPort> usb;
        std::optional<common::Status> failure;

    private:
        void Note(const common::Status& status);
    };

    std::unique_ptr<PrinterChannel> port_;
    Interruption::CancelOnCutShort cancelled_;
    Noting noting_;
    std::unique_ptr<TranscriptChannel> transcript_;
};

enum class UnitOutcome {
    kDone,
    kFailed,
    kInterrupted,  // cut short by a stop request (the second Ctrl+C, a closing console or window)
};

// Why a unit did not succeed.
struct UnitFailure {
    enum class Kind {
        kNone,
        kItem,     // `item` (an item, or a setting-mode step's catalogue item) failed: `answer`
        kCall,     // `call` failed: the port could not be opened or a transfer failed
        kRecord,   // its started row could not be written: nothing was sent
        kProgram,  // the program could not go on with it (`text`: memory ran out, no thread)
    };
    Kind kind = Kind::kNone;
    std::u16string item;
    std::u16string answer;  // the printer's answer to the item; empty when none came
    common::Status call;
    std::u16string callText;  // the system's text for the call's code (empty when none)
    std::u16string text;
};
// The reason as a line for people, in the current language: "CreateFileW failed (error 2):
// 系统找不到指定的文件。", "设置语言: the printer answered “ERROR”".
std::u16string UnitFailureText(const UnitFailure& failure);
// A failed call as people read it, its code as its kind is written ("NTSTATUS 0xC0000034").
std::u16string FailedCallText(const common::Status& call, std::u16string_view systemText);

struct UnitEnd {
    int64_t unit = 0;
    UnitOutcome outcome = UnitOutcome::kFailed;
    UnitFailure failure;  // kFailed and kInterrupted
    RunRecord record;
    bool logged = true;  // its started row and its rows were all written (true without a log)
    double seconds = 0;
};

// A job's units: the job, the catalogue it is collected against (loaded once for all units: it
// also gives the setting-mode commands), the files it reads, and whether each unit's transfers
// are printed among its status lines.
struct UnitJob {
    const SettingCatalog& catalog;
    const std::vector<JobEntry>& job;
    FileReader read;
    bool transcript = false;
};

class UnitRunner {
public:
    // `record` takes every row; null without a log.
    UnitRunner(const UnitJob& job, UnitSystem& system, Interruption& interruption, AuditRecord* record)
        : job_(job), system_(system), interruption_(interruption), record_(record) {}

    // The unit's values with its number filled in, collected as Set collects them; false with
    // `error` ("shop.qdrprofile line 3: …") when one is refused.
    bool Collect(int64_t unit, std::vector<Collected>& collected, std::u16string& error) const;
    // Runs the unit (see the top of this file). Any thread; several units at once.
    UnitEnd Run(int64_t unit, const UnitPort& port, const std::vector<Collected>& collected, StatusSink& sink);
    // A unit that could not be run at all (`failure` says why): its rows, every item not sent.
    UnitEnd NotRun(int64_t unit, const UnitPort& port, const std::vector<Collected>& collected, UnitFailure failure);

private:
    UnitEnd RunItems(int64_t unit, const UnitPort& port, const std::vector<Collected>& collected, StatusSink& sink);
    bool Write(const std::vector<AuditRow>& rows);

    const UnitJob& job_;
    UnitSystem& system_;
    Interruption& interruption_;
    AuditRecord* record_;
};

}  // namespace qdr::station
