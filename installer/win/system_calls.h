// Every Win32 call of the installer's steps that can fail, in one table of function pointers
// bound to the real functions. Wine's spooler is more forgiving than Windows' and never fails
// on demand, so a test swaps one entry for the length of one test (ScopedSystemCall) to
// inject a failure; the product has no test-only branch and pays one indirect call.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

namespace hbt {

struct SystemCalls {
    // Files.
    BOOL(WINAPI* CopyFileW)(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
    BOOL(WINAPI* CreateDirectoryW)(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
    BOOL(WINAPI* DeleteFileW)(LPCWSTR path);
    // The spooler.
    BOOL(WINAPI* GetPrinterDriverDirectoryW)
    (LPWSTR server, LPWSTR environment, DWORD level, LPBYTE info, DWORD size, LPDWORD needed);
    BOOL(WINAPI* AddMonitorW)(LPWSTR server, DWORD level, LPBYTE info);
    BOOL(WINAPI* DeleteMonitorW)(LPWSTR server, LPWSTR environment, LPWSTR name);
    BOOL(WINAPI* EnumMonitorsW)(LPWSTR server, DWORD level, LPBYTE info, DWORD size, LPDWORD needed, LPDWORD returned);
    BOOL(WINAPI* AddPrinterDriverW)(LPWSTR server, DWORD level, LPBYTE info);
    BOOL(WINAPI* DeletePrinterDriverW)(LPWSTR server, LPWSTR environment, LPWSTR name);
    BOOL(WINAPI* EnumPrinterDriversW)
    (LPWSTR server, LPWSTR environment, DWORD level, LPBYTE info, DWORD size, LPDWORD needed, LPDWORD returned);
    HANDLE(WINAPI* AddPrinterW)(LPWSTR server, DWORD level, LPBYTE info);
    BOOL(WINAPI* OpenPrinterW)(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
    BOOL(WINAPI* GetPrinterW)(HANDLE printer, DWORD level, LPBYTE info, DWORD size, LPDWORD needed);
    BOOL(WINAPI* SetPrinterW)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
    BOOL(WINAPI* DeletePrinter)(HANDLE printer);
    BOOL(WINAPI* SetDefaultPrinterW)(LPCWSTR name);
    BOOL(WINAPI* EnumPrintersW)
    (DWORD flags, LPWSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed, LPDWORD returned);
    // Device set-up (the USB lookup).
    HDEVINFO(WINAPI* SetupDiGetClassDevsW)(const GUID* interfaceClass, PCWSTR enumerator, HWND parent, DWORD flags);
    BOOL(WINAPI* SetupDiEnumDeviceInterfaces)
    (HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass, DWORD index, PSP_DEVICE_INTERFACE_DATA data);
    BOOL(WINAPI* SetupDiGetDeviceInterfaceDetailW)
    (HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data, PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD needed,
     PSP_DEVINFO_DATA device);
};

// The table in use.
SystemCalls& Sys();

// Replaces one entry of the table while it lives, then puts the previous one back.
template <typename Function>
class ScopedSystemCall {
public:
    ScopedSystemCall(Function& entry, Function replacement) : entry_(entry), saved_(entry) { entry_ = replacement; }
    ~ScopedSystemCall() { entry_ = saved_; }
    ScopedSystemCall(const ScopedSystemCall&) = delete;
    ScopedSystemCall& operator=(const ScopedSystemCall&) = delete;

private:
    Function& entry_;
    Function saved_;
};

}  // namespace hbt
