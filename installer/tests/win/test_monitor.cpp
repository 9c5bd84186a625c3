// A stand-in for the printer's port monitor, for tests only: the spooler loads the DLL named
// in AddMonitorW and needs InitializePrintMonitor2 to answer. It offers no ports.
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

namespace {

BOOL WINAPI EnumNoPorts(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
    if (needed) *needed = 0;
    if (returned) *returned = 0;
    return TRUE;
}

void WINAPI Shutdown(HANDLE) {}

MONITOR2 monitor;

}  // namespace

extern "C" __declspec(dllexport) LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT, PHANDLE handle) {
    monitor.cbSize = sizeof monitor;
    monitor.pfnEnumPorts = EnumNoPorts;
    monitor.pfnShutdown = Shutdown;
    if (handle) *handle = reinterpret_cast<HANDLE>(&monitor);
    return &monitor;
}
