#include "qdrset/interrupt.h"

#include <windows.h>

#include <atomic>

namespace qdr {
namespace {

SRWLOCK gLock = SRWLOCK_INIT;
PortChannel* gChannel = nullptr;
std::atomic<bool> gInterrupted{false};

void Register(PortChannel* channel) {
    AcquireSRWLockExclusive(&gLock);
    gChannel = channel;
    ReleaseSRWLockExclusive(&gLock);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    gInterrupted = true;
    CancellableChannel::CancelCurrent();
    return TRUE;
}

}  // namespace

CancellableChannel::CancellableChannel(PortChannel& channel) { Register(&channel); }

CancellableChannel::~CancellableChannel() { Register(nullptr); }

void CancellableChannel::CancelCurrent() {
    AcquireSRWLockExclusive(&gLock);
    if (gChannel) gChannel->Cancel();
    ReleaseSRWLockExclusive(&gLock);
}

InterruptGuard::InterruptGuard(PortChannel& channel) : channel_(channel) {
    gInterrupted = false;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptGuard::~InterruptGuard() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }

bool InterruptGuard::Interrupted() const { return gInterrupted; }

}  // namespace qdr
