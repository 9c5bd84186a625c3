// The Win32 functions the port transport can fail on, called through one table per concern.
// Each entry is bound to the real function; a test puts a failure in the place of one entry
// for the length of one test and puts the real one back (what Wine never produces: a read
// that fails at once, a line error, a device that goes away mid-run). The product pays one
// indirect call and has no test-only branch.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <winspool.h>

namespace qdr {

// The port channel: opening a port, its settings and time-outs, overlapped transfers,
// cancelling and closing.
struct ChannelSystemCalls {
    decltype(&::CreateFileW) CreateFileW = ::CreateFileW;
    decltype(&::GetCommState) GetCommState = ::GetCommState;
    decltype(&::SetCommState) SetCommState = ::SetCommState;
    decltype(&::GetCommTimeouts) GetCommTimeouts = ::GetCommTimeouts;
    decltype(&::SetCommTimeouts) SetCommTimeouts = ::SetCommTimeouts;
    decltype(&::ClearCommError) ClearCommError = ::ClearCommError;
    decltype(&::CreateEventW) CreateEventW = ::CreateEventW;
    decltype(&::ReadFile) ReadFile = ::ReadFile;
    decltype(&::WriteFile) WriteFile = ::WriteFile;
    decltype(&::WaitForSingleObject) WaitForSingleObject = ::WaitForSingleObject;
    decltype(&::GetOverlappedResult) GetOverlappedResult = ::GetOverlappedResult;
    decltype(&::CancelIoEx) CancelIoEx = ::CancelIoEx;
    decltype(&::CloseHandle) CloseHandle = ::CloseHandle;  // the port's handle
};

// Port discovery: the spooler's port list, the registry, the device set-up and
// configuration-manager calls, and where the error report goes.
struct DiscoverySystemCalls {
    decltype(&::EnumPortsW) EnumPortsW = ::EnumPortsW;
    decltype(&::RegOpenKeyExW) RegOpenKeyExW = ::RegOpenKeyExW;
    decltype(&::RegQueryValueExW) RegQueryValueExW = ::RegQueryValueExW;
    // A replacement of SetupDiGetClassDevsW returns a real set (or none): the set is destroyed
    // with the real SetupDiDestroyDeviceInfoList.
    decltype(&::SetupDiGetClassDevsW) SetupDiGetClassDevsW = ::SetupDiGetClassDevsW;
    decltype(&::SetupDiEnumDeviceInterfaces) SetupDiEnumDeviceInterfaces = ::SetupDiEnumDeviceInterfaces;
    decltype(&::SetupDiGetDeviceInterfaceDetailW) SetupDiGetDeviceInterfaceDetailW = ::SetupDiGetDeviceInterfaceDetailW;
    decltype(&::SetupDiGetDeviceRegistryPropertyW) SetupDiGetDeviceRegistryPropertyW =
        ::SetupDiGetDeviceRegistryPropertyW;
    decltype(&::SetupDiClassGuidsFromNameW) SetupDiClassGuidsFromNameW = ::SetupDiClassGuidsFromNameW;
    decltype(&::SetupDiEnumDeviceInfo) SetupDiEnumDeviceInfo = ::SetupDiEnumDeviceInfo;
    decltype(&::CM_Locate_DevNodeW) CM_Locate_DevNodeW = ::CM_Locate_DevNodeW;
    decltype(&::CM_Reenumerate_DevNode) CM_Reenumerate_DevNode = ::CM_Reenumerate_DevNode;
    decltype(&::CM_Get_Child) CM_Get_Child = ::CM_Get_Child;
    decltype(&::CM_Get_Sibling) CM_Get_Sibling = ::CM_Get_Sibling;
    decltype(&::CM_Get_Device_ID_Size) CM_Get_Device_ID_Size = ::CM_Get_Device_ID_Size;
    decltype(&::CM_Get_Device_IDW) CM_Get_Device_IDW = ::CM_Get_Device_IDW;
    decltype(&::OutputDebugStringW) OutputDebugStringW = ::OutputDebugStringW;  // the error report
};

extern ChannelSystemCalls gChannelCalls;
extern DiscoverySystemCalls gDiscoveryCalls;

}  // namespace qdr
