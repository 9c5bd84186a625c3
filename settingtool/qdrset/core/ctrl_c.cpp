#include "qdrset/core/ctrl_c.h"

#include <utility>

#include "core/decimal.h"
#include "core/texts.h"

namespace qdr::cli {

std::u16string UnitInterruptedMessage(int64_t unit, bool cutShort) {
    const std::u16string number = common::Decimal(unit);
    return Format(cutShort ? CodeText::kUnitCutShort : CodeText::kStoppedAfterUnit, {number});
}

PressOutcome ConsoleInterruption::Press() {
    const PressOutcome outcome = policy_.Press();
    if (outcome.effect == PressEffect::kCutShort) {
        const std::lock_guard<std::mutex> lock(cancelLock_);
        if (cancel_) cancel_();
    }
    return outcome;
}

ConsoleInterruption::CancelOnCutShort::CancelOnCutShort(ConsoleInterruption& owner, std::function<void()> cancel)
    : owner_(owner) {
    const std::lock_guard<std::mutex> lock(owner_.cancelLock_);
    owner_.cancel_ = std::move(cancel);
    // A press that came before the channel was there.
    if (owner_.policy_.CutShort()) owner_.cancel_();
}

ConsoleInterruption::CancelOnCutShort::~CancelOnCutShort() {
    const std::lock_guard<std::mutex> lock(owner_.cancelLock_);
    owner_.cancel_ = nullptr;
}

}  // namespace qdr::cli
