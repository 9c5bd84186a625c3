#include "testkit/modal_driver.h"

#include <cwchar>

namespace testkit {
namespace {

// The driver of this thread: thread timers carry no context of their own.
thread_local ModalDriver* current = nullptr;

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(hwnd, buffer, 1024);
    return buffer;
}

bool IsDialogBox(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return wcscmp(name, L"#32770") == 0;
}

}  // namespace

ModalDriver::ModalDriver(Answer answer, UINT tickMs, int giveUpTicks)
    : answer_(std::move(answer)), outer_(current), ticksLeft_(giveUpTicks) {
    current = this;
    timer_ = SetTimer(nullptr, 0, tickMs, Tick);
}

ModalDriver::~ModalDriver() {
    if (timer_) KillTimer(nullptr, timer_);
    if (current == this) current = outer_;
}

SeenDialog ModalDriver::Describe(HWND dialog) {
    SeenDialog seen;
    seen.hwnd = dialog;
    seen.caption = TextOf(dialog);
    if (HWND text = GetDlgItem(dialog, 0xFFFF)) seen.text = TextOf(text);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        const auto style = GetWindowLongPtrW(child, GWL_STYLE) & 0x0F;
        if (_wcsicmp(name, L"Button") == 0 && (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON) &&
            IsWindowVisible(child))
            seen.buttons.emplace_back(GetDlgCtrlID(child), TextOf(child));
    }
    return seen;
}

void ModalDriver::Press(HWND dialog, int buttonId) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, buttonId)));
}

void CALLBACK ModalDriver::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    // Older drivers' timers keep firing; only the newest driver answers.
    if (current && current->timer_ == timer) current->OnTick();
}

// A named callback, not a lambda: lambdas convert only to the default calling convention, which
// is not CALLBACK on i686.
static BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM list) {
    if (IsWindowVisible(hwnd) && IsDialogBox(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

void ModalDriver::OnTick() {
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    if (--ticksLeft_ <= 0) {
        timedOut_ = true;
        for (HWND hwnd : dialogs) Press(hwnd, IDCANCEL);
        return;
    }
    for (HWND hwnd : dialogs) {
        if (answered_.count(hwnd)) continue;
        SeenDialog seen = Describe(hwnd);
        const int button = answer_(seen);
        if (button == 0) continue;
        answered_.insert(hwnd);
        seen_.push_back(std::move(seen));
        if (button != kAnsweredByCaller) Press(hwnd, button);
    }
}

bool DrainQuitMessage() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

}  // namespace testkit
