#include "setting_run.h"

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

ItemOutcome SettingRun::Exchange(const SettingItem& item, uint32_t waitMs, std::u16string_view expected,
                                 const std::u16string& name) {
    const Bytes message = BuildMessage(item);
    const auto length = static_cast<int32_t>(message.size());
    const Transfer sent = channel_.WriteChunked(message.data(), length, kWriteTimeoutMs, 0);
    if (!sent.ok() || sent.done + sent.pending != length) return ItemOutcome::kFailed;
    // A write still under way after its wait counts as sent: the answer tells whether the
    // printer took it.
    if (sent.pending > 0) underWay_.push_back(name);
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
    const bool good = reply.find(expected) != std::u16string::npos && reply.find(u"ERROR") == std::u16string::npos;
    return good ? ItemOutcome::kOk : ItemOutcome::kFailed;
}

void SettingRun::TakeLateWrites() {
    for (const common::Status& write : channel_.TakeLateWrites()) {
        if (underWay_.empty()) break;
        const std::u16string name = underWay_.front();
        underWay_.pop_front();
        if (!write.ok && !name.empty()) sink_.ItemResult(name, ItemOutcome::kFailed);
    }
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

bool SettingRun::Run(const SettingCatalog& items, int32_t portNumber, int32_t baudRate) {
    lineErrorShown_ = false;
    underWay_.clear();
    if (!channel_.Open(RunPort(portNumber, baudRate))) {
        sink_.Line(Tr(CodeText::kNotConnected));
        return false;
    }
    // An item's result, right after its status line (an unconfirmed one is told as a success).
    auto report = [this](const std::u16string& name, ItemOutcome outcome) {
        if (outcome == ItemOutcome::kFailed) Failed(ItemFailedLine(name));
        else sink_.Line(ItemDoneLine(name));
        sink_.ItemResult(name, outcome);
        TakeLateWrites();
    };
    bool inSettingMode = false;
    bool allSucceeded = true;
    SettingCatalog deferred;
    for (const auto& [name, item] : items) {
        if (item.setmode == 0) {
            deferred.Put(name, item);
            continue;
        }
        if (!inSettingMode) {
            const SettingItem enter = runCatalog_.FindOrAdd(kEnterSettingModeItem);
            if (Exchange(enter, kSettingModeWaitMs, u"") == ItemOutcome::kFailed) {
                Failed(Tr(CodeText::kSettingModeEnterFailed));
                CloseChannel();
                return false;
            }
            sink_.Line(Tr(CodeText::kSettingModeEntered));
            inSettingMode = true;
        }
        const ItemOutcome outcome = Exchange(item, kSettingModeWaitMs, u"OK", name);
        report(name, outcome);
        if (outcome == ItemOutcome::kFailed) allSucceeded = false;
    }
    if (inSettingMode) {
        const SettingItem exit = runCatalog_.FindOrAdd(kExitSettingModeItem);
        if (Exchange(exit, 0, u"") == ItemOutcome::kFailed) {
            Failed(Tr(CodeText::kSettingModeExitFailed));
            CloseChannel();
            return false;
        }
        sink_.Line(Tr(CodeText::kSettingModeExited));
    }
    if (!allSucceeded) {
        CloseChannel();
        return false;
    }
    for (const auto& [name, item] : deferred) {
        const ItemOutcome outcome = Exchange(item, 0, u"OK", name);
        report(name, outcome);
        if (outcome == ItemOutcome::kFailed) {
            CloseChannel();
            return false;
        }
    }
    CloseChannel();
    return true;
}

}  // namespace qdr
