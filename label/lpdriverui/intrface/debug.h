// The plug-in's trace lines to the debugger and the module-wide state every part uses.
#pragma once

#include <windows.h>

// Trace levels: a line is written when gTraceLevel is at or below its level.
#define TRACE_CALL 1  // method entry
#define TRACE_UI 2    // property sheets and page controls
#define TRACE_WARNING 3
#define TRACE_ERROR 4

extern HMODULE gModule;             // resource instance of every page and dialog
extern WCHAR gPrinterName[1024];    // printer of the latest CommonUIProp call
extern volatile LONG gLockCount;    // IOEMCF::LockServer locks
extern volatile LONG gObjectCount;  // live IOEMUI objects
extern LONG gTraceLevel;            // 1: every line is written

// printf-style lines for OutputDebugStringW / OutputDebugStringA. Wide formats take wide
// strings as %ls. FALSE when the format is null or no buffer could be had.
BOOL TraceW(PCWSTR format, ...);
BOOL TraceA(PCSTR format, ...);

#define OEM_TRACE(level, ...)                            \
    do {                                                 \
        if (gTraceLevel <= (level)) TraceW(__VA_ARGS__); \
    } while (0)
#define OEM_TRACE_A(level, ...)                          \
    do {                                                 \
        if (gTraceLevel <= (level)) TraceA(__VA_ARGS__); \
    } while (0)
