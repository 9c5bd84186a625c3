// The worker side of Set: a job handed to a new thread, which loads its own catalogue, runs
// the job against the printer and reports to the main window.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdint>

// The spooler's SetJob macro would rename our job type; the spooler function is not used here.
#undef SetJob

#include "core/catalog.h"
#include "core/setting_run.h"
#include "win/catalog_load.h"

namespace qdr {

struct SetJob {
    HWND window = nullptr;
    SettingCatalog items;  // copies, each with the value its panel collected
    int32_t portNumber = 0;  // 0: the USB printer; N: COMN
    int32_t baudRate = 9600;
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
// happened. True when every item was answered well.
bool RunJob(const SettingCatalog& items, int32_t portNumber, int32_t baudRate, PrinterChannel& channel,
            StatusSink& sink, CatalogMessageSink catalogMessages = ShowCatalogMessageBox);

// The thread procedure: owns and frees the job (a SetJob allocated with new); sends the
// status lines and, at the end, WM_APP_ENABLE_SET with 1. Returns 0.
DWORD WINAPI RunWorker(LPVOID job);

}  // namespace qdr
