// Test-only: answers the dialog boxes and message boxes that code under test shows modally
// on the calling thread. A thread timer ticks inside whatever modal loop is running; on each
// tick every visible dialog box of the thread that has not been answered yet is described
// and handed to the test's answer function, which names the button to press. The newest
// driver of a thread answers; an older one resumes when the newer one ends.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct SeenDialog {
    HWND hwnd = nullptr;
    std::wstring caption;
    // A message box's text (its static control 0xFFFF), else empty.
    std::wstring text;
    std::vector<std::pair<int, std::wstring>> buttons;  // id and text, in window order
};

class ModalDriver {
public:
    // Returns the id of the button to press, 0 to look again on the next tick, or
    // kAnsweredByCaller when the function closed the window itself (say with WM_CLOSE).
    using Answer = std::function<int(const SeenDialog&)>;
    static constexpr int kAnsweredByCaller = -1;

    // After `giveUpTicks` ticks every dialog box still open is cancelled and timedOut()
    // becomes true, so a test that meets an unexpected window fails instead of hanging.
    explicit ModalDriver(Answer answer, UINT tickMs = 20, int giveUpTicks = 1500);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Every dialog box answered so far, in the order seen.
    const std::vector<SeenDialog>& seen() const { return seen_; }
    bool timedOut() const { return timedOut_; }

    // Describes a dialog box of any thread.
    static SeenDialog Describe(HWND dialog);
    // Presses a button as a click would: the dialog receives WM_COMMAND / BN_CLICKED.
    static void Press(HWND dialog, int buttonId);

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void OnTick();

    Answer answer_;
    ModalDriver* outer_;  // a driver made before this one on the thread, resumed afterwards
    UINT_PTR timer_ = 0;
    int ticksLeft_;
    bool timedOut_ = false;
    std::set<HWND> answered_;
    std::vector<SeenDialog> seen_;
};

// Removes a WM_QUIT left in this thread's queue (a dialog that posts it to end the program
// would otherwise end the next modal loop of the test at once). True when one was there.
bool DrainQuitMessage();

}  // namespace testkit
