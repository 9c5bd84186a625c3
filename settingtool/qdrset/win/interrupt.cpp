#include "qdrset/win/interrupt.h"

#include <atomic>

#include "qdrset/win/console.h"

namespace qdr {
namespace {

// Never destroyed: a handler may still be running when everything else has gone.
station::Interruption& Owner() {
    static auto* owner = new station::Interruption();
    return *owner;
}

// Never closed, for the same reason.
std::atomic<HANDLE> gPressEvent{nullptr};
std::atomic<HANDLE> gFinishedEvent{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
    const bool closing = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
    if (!closing && type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    const station::PressOutcome outcome = closing ? Owner().CutShortNow() : Owner().Press();
    if (outcome.effect == station::PressEffect::kNotOurs) return FALSE;
    if (const HANDLE event = gPressEvent.load()) SetEvent(event);
    if (closing) {
        // The units cut short end at once; their rows are written before the process ends.
        if (const HANDLE finished = gFinishedEvent.load()) WaitForSingleObject(finished, kCloseWaitMs);
        return TRUE;
    }
    const std::u16string message = station::PressMessageText(outcome.message);
    if (!message.empty()) WriteErr(message);
    return TRUE;
}

}  // namespace

void InstallCtrlCHandler() {
    Owner();
    gPressEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gFinishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

station::Interruption& Interruption() { return Owner(); }

HANDLE PressEvent() { return gPressEvent.load(); }

void ProgramFinished() {
    if (const HANDLE finished = gFinishedEvent.load()) SetEvent(finished);
}

}  // namespace qdr
