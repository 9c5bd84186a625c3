#include "qdrset/core/ctrl_c.h"

#include <algorithm>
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
        for (const auto& registered : cancels_) registered.second();
    }
    return outcome;
}

ConsoleInterruption::CancelOnCutShort::CancelOnCutShort(ConsoleInterruption& owner, std::function<void()> cancel)
    : owner_(owner) {
    const std::lock_guard<std::mutex> lock(owner_.cancelLock_);
    // A press that came before the channel was there.
    if (owner_.policy_.CutShort()) cancel();
    owner_.cancels_.emplace_back(this, std::move(cancel));
}

ConsoleInterruption::CancelOnCutShort::~CancelOnCutShort() {
    const std::lock_guard<std::mutex> lock(owner_.cancelLock_);
    auto& cancels = owner_.cancels_;
    cancels.erase(std::remove_if(cancels.begin(), cancels.end(), [this](const auto& c) { return c.first == this; }),
                  cancels.end());
}

}  // namespace qdr::cli
