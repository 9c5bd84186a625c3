#include "qdrset/core/batch.h"

#include <vector>

#include "core/decimal.h"
#include "core/texts.h"
#include "qdrset/core/exit_codes.h"

namespace qdr::cli {
namespace {

using station::UnitNumbering;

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

class Batch {
public:
    Batch(const station::UnitJob& job, const BatchSettings& settings, BatchHost& host, UnitNumbering& numbering,
          station::AuditRecord* record)
        : settings_(settings), host_(host), numbering_(numbering), runner_(job, host, host.StopRequests(), record) {}

    int Run();

private:
    enum class Next { kGo, kStop };

    bool Usb() const { return settings_.portNumber == 0; }
    bool StopRequested() { return host_.StopRequests().PressCount() > 0; }
    // The next unit's number, waited for while the numbering has none; false when told to stop,
    // or when no number will come (`numbersRefused_`, said).
    bool TakeNumber(int64_t& unit);
    // The unit's entries with their placeholders filled in, collected; the refusal is printed.
    bool Collect(int64_t unit, std::vector<station::Collected>& collected);
    // Runs the unit and logs its rows; false when the log cannot be written.
    bool RunUnit(int64_t unit, const std::vector<station::Collected>& collected, bool& succeeded);
    Next WaitForNextPrinter();
    // Polls the USB lookup until a printer is connected, or until the printer has gone (missing
    // from every poll that could list the printers for kUsbGoneSeconds); false when told to stop.
    bool WaitForUsb(bool connected);
    int Finish(int code);

    const BatchSettings& settings_;
    BatchHost& host_;
    UnitNumbering& numbering_;
    station::UnitRunner runner_;
    int64_t done_ = 0;
    std::vector<int64_t> failed_;
    bool numbersRefused_ = false;
};

bool Batch::TakeNumber(int64_t& unit) {
    for (;;) {
        std::u16string why;
        switch (numbering_.Next(unit, why)) {
            case UnitNumbering::Take::kTaken:
                return true;
            case UnitNumbering::Take::kRefused:
                host_.Err(why);
                numbersRefused_ = true;
                return false;
            case UnitNumbering::Take::kNotNow:
                break;
        }
        if (StopRequested()) return false;
        host_.Pause(kUsbPollMs);
    }
}

bool Batch::Collect(int64_t unit, std::vector<station::Collected>& collected) {
    std::u16string error;
    if (runner_.Collect(unit, collected, error)) return true;
    host_.Err(Format(CodeText::kBatchUnitError, {common::Decimal(unit), error}));
    return false;
}

bool Batch::RunUnit(int64_t unit, const std::vector<station::Collected>& collected, bool& succeeded) {
    host_.Out(Format(CodeText::kBatchUnitHeading, {common::Decimal(unit)}));
    station::UnitPort port{u"COM" + common::Decimal(settings_.portNumber), settings_.portNumber, 0, settings_.baudRate};
    if (Usb()) {
        // Named by the device path of the printer connected now.
        const station::UsbPoll poll = host_.PollUsb();
        port.name = !poll.ready.empty()       ? poll.ready.front().path
                    : !poll.unsettled.empty() ? poll.unsettled.front()
                                              : u"USB";
    }
    UnitSink sink(host_);
    sink.Line(StartLine());
    const station::UnitEnd end = runner_.Run(unit, port, collected, sink);
    succeeded = end.outcome == station::UnitOutcome::kDone;
    if (end.failure.kind == station::UnitFailure::Kind::kProgram) host_.Err(end.failure.text);
    if (!end.logged) {
        host_.Err(Format(CodeText::kBatchLogWriteError, {settings_.logName}));
        return false;
    }
    return true;
}

bool Batch::WaitForUsb(bool connected) {
    double missingSince = -1;  // when the printer was first missed; negative while it is seen
    for (;;) {
        if (StopRequested()) return false;
        const station::UsbPoll poll = host_.PollUsb();
        if (poll.listed) {
            const bool present = !poll.ready.empty() || !poll.unsettled.empty();
            if (connected && present) return true;
            if (!connected) {
                const double now = host_.Seconds();
                if (present) missingSince = -1;
                else if (missingSince < 0) missingSince = now;
                else if (now - missingSince >= station::kUsbGoneSeconds) return true;
            }
        }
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
        for (size_t i = 0; i < failed_.size(); ++i)
            units += (i ? Tr(CodeText::kListSeparator) : u"") + common::Decimal(failed_[i]);
        summary += Format(failed_.size() == 1 ? CodeText::kBatchFailedOne : CodeText::kBatchFailedMany,
                          {common::Decimal(static_cast<int64_t>(failed_.size())), units});
    }
    host_.Out(summary);
    return code;
}

int Batch::Run() {
    station::Interruption& interruption = host_.StopRequests();
    interruption.Claim();
    std::vector<station::Collected> collected;
    int64_t unit = 0;
    if (!TakeNumber(unit)) return Finish(numbersRefused_ ? kExitRunFailed : kExitOk);
    if (!Collect(unit, collected)) return kExitUsage;
    if (Usb()) {
        const station::UsbPoll poll = host_.PollUsb();
        if (!poll.listed || (poll.ready.empty() && poll.unsettled.empty())) {
            host_.Out(Tr(CodeText::kBatchWaitFirst));
            if (!WaitForUsb(true)) return Finish(kExitOk);
        }
    }
    for (;;) {
        if (StopRequested()) break;
        bool succeeded = false;
        // The second press during a unit cuts it short.
        interruption.RunBegins(2);
        interruption.SetRunningUnits(1);
        const bool logged = RunUnit(unit, collected, succeeded);
        interruption.RunEnds();
        interruption.SetRunningUnits(0);
        ++done_;
        if (!succeeded) failed_.push_back(unit);
        if (!logged) return Finish(kExitRunFailed);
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
        if (!TakeNumber(unit)) break;
        if (!Collect(unit, collected)) return Finish(kExitRunFailed);
        if (WaitForNextPrinter() == Next::kStop) break;
    }
    return Finish(failed_.empty() && !numbersRefused_ ? kExitOk : kExitRunFailed);
}

}  // namespace

int RunBatch(const station::UnitJob& job, const BatchSettings& settings, BatchHost& host,
             station::UnitNumbering& numbering, station::AuditRecord* record) {
    return Batch(job, settings, host, numbering, record).Run();
}

int StationExitCode(const station::StationSummary& summary) {
    if (summary.firstRefused) return kExitUsage;
    if (summary.interrupted) return kExitInterrupted;
    return summary.failed.empty() && !summary.recordFailed && !summary.refused && !summary.numbersRefused
               ? kExitOk
               : kExitRunFailed;
}

std::u16string UnitInterruptedMessage(int64_t unit, bool cutShort) {
    return Format(cutShort ? CodeText::kUnitCutShort : CodeText::kStoppedAfterUnit, {common::Decimal(unit)});
}

}  // namespace qdr::cli
