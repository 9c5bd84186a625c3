#include "qdrset/win/interrupt.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "qdrset/win/console.h"

namespace qdr {
namespace {

cli::PressPolicy gPolicy;
std::atomic<HANDLE> gPressEvent{nullptr};
SRWLOCK gChannelLock = SRWLOCK_INIT;
std::vector<PortChannel*> gChannels;  // a batch's one unit, or every unit a station runs

class ChannelLock {
public:
    ChannelLock() { AcquireSRWLockExclusive(&gChannelLock); }
    ~ChannelLock() { ReleaseSRWLockExclusive(&gChannelLock); }
    ChannelLock(const ChannelLock&) = delete;
    ChannelLock& operator=(const ChannelLock&) = delete;
};

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    const cli::PressOutcome outcome = gPolicy.Press();
    if (outcome.effect == cli::PressEffect::kNotOurs) return FALSE;
    if (const HANDLE event = gPressEvent.load()) SetEvent(event);
    if (!outcome.message.empty()) WriteErr(outcome.message);
    if (outcome.effect == cli::PressEffect::kCutShort) {
        const ChannelLock lock;
        for (PortChannel* channel : gChannels) channel->Cancel();
    }
    return TRUE;
}

}  // namespace

void InstallCtrlCHandler() {
    // Never closed: a handler may still be running when everything else has gone.
    gPressEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

cli::PressPolicy& Presses() { return gPolicy; }

HANDLE PressEvent() { return gPressEvent.load(); }

CancellableChannel::CancellableChannel(PortChannel& channel) : channel_(channel) {
    const ChannelLock lock;
    gChannels.push_back(&channel);
    // A press that came before the channel was there.
    if (gPolicy.CutShort()) channel.Cancel();
}

CancellableChannel::~CancellableChannel() {
    const ChannelLock lock;
    gChannels.erase(std::remove(gChannels.begin(), gChannels.end(), &channel_), gChannels.end());
}

}  // namespace qdr
