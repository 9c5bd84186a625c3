// The worker side of Set: a job handed to a new thread, which loads its own catalogue, runs
// the job against the printer and reports to the main window.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <memory>

// The spooler's SetJob macro would rename our job type; the spooler function is not used here.
#undef SetJob

#include "core/catalog.h"
#include "core/setting_run.h"
#include "win/catalog_load.h"
#include "win/port_channel.h"

namespace qdr {

struct SetJob {
    HWND window = nullptr;
    SettingCatalog items;    // copies, each with the value its panel collected
    int32_t portNumber = 0;  // 0: the USB printer; N: COMN
    int32_t baudRate = 9600;
    // The run's channel, shared with the window, which may cancel it from its own thread.
    std::shared_ptr<PortChannel> channel = std::make_shared<PortChannel>();
};

// Status lines as WM_APP_LOG, sent synchronously so they appear in the order made.
class WindowStatusSink final : public StatusSink {
public:
    explicit WindowStatusSink(HWND window) : window_(window) {}
    void Line(std::u16string_view text) override;

private:
    HWND window_;
};

// Loads the run's catalogue, runs the items on `channel`, and ends with "设置结束！" whatever
// happened. Returns the run's record.
RunRecord RunJob(const SettingCatalog& items, int32_t portNumber, int32_t baudRate, PrinterChannel& channel,
                 StatusSink& sink, CatalogMessageSink catalogMessages = ShowCatalogMessageBox);

// The thread procedure: owns and frees the job (a SetJob allocated with new); sends the
// status lines and, at the end, WM_APP_ENABLE_SET with 1. Returns 0.
DWORD WINAPI RunWorker(LPVOID job);

// How long closing the main window waits for a cancelled run to end.
inline constexpr DWORD kStopWorkerMs = 5000;

// On the window's thread: cancels the run's transfers, then waits for its worker while
// handling the status lines the worker sends, for at most `boundMs`. True when the worker
// has ended.
bool StopWorker(HANDLE worker, PortChannel& channel, DWORD boundMs = kStopWorkerMs);

}  // namespace qdr
