#include "setting_run.h"

#include <chrono>
#include <vector>

#include "ansi.h"
#include "catalog_texts.h"
#include "command.h"
#include "texts.h"

namespace qdr {

std::u16string StartLine() { return Tr(CodeText::kRunStarted); }
std::u16string EndLine() { return Tr(CodeText::kRunFinished); }

PrinterPort RunPort(int32_t portNumber, int32_t baudRate) {
    if (portNumber == 0) return PrinterPort{kPortUsb, 9600, 0};
    return PrinterPort{kPortCom, baudRate, portNumber};
}

std::u16string_view RunStepItem(RunStep step) {
    return step == RunStep::kEnterSettingMode ? kEnterSettingModeItem : kExitSettingModeItem;
}

ItemOutcome SettingRun::Exchange(const SettingItem& item, uint32_t waitMs, std::u16string_view expected,
                                 const std::u16string& name, std::optional<RunStep> step) {
    lastAnswer_.clear();
    const Bytes message = BuildMessage(item);
    const auto length = static_cast<int32_t>(message.size());
    const auto writeStart = std::chrono::steady_clock::now();
    const Transfer sent = channel_.WriteChunked(message.data(), length, kWriteTimeoutMs, 0);
    if (!sent.ok() || sent.done + sent.pending != length) return ItemOutcome::kFailed;
    // A write still under way after its wait counts as sent: the answer tells whether the
    // printer took it.
    if (sent.pending > 0) underWay_.push_back(UnderWay{name, step});
    // The printer answers once the whole message has arrived. A write can end (or its wait
    // time out) long before the line has carried it, and a later message would then reach the
    // printer within this one; so the wait starts when the line can have carried it.
    uint32_t lineMs = 0;
    if (lineBaud_ > 0) {
        const auto carried = static_cast<int64_t>(length) * 10 * 1000 / lineBaud_;
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - writeStart)
                .count();
        if (carried >= kLineWaitFromMs && carried > spent) lineMs = static_cast<uint32_t>(carried - spent);
    }
    // In slices, so that a cancelled run (Ctrl+C, a closing window) does not wait out a long
    // download: at 9600 baud a bitmap takes the line most of a minute.
    while (lineMs > 0 && !channel_.Cancelled()) {
        const uint32_t slice = lineMs < kLineWaitSliceMs ? lineMs : kLineWaitSliceMs;
        sleep_(slice);
        lineMs -= slice;
    }
    if (waitMs > 0) sleep_(waitMs);

    uint8_t answer[kAnswerBufferBytes] = {};
    const Transfer received = channel_.Read(answer, kAnswerBufferBytes, kReadTimeoutMs);
    // Read and ignored.
    if (expected.empty()) return sent.pending > 0 ? ItemOutcome::kUnconfirmed : ItemOutcome::kOk;
    // No answer within the time-out: counted as a success by the status lines, not confirmed.
    if (received.ok() && received.done == 0) return ItemOutcome::kUnconfirmed;
    std::u16string reply;
    if (received.ok()) {
        reply = FromAnsiBytes(answer, static_cast<size_t>(received.done));
        const size_t nul = reply.find(u'\0');
        if (nul != std::u16string::npos) reply.resize(nul);
    }
    lastAnswer_ = reply;
    const bool good = reply.find(expected) != std::u16string::npos && reply.find(u"ERROR") == std::u16string::npos;
    return good ? ItemOutcome::kOk : ItemOutcome::kFailed;
}

const RunRecord::Item* RunRecord::Find(std::u16string_view name) const {
    for (const Item& item : items_)
        if (item.name == name) return &item;
    return nullptr;
}

const RunRecord::Step* RunRecord::FindStep(RunStep step) const {
    for (const Step& s : steps_)
        if (s.step == step) return &s;
    return nullptr;
}

bool RunRecord::Succeeded() const {
    if (!opened_) return false;
    for (const Step& s : steps_)
        if (s.outcome == ItemOutcome::kFailed) return false;
    for (const Item& item : items_)
        if (item.outcome == ItemOutcome::kFailed) return false;
    return true;
}

bool RunRecord::Fail(std::u16string_view name) {
    for (Item& item : items_) {
        if (item.name != name || item.outcome == ItemOutcome::kFailed) continue;
        item.outcome = ItemOutcome::kFailed;
        return true;
    }
    return false;
}

