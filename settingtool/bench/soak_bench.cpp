// Soak: 200 presses of Set in one process, through the main window, its panels and the
// run's worker thread, against the virtual printer on COM<N> (tools/vprinter/with-vprinter.sh).
// After runs 1, 100 and 200 it reports the process's handles, GDI objects and private
// bytes (goal: none grows after the first run), and the pace of the runs around each
// of those points against the first ones.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/resource.h"
#include "bench/wall_clock.h"
#include "core/text.h"
#include "testkit/process_resources.h"
#include "winkit/controls.h"
#include "winkit/wide.h"

namespace {

constexpr int kRuns = 200;
constexpr int kCheckpoints[] = {1, 100, 200};
constexpr int kPaceWindow = 10;  // runs whose mean time stands for a checkpoint's pace
constexpr double kPaceGoal = 1.10;

struct Resources {
    DWORD handles = 0, gdi = 0;
    SIZE_T privateBytes = 0;
};

Resources Measure() {
    return Resources{testkit::ProcessHandleCount(), testkit::GdiObjectCount(), testkit::PrivateBytes()};
}

// Handles this thread's messages until `done` holds; false after `timeoutMs`.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs) {
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (!done()) {
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

HTREEITEM Node(winkit::TreeView tree, const std::wstring& text) {
    for (HTREEITEM root = tree.Root(); root; root = tree.Sibling(root))
        for (HTREEITEM n = tree.Child(root); n; n = tree.Sibling(n))
            if (tree.ItemText(n) == text) return n;
    return nullptr;
}

}  // namespace

int main() {
    const char* com = std::getenv("QDR_VPRINTER_COM");
    if (!com) {
        std::fprintf(stderr, "run under tools/vprinter/with-vprinter.sh\n");
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWPNSettingToolDlg dialog;
    if (!dialog.Create(nullptr)) {
        std::fprintf(stderr, "the main window cannot be made\n");
        return 2;
    }
    // Three items sent after setting mode, so that the printer's pace is the wire's alone.
    for (const wchar_t* name : {L"清除开机LOGO", L"设置蓝牙类型", L"设置NFC校验密码"}) {
        HTREEITEM node = Node(dialog.Tree(), name);
        if (!node || !dialog.ToggleNode(node, true)) {
            std::fprintf(stderr, "cannot tick an item\n");
            return 2;
        }
        dialog.Tree().SetChecked(node, true);
    }
    SetWindowTextW(dialog.PanelOf(u"设置NFC校验密码")->EditWindow(), L"a1b2c3");
    winkit::ComboBox port(GetDlgItem(dialog.hwnd(), IDC_PORT));
    const std::wstring comName = L"COM" + std::to_wstring(std::atoi(com)) + L":";
    for (int i = 0; i < port.Count(); ++i)
        if (port.ItemText(i) == comName) port.Select(i);
    HWND set = GetDlgItem(dialog.hwnd(), IDC_SET);
    const std::wstring expected =
        L"开始设置！\r\n清除开机LOGO成功！\r\n设置NFC校验密码成功！\r\n设置蓝牙类型成功！\r\n设置结束！\r\n";

    Resources at[3];
    std::vector<USHORT> firstHandles;
    double seconds[kRuns + 1] = {};
    int checkpoint = 0;
    for (int run = 1; run <= kRuns; ++run) {
        const double start = qdr::bench::NowSeconds();
        SendMessageW(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_SET, BN_CLICKED), 0);
        if (!PumpUntil(
                [&] { return IsWindowEnabled(set) && WaitForSingleObject(dialog.WorkerThread(), 0) == WAIT_OBJECT_0; },
                60000)) {
            std::fprintf(stderr, "run %d did not end\n", run);
            return 1;
        }
        seconds[run] = qdr::bench::NowSeconds() - start;
        if (dialog.StatusText() != expected) {
            std::fprintf(stderr, "run %d went wrong:\n%s", run,
                         qdr::Utf16ToUtf8(winkit::U16(dialog.StatusText())).c_str());
            return 1;
        }
        if (run == kCheckpoints[checkpoint]) at[checkpoint++] = Measure();
        if (run == 1) firstHandles = testkit::ProcessHandleValues();
    }

    auto pace = [&](int last) {
        const int first = last < kPaceWindow ? 1 : last - kPaceWindow + 1;
        const int end = last < kPaceWindow ? kPaceWindow : last;
        double sum = 0;
        for (int r = first; r <= end; ++r) sum += seconds[r];
        return sum / (end - first + 1);
    };
    std::printf("after run  handles  GDI objects  private bytes  mean run (s, %d runs)\n", kPaceWindow);
    bool met = at[0].handles > 0;  // a count of 0 is no count
    for (int i = 0; i < 3; ++i) {
        // A 32-bit program under Wine has no count of its GDI objects.
        const std::string gdi = at[0].gdi ? std::to_string(at[i].gdi) : "n/a";
        std::printf("%9d  %7lu  %11s  %13llu  %.3f\n", kCheckpoints[i], at[i].handles, gdi.c_str(),
                    static_cast<unsigned long long>(at[i].privateBytes), pace(kCheckpoints[i]));
        met = met && at[i].handles <= at[0].handles && at[i].gdi <= at[0].gdi;
    }
    // What was opened after run 1 and is still there, for a reader to tell a leak from a
    // handle that the system makes once, late.
    // (The window keeps the thread handle of its last run until the next.)
    const auto worker = static_cast<USHORT>(reinterpret_cast<ULONG_PTR>(dialog.WorkerThread()));
    for (USHORT value : testkit::ProcessHandleValues())
        if (value != worker && std::find(firstHandles.begin(), firstHandles.end(), value) == firstHandles.end())
            std::printf("handle 0x%x opened after run 1: %s\n", value,
                        qdr::Utf16ToUtf8(winkit::U16(testkit::HandleTypeName(value))).c_str());
    // The heap settles over the first runs; past that, a leak of even a few bytes a run shows.
    const double growth = static_cast<double>(at[2].privateBytes) - static_cast<double>(at[1].privateBytes);
    const bool memoryMet = growth <= 64 * 1024;
    std::printf("\nprivate bytes from run 100 to run 200: %+.0f (goal: at most 64 KiB)  %s\n", growth,
                memoryMet ? "met" : "MISSED");
    std::printf("handles and GDI objects after run 1: %s\n", met ? "no growth: met" : "GROWTH: MISSED");
    std::printf("\nratio to the first runs     measured     goal\n");
    bool paceMet = true;
    for (int i = 1; i < 3; ++i) {
        const double ratio = pace(kCheckpoints[i]) / pace(kCheckpoints[0]);
        paceMet = paceMet && ratio <= kPaceGoal;
        std::printf("runs to %-3d                 %.3fx     %.2fx  %s\n", kCheckpoints[i], ratio, kPaceGoal,
                    ratio <= kPaceGoal ? "met" : "MISSED");
    }
    return met && memoryMet && paceMet ? 0 : 1;
}
