// Every Win32 call of the installer's steps that can fail, in one table bound to the real
// functions by name (winkit/system_call.h). Wine's spooler is more forgiving than Windows' and
// never fails on demand, so a test puts a failure in the place of one entry; the product has
// no test-only branch and pays one indirect call.
#pragma once

#include <windows.h>
#include <bcrypt.h>
#include <setupapi.h>
#include <winspool.h>

#include "winkit/system_call.h"

namespace hbt {

using winkit::ScopedSystemCall;

struct SystemCalls {
    // Files and folders.
    WINKIT_SYSTEM_CALL(CreateDirectoryW);
    WINKIT_SYSTEM_CALL(DeleteFileW);
    WINKIT_SYSTEM_CALL(FindFirstFileW);
    WINKIT_SYSTEM_CALL(FindNextFileW);
    WINKIT_SYSTEM_CALL(GetSystemDirectoryW);
    // The check of the package: its files opened and read, their SHA-256, and the copies made
    // from the open files.
    WINKIT_SYSTEM_CALL(CreateFileW);
    WINKIT_SYSTEM_CALL(ReadFile);
    WINKIT_SYSTEM_CALL(SetFilePointerEx);
    WINKIT_SYSTEM_CALL(WriteFile);
    WINKIT_SYSTEM_CALL(FlushFileBuffers);
    // A copy's temporary file moved over its target, or put there at the next restart.
    WINKIT_SYSTEM_CALL(MoveFileExW);
    WINKIT_SYSTEM_CALL(BCryptOpenAlgorithmProvider);
    WINKIT_SYSTEM_CALL(BCryptCreateHash);
    WINKIT_SYSTEM_CALL(BCryptHashData);
    WINKIT_SYSTEM_CALL(BCryptFinishHash);
    // The random digits of the default log's name and of a copy's temporary file.
    WINKIT_SYSTEM_CALL(BCryptGenRandom);
    // The spooler.
    WINKIT_SYSTEM_CALL(GetPrinterDriverDirectoryW);
    WINKIT_SYSTEM_CALL(AddMonitorW);
    WINKIT_SYSTEM_CALL(DeleteMonitorW);
    WINKIT_SYSTEM_CALL(EnumMonitorsW);
    WINKIT_SYSTEM_CALL(AddPrinterDriverW);
    WINKIT_SYSTEM_CALL(DeletePrinterDriverW);
    WINKIT_SYSTEM_CALL(EnumPrinterDriversW);
    WINKIT_SYSTEM_CALL(AddPrinterW);
    WINKIT_SYSTEM_CALL(OpenPrinterW);
    WINKIT_SYSTEM_CALL(GetPrinterW);
    WINKIT_SYSTEM_CALL(SetPrinterW);
    WINKIT_SYSTEM_CALL(DeletePrinter);
    WINKIT_SYSTEM_CALL(SetDefaultPrinterW);
    WINKIT_SYSTEM_CALL(EnumPrintersW);
    // Device set-up (the USB lookup).
    WINKIT_SYSTEM_CALL(SetupDiGetClassDevsW);
    WINKIT_SYSTEM_CALL(SetupDiEnumDeviceInterfaces);
    WINKIT_SYSTEM_CALL(SetupDiGetDeviceInterfaceDetailW);
};

// The table in use.
SystemCalls& Sys();

}  // namespace hbt