bool RunRecord::FailStep(RunStep step) {
    for (Step& s : steps_) {
        if (s.step != step || s.outcome == ItemOutcome::kFailed) continue;
        s.outcome = ItemOutcome::kFailed;
        return true;
    }
    return false;
}

void SettingRun::Report(const RunRecord::Item& item) {
    // An unconfirmed item is told as a success, as Set always told it.
    if (item.outcome == ItemOutcome::kFailed) Failed(ItemFailedLine(item.name));
    else sink_.Line(ItemDoneLine(item.name));
}

void SettingRun::TakeLateWrites(std::u16string_view unreported, std::optional<RunStep> unreportedStep) {
    for (const common::Status& write : channel_.TakeLateWrites()) {
        if (underWay_.empty()) break;
        const UnderWay ended = underWay_.front();
        underWay_.pop_front();
        if (write.ok) continue;
        // A step's write that fails late fails the run as an item's does: a printer that never
        // left setting mode may not keep its settings.
        if (ended.step) {
            if (!record_.FailStep(*ended.step) || ended.step == unreportedStep) continue;
            Failed(Tr(*ended.step == RunStep::kEnterSettingMode ? CodeText::kSettingModeEnterFailed
                                                                : CodeText::kSettingModeExitFailed));
            continue;
        }
        if (ended.name.empty() || !record_.Fail(ended.name)) continue;
        if (ended.name != unreported) Failed(ItemFailedLine(ended.name));
    }
}

bool SettingRun::SendStep(RunStep step, uint32_t waitMs) {
    const SettingItem command = runCatalog_.FindOrAdd(RunStepItem(step));
    record_.StepSent(step, Exchange(command, waitMs, u"", {}, step));
    TakeLateWrites({}, step);
    const bool entering = step == RunStep::kEnterSettingMode;
    if (record_.FindStep(step)->outcome == ItemOutcome::kFailed) {
        Failed(Tr(entering ? CodeText::kSettingModeEnterFailed : CodeText::kSettingModeExitFailed));
        return false;
    }
    sink_.Line(Tr(entering ? CodeText::kSettingModeEntered : CodeText::kSettingModeExited));
    return true;
}

void SettingRun::CloseChannel() {
    channel_.Close();
    TakeLateWrites();
}

void SettingRun::Failed(std::u16string_view line) {
    sink_.Line(line);
    if (lineErrorShown_ || !(channel_.LineErrors() & (kLineFraming | kLineParity))) return;
    sink_.Line(Tr(CodeText::kLineError));
    lineErrorShown_ = true;
}

RunRecord SettingRun::Run(const SettingCatalog& items, int32_t portNumber, int32_t baudRate) {
    lineErrorShown_ = false;
    lineBaud_ = portNumber != 0 && baudRate > 0 ? baudRate : 0;
    record_ = RunRecord();
    underWay_.clear();
    // Each step's end: the channel closed, and the record as it stands then.
    auto finish = [this] {
        CloseChannel();
        return record_;
    };
    if (!channel_.Open(RunPort(portNumber, baudRate))) {
        sink_.Line(Tr(CodeText::kNotConnected));
        record_.OpenFailed();
        return record_;
    }
    // An item is recorded, then judged again by how earlier writes (its own among them) have
    // ended since, and then its line is shown.
    auto send = [this](const std::u16string& name, const SettingItem& item, uint32_t waitMs) {
        sink_.Sending(name);
        const ItemOutcome outcome = Exchange(item, waitMs, u"OK", name);
        record_.Sent(name, outcome, lastAnswer_);
        TakeLateWrites(name);
        Report(*record_.Find(name));
    };
    bool inSettingMode = false;
    SettingCatalog deferred;
    for (const auto& [name, item] : items) {
        if (item.setmode == 0) {
            deferred.Put(name, item);
            continue;
        }
        if (!inSettingMode) {
            if (!SendStep(RunStep::kEnterSettingMode, kSettingModeWaitMs)) return finish();
            inSettingMode = true;
        }
        send(name, item, kSettingModeWaitMs);
    }
    if (inSettingMode && !SendStep(RunStep::kExitSettingMode, 0)) return finish();
    // A failed setting-mode item (or one whose write has failed since) stops the deferred ones,
    // and a failed deferred item the rest.
    for (const auto& [name, item] : deferred) {
        if (!record_.Succeeded()) break;
        send(name, item, 0);
    }
    return finish();
}

}  // namespace qdr
