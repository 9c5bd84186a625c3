#include "qdrset/win/interrupt.h"

#include <atomic>

#include "qdrset/win/console.h"

namespace qdr {
namespace {

// Never destroyed: a handler may still be running when everything else has gone.
cli::ConsoleInterruption& Owner() {
    static auto* owner = new cli::ConsoleInterruption();
    return *owner;
}

std::atomic<HANDLE> gPressEvent{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    const cli::PressOutcome outcome = Owner().Press();
    if (outcome.effect == cli::PressEffect::kNotOurs) return FALSE;
    if (const HANDLE event = gPressEvent.load()) SetEvent(event);
    if (!outcome.message.empty()) WriteErr(outcome.message);
    return TRUE;
}

}  // namespace

void InstallCtrlCHandler() {
    Owner();
    // Never closed, for the same reason.
    gPressEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

cli::ConsoleInterruption& Interruption() { return Owner(); }

HANDLE PressEvent() { return gPressEvent.load(); }

}  // namespace qdr
