#include "qdrset/interrupt.h"

#include <windows.h>

#include <atomic>

namespace qdr {
namespace {

// The console calls its handlers on a thread of its own; the lock keeps the channel from
// going while that thread cancels it.
SRWLOCK gLock = SRWLOCK_INIT;
PortChannel* gChannel = nullptr;
std::atomic<bool> gInterrupted{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    gInterrupted = true;
    AcquireSRWLockExclusive(&gLock);
    if (gChannel) gChannel->Cancel();
    ReleaseSRWLockExclusive(&gLock);
    return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard(PortChannel& channel) {
    AcquireSRWLockExclusive(&gLock);
    gChannel = &channel;
    ReleaseSRWLockExclusive(&gLock);
    gInterrupted = false;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptGuard::~InterruptGuard() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    AcquireSRWLockExclusive(&gLock);
    gChannel = nullptr;
    ReleaseSRWLockExclusive(&gLock);
}

bool InterruptGuard::Interrupted() const { return gInterrupted; }

}  // namespace qdr
