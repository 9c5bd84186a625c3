// The Win32 functions the port transport, the catalogue file and the audit log can fail on,
// called through one table per concern (winkit/system_call.h). Each entry is bound to the real function by name; a
// test puts a failure in the place of one entry (what Wine never produces: a read that fails at
// once, a line error, a device that goes away mid-run, a disk that fills up), and its fixture
// puts every real function back after the test. The product pays one indirect call and has no test-only branch.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <winspool.h>

#include "winkit/system_call.h"

namespace qdr {

// The port channel: opening a port, its settings and time-outs, overlapped transfers,
// cancelling and closing.
struct ChannelSystemCalls {
    WINKIT_SYSTEM_CALL(CreateFileW);
    WINKIT_SYSTEM_CALL(GetCommState);
    WINKIT_SYSTEM_CALL(SetCommState);
    WINKIT_SYSTEM_CALL(GetCommTimeouts);
    WINKIT_SYSTEM_CALL(SetCommTimeouts);
    WINKIT_SYSTEM_CALL(ClearCommError);
    WINKIT_SYSTEM_CALL(CreateEventW);
    WINKIT_SYSTEM_CALL(ReadFile);
    WINKIT_SYSTEM_CALL(WriteFile);
    WINKIT_SYSTEM_CALL(WaitForSingleObject);
    WINKIT_SYSTEM_CALL(GetOverlappedResult);
    WINKIT_SYSTEM_CALL(ResetEvent);
    WINKIT_SYSTEM_CALL(CancelIoEx);
    WINKIT_SYSTEM_CALL(CloseHandle);  // the port's handle
};

// Port discovery: the spooler's port list, the registry, the device set-up and
// configuration-manager calls, and where the error report goes.
struct DiscoverySystemCalls {
    WINKIT_SYSTEM_CALL(EnumPortsW);
    WINKIT_SYSTEM_CALL(RegOpenKeyExW);
    WINKIT_SYSTEM_CALL(RegQueryValueExW);
    // A replacement of SetupDiGetClassDevsW returns a real set (or none): the set is destroyed
    // with the real SetupDiDestroyDeviceInfoList.
    WINKIT_SYSTEM_CALL(SetupDiGetClassDevsW);
    WINKIT_SYSTEM_CALL(SetupDiEnumDeviceInterfaces);
    WINKIT_SYSTEM_CALL(SetupDiGetDeviceInterfaceDetailW);
    WINKIT_SYSTEM_CALL(SetupDiGetDeviceRegistryPropertyW);
    WINKIT_SYSTEM_CALL(SetupDiClassGuidsFromNameW);
    WINKIT_SYSTEM_CALL(SetupDiEnumDeviceInfo);
    WINKIT_SYSTEM_CALL(CM_Locate_DevNodeW);
    WINKIT_SYSTEM_CALL(CM_Reenumerate_DevNode);
    WINKIT_SYSTEM_CALL(CM_Get_Child);
    WINKIT_SYSTEM_CALL(CM_Get_Sibling);
    WINKIT_SYSTEM_CALL(CM_Get_Device_ID_Size);
    WINKIT_SYSTEM_CALL(CM_Get_Device_IDW);
    WINKIT_SYSTEM_CALL(OutputDebugStringW);  // the error report
};

// The catalogue file: its temporary file, writing it, and putting it in the file's place, with
// the waits between attempts at that.
struct CatalogSystemCalls {
    WINKIT_SYSTEM_CALL(CreateFileW);  // the temporary file
    WINKIT_SYSTEM_CALL(WriteFile);
    WINKIT_SYSTEM_CALL(FlushFileBuffers);
    WINKIT_SYSTEM_CALL(MoveFileExW);
    WINKIT_SYSTEM_CALL(Sleep);
};

// The audit log file: reading it when it is opened, appending rows and flushing them.
struct AuditLogSystemCalls {
    WINKIT_SYSTEM_CALL(ReadFile);
    WINKIT_SYSTEM_CALL(WriteFile);
    WINKIT_SYSTEM_CALL(FlushFileBuffers);
};

extern ChannelSystemCalls gChannelCalls;
extern DiscoverySystemCalls gDiscoveryCalls;
extern CatalogSystemCalls gCatalogCalls;
extern AuditLogSystemCalls gAuditLogCalls;

}  // namespace qdr
