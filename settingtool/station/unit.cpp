#include "station/unit.h"

#include <new>
#include <utility>

#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/texts.h"

namespace qdr::station {

common::Status ChannelStack::Noting::Open(const PrinterPort& port) {
    const common::Status opened = inner.Open(usb ? *usb : port);
    Note(opened);
    return opened;
}

Transfer ChannelStack::Noting::WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs,
                                            int32_t chunkSize) {
    Transfer t = inner.WriteChunked(bytes, length, timeoutMs, chunkSize);
    Note(t.status);
    return t;
}

Transfer ChannelStack::Noting::Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) {
    Transfer t = inner.Read(buffer, capacity, timeoutMs);
    Note(t.status);
    return t;
}

std::vector<common::Status> ChannelStack::Noting::TakeLateWrites() {
    std::vector<common::Status> ended = inner.TakeLateWrites();
    for (const common::Status& write : ended) Note(write);
    return ended;
}

void ChannelStack::Noting::Note(const common::Status& status) {
    if (!status.ok && !failure) failure = status;
}

ChannelStack::ChannelStack(std::unique_ptr<PrinterChannel> port, Interruption& interruption,
                           std::optional<PrinterPort> usbPort, TranscriptChannel::Print transcript,
                           const std::vector<Collected>& collected)
    : port_(std::move(port)), cancelled_(interruption, [channel = port_.get()] { channel->Cancel(); }),
      noting_(*port_, std::move(usbPort)) {
    if (!transcript) return;
    transcript_ = std::make_unique<TranscriptChannel>(noting_, std::move(transcript));
    for (const Collected& c : collected) transcript_->HideSecretOf(c.name, c.item);
}

std::u16string FailedCallText(const common::Status& call, std::u16string_view systemText) {
    const std::u16string code = common::ErrorCodeText(call);
    return systemText.empty() ? Format(CodeText::kUnitCallFailed, {call.call, code})
                              : Format(CodeText::kUnitCallFailedBecause, {call.call, code, systemText});
}

std::u16string UnitFailureText(const UnitFailure& failure) {
    switch (failure.kind) {
        case UnitFailure::Kind::kItem:
            return failure.answer.empty()
                       ? Format(CodeText::kUnitItemFailed, {ItemDisplayName(failure.item)})
                       : Format(CodeText::kUnitItemAnswered, {ItemDisplayName(failure.item), failure.answer});
        case UnitFailure::Kind::kCall:
            return FailedCallText(failure.call, failure.callText);
        case UnitFailure::Kind::kRecord:
            return Tr(CodeText::kUnitNotRecorded);
        case UnitFailure::Kind::kProgram:
            return failure.text;
        case UnitFailure::Kind::kNone:
            break;
    }
    return {};
}

namespace {

// What failed first in the record: the enter command, an item in the order sent, the exit
// command.
UnitFailure FirstFailedItem(const RunRecord& record) {
    UnitFailure failure;
    const auto step = [&](RunStep s) {
        const RunRecord::Step* entry = record.FindStep(s);
        if (!entry || entry->outcome != ItemOutcome::kFailed) return false;
        failure.kind = UnitFailure::Kind::kItem;
        failure.item = std::u16string(RunStepItem(s));
        return true;
    };
    if (step(RunStep::kEnterSettingMode)) return failure;
    for (const RunRecord::Item& item : record.Items()) {
        if (item.outcome != ItemOutcome::kFailed) continue;
        failure.kind = UnitFailure::Kind::kItem;
        failure.item = item.name;
        failure.answer = item.answer;
        return failure;
    }
    step(RunStep::kExitSettingMode);
    return failure;
}

}  // namespace

bool UnitRunner::Collect(int64_t unit, std::vector<Collected>& collected, std::u16string& error) const {
    return CollectJob(job_.catalog, ExpandJob(job_.job, unit), job_.read, collected, error);
}

bool UnitRunner::Write(const std::vector<AuditRow>& rows) { return !record_ || record_->Write(rows); }

UnitEnd UnitRunner::RunItems(int64_t unit, const UnitPort& port, const std::vector<Collected>& collected,
                             StatusSink& sink) {
    UnitEnd end;
    end.unit = unit;
    SettingCatalog items;
    for (const Collected& c : collected) items.Put(c.name, c.item);

    std::optional<PrinterPort> usb;
    if (port.portNumber == 0 && port.usbPortNumber != 0) usb = PrinterPort{kPortUsb, 9600, port.usbPortNumber};
    TranscriptChannel::Print print;
    if (job_.transcript) print = [&sink](const std::u16string& line) { sink.Line(line); };
    ChannelStack stack(system_.NewChannel(port), interruption_, usb, std::move(print), collected);
    SettingCatalog runCatalog = job_.catalog;  // each run finds or adds the setting-mode commands in its own
    SettingRun run(stack.Channel(), sink, runCatalog, [this](uint32_t ms) { system_.Sleep(ms); });
    end.record = run.Run(items, port.portNumber, port.baudRate);

    if (end.record.Succeeded()) {
        end.outcome = UnitOutcome::kDone;
    } else if (interruption_.CutShort()) {
        // The channel was cancelled: its failed calls tell nothing of the printer.
        end.outcome = UnitOutcome::kInterrupted;
        end.failure = FirstFailedItem(end.record);
    } else {
        end.outcome = UnitOutcome::kFailed;
        if (const std::optional<common::Status>& call = stack.FirstFailure()) {
            end.failure.kind = UnitFailure::Kind::kCall;
            end.failure.call = *call;
            end.failure.callText = system_.FailureText(*call);
            sink.Line(FailedCallText(*call, end.failure.callText));
        } else {
            end.failure = FirstFailedItem(end.record);
        }
    }
    sink.Line(EndLine());
    return end;
}

UnitEnd UnitRunner::Run(int64_t unit, const UnitPort& port, const std::vector<Collected>& collected, StatusSink& sink) {
    const double began = system_.Seconds();
    UnitEnd end;
    end.unit = unit;
    try {
        if (!Write({StartedRow(system_.Now(), unit, port.name)})) {
            end.logged = false;
            end.failure.kind = UnitFailure::Kind::kRecord;
        } else {
            end = RunItems(unit, port, collected, sink);
        }
    } catch (const std::bad_alloc&) {
        end.outcome = UnitOutcome::kFailed;
        end.failure = UnitFailure{};
        end.failure.kind = UnitFailure::Kind::kProgram;
        end.failure.text = Tr(CodeText::kUnitOutOfMemory);
    } catch (...) {
        end.outcome = UnitOutcome::kFailed;
        end.failure = UnitFailure{};
        end.failure.kind = UnitFailure::Kind::kProgram;
        end.failure.text = Tr(CodeText::kUnitProgramFault);
    }
    end.unit = unit;
    try {
        if (!Write(UnitAuditRows(system_.Now(), unit, port.name, collected, end.record))) end.logged = false;
    } catch (...) {
        end.logged = false;
    }
    end.seconds = system_.Seconds() - began;
    return end;
}

UnitEnd UnitRunner::NotRun(int64_t unit, const UnitPort& port, const std::vector<Collected>& collected,
                           UnitFailure failure) {
    UnitEnd end;
    end.unit = unit;
    end.outcome = UnitOutcome::kFailed;
    end.failure = std::move(failure);
    try {
        end.logged = Write(UnitAuditRows(system_.Now(), unit, port.name, collected, end.record));
    } catch (...) {
        end.logged = false;
    }
    return end;
}

}  // namespace qdr::station
