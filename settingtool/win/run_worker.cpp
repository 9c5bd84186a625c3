#include "win/run_worker.h"

#include <memory>

#include "win/app_messages.h"

namespace qdr {

void WindowStatusSink::Line(std::u16string_view text) {
    const std::u16string line(text);  // NUL-terminated for the receiver
    SendMessageW(window_, WM_APP_LOG, reinterpret_cast<WPARAM>(line.c_str()), 0);
}

RunRecord RunJob(const SettingCatalog& items, int32_t portNumber, int32_t baudRate, PrinterChannel& channel,
                 StatusSink& sink, CatalogMessageSink catalogMessages) {
    SettingCatalog runCatalog = CatalogLoad(catalogMessages);
    SettingRun run(channel, sink, runCatalog, [](uint32_t ms) { Sleep(ms); });
    RunRecord record = run.Run(items, portNumber, baudRate);
    sink.Line(kEndLine);
    return record;
}

DWORD WINAPI RunWorker(LPVOID parameter) {
    std::unique_ptr<SetJob> job(static_cast<SetJob*>(parameter));
    WindowStatusSink sink(job->window);
    RunJob(job->items, job->portNumber, job->baudRate, *job->channel, sink);
    SendMessageW(job->window, WM_APP_ENABLE_SET, 1, 0);
    return 0;
}

bool StopWorker(HANDLE worker, PortChannel& channel, DWORD boundMs) {
    channel.Cancel();
    const DWORD start = GetTickCount();
    for (;;) {
        // The worker blocks in SendMessage until this thread handles its message.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD spent = GetTickCount() - start;
        if (spent >= boundMs) return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
        const DWORD woke = MsgWaitForMultipleObjects(1, &worker, FALSE, boundMs - spent, QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0) return true;
        if (woke != WAIT_OBJECT_0 + 1) return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
    }
}

}  // namespace qdr
