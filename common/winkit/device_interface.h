// The device path of a SetupDi device interface.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>

namespace winkit {

using GetInterfaceDetailCall = BOOL(WINAPI*)(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD needed,
                                             PSP_DEVINFO_DATA device);

enum class InterfacePath { kRead, kNoMemory, kFailed };

// Reads the device path of `iface` into `path`, and its device into `device` when given,
// through `call` (SetupDiGetDeviceInterfaceDetailW or a test's stand-in). The path ends at
// its terminator within the block the call filled.
InterfacePath ReadInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface, GetInterfaceDetailCall call,
                                std::wstring& path, SP_DEVINFO_DATA* device = nullptr);

}  // namespace winkit
