#include "station/interruption.h"

#include <algorithm>
#include <utility>

namespace qdr::station {

std::u16string PressMessageText(PressMessage message) {
    switch (message) {
        case PressMessage::kStopAfterUnit:
            return Tr(CodeText::kCtrlCStopAfterUnit) + u"\n";
        case PressMessage::kStopAfterUnits:
            return Tr(CodeText::kCtrlCStopAfterUnits) + u"\n";
        case PressMessage::kStopAtOnce:
            return Tr(CodeText::kCtrlCStopAtOnce) + u"\n";
        case PressMessage::kNone:
            break;
    }
    return {};
}

PressOutcome Interruption::Applied(PressOutcome outcome) {
    if (outcome.message == PressMessage::kStopAfterUnit && runningUnits_ > 1)
        outcome.message = PressMessage::kStopAfterUnits;
    if (outcome.effect == PressEffect::kCutShort) {
        const std::lock_guard<std::mutex> lock(cancelLock_);
        for (const auto& registered : cancels_) registered.second();
    }
    return outcome;
}

PressOutcome Interruption::Press() { return Applied(policy_.Press()); }
PressOutcome Interruption::CutShortNow() { return Applied(policy_.CutShortNow()); }

Interruption::CancelOnCutShort::CancelOnCutShort(Interruption& owner, std::function<void()> cancel) : owner_(owner) {
    const std::lock_guard<std::mutex> lock(owner_.cancelLock_);
    // A request that came before the channel was there.
    if (owner_.policy_.CutShort()) cancel();
    owner_.cancels_.emplace_back(this, std::move(cancel));
}

Interruption::CancelOnCutShort::~CancelOnCutShort() {
    const std::lock_guard<std::mutex> lock(owner_.cancelLock_);
    auto& cancels = owner_.cancels_;
    cancels.erase(std::remove_if(cancels.begin(), cancels.end(), [this](const auto& c) { return c.first == this; }),
                  cancels.end());
}

}  // namespace qdr::station
