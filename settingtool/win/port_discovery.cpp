#include "win/port_discovery.h"

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <winspool.h>

#include <cwchar>
#include <memory>

#include "win/system_calls.h"
#include "winkit/call_status.h"
#include "winkit/device_interface.h"
#include "winkit/wide.h"
#include "winkit/handles.h"

namespace qdr {
namespace {

const GUID kUsbPrintGuid = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};
const GUID kParallelGuid = {0x97F76EF0, 0xF883, 0x11D0, {0xAF, 0x1F, 0x00, 0x00, 0xF8, 0x00, 0x5C, 0x84}};

// The interface's path and device, or nothing when the detail cannot be read.
struct InterfaceDetail {
    std::wstring path;
    SP_DEVINFO_DATA device{};
};

winkit::InterfacePath ReadDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface, InterfaceDetail& out) {
    return winkit::ReadInterfacePath(set, iface, gDiscoveryCalls.SetupDiGetDeviceInterfaceDetailW.get(), out.path,
                                     &out.device);
}

std::wstring Hex(unsigned long value) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%lx", value);
    return buffer;
}

std::wstring InstanceId(DEVINST dev) {
    ULONG length = 0;
    if (gDiscoveryCalls.CM_Get_Device_ID_Size(&length, dev, 0) != CR_SUCCESS) return L"";
    std::wstring id(length + 1, L'\0');
    if (gDiscoveryCalls.CM_Get_Device_IDW(dev, id.data(), length + 1, 0) != CR_SUCCESS) return L"";
    id.resize(wcsnlen(id.c_str(), id.size()));
    return id;
}

// What the interface's "Device Parameters" key says of its port number.
enum class PortNumberRead { kNoKey, kUnreadable, kRead };

PortNumberRead ReadPortNumber(const std::wstring& interfacePath, DWORD& number) {
    winkit::UniqueHKey key;
    if (gDiscoveryCalls.RegOpenKeyExW(HKEY_LOCAL_MACHINE, UsbPortParametersKey(interfacePath).c_str(), 0, KEY_READ,
                                      key.put()) != ERROR_SUCCESS)
        return PortNumberRead::kNoKey;
    DWORD size = sizeof number;
    return gDiscoveryCalls.RegQueryValueExW(key.get(), L"Port Number", nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(&number), &size) == ERROR_SUCCESS
               ? PortNumberRead::kRead
               : PortNumberRead::kUnreadable;
}

}  // namespace

void ReportPortError(const std::wstring& text) {
    const std::wstring line = L"QDRSettingTool port: " + text + L"\n";
    gDiscoveryCalls.OutputDebugStringW(line.c_str());
}

void ReportPortError(const std::wstring& text, const common::Status& failure) {
    ReportPortError(text + L" (" + winkit::Wide(common::ErrorCodeText(failure)) + L")");
}

std::vector<std::wstring> ListPorts() {
    DWORD needed = 0, returned = 0;
    if (gDiscoveryCalls.EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        ReportPortError(L"GetLastError: Error 122");
        return {};
    }
    std::unique_ptr<BYTE[]> block(new BYTE[needed]());
    if (!gDiscoveryCalls.EnumPortsW(nullptr, 1, block.get(), needed, &needed, &returned)) {
        ReportPortError(L"EnumPorts", winkit::LastErrorFailure(u"EnumPortsW"));
        return {};
    }
    std::vector<std::wstring> ports;
    const auto* info = reinterpret_cast<const PORT_INFO_1W*>(block.get());
    for (DWORD i = 0; i < returned; ++i) ports.emplace_back(info[i].pName ? info[i].pName : L"");
    return ports;
}

UsbPrinterList ListUsbPrinters() {
    UsbPrinterList list;
    winkit::UniqueDevInfo set(
        gDiscoveryCalls.SetupDiGetClassDevsW(&kUsbPrintGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) {
        ReportPortError(L"SetupDiGetClassDevs", winkit::LastErrorFailure(u"SetupDiGetClassDevsW"));
        return list;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        if (!gDiscoveryCalls.SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbPrintGuid, index, &iface)) {
            const common::Status listed = winkit::LastErrorFailure(u"SetupDiEnumDeviceInterfaces");
            if (listed.error == ERROR_NO_MORE_ITEMS) break;
            ReportPortError(L"SetupDiEnumDeviceInterfaces", listed);
            return UsbPrinterList{};
        }
        InterfaceDetail detail;
        if (ReadDetail(set.get(), iface, detail) != winkit::InterfacePath::kRead) return UsbPrinterList{};
        DWORD number = 0;
        if (ReadPortNumber(detail.path, number) != PortNumberRead::kRead || number == 0) {
            list.unsettled.push_back(detail.path);
            continue;
        }
        list.printers.push_back(UsbPrinter{detail.path, static_cast<int32_t>(number)});
    }
    list.complete = true;
    return list;
}

std::wstring UsbPortName(int32_t number) {
    wchar_t name[32];
    swprintf(name, 32, L"USB%03ld", static_cast<long>(number));
    return name;
}

std::wstring UsbPortParametersKey(const std::wstring& interfacePath) {
    std::wstring path = interfacePath;
    for (size_t at = path.find(L"\\?\\"); at != std::wstring::npos; at = path.find(L"\\?\\", at + 4))
        path.replace(at, 3, L"##?#");
    return std::wstring(L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\") + kUsbPrinterInterfaceClass + path +
           L"\\#\\Device Parameters";
}

std::optional<std::wstring> FindUsbPrinterPath(const std::wstring& portName) {
    winkit::UniqueDevInfo set(
        gDiscoveryCalls.SetupDiGetClassDevsW(&kUsbPrintGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) {
        ReportPortError(L"无法获取指定设备信息集!");
        return std::nullopt;
    }
    std::optional<std::wstring> candidate;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        if (!gDiscoveryCalls.SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbPrintGuid, index, &iface)) {
            const common::Status listed = winkit::LastErrorFailure(u"SetupDiEnumDeviceInterfaces");
            if (listed.error != ERROR_NO_MORE_ITEMS) {
                ReportPortError(L"SetupDiEnumDeviceInterfaces", listed);
                return std::nullopt;
            }
            break;
        }
        InterfaceDetail detail;
        if (ReadDetail(set.get(), iface, detail) != winkit::InterfacePath::kRead) continue;
        if (portName.empty()) {
            candidate = detail.path;
            continue;
        }
        DWORD number = 0;
        const PortNumberRead read = ReadPortNumber(detail.path, number);
        if (read == PortNumberRead::kNoKey) continue;
        if (read == PortNumberRead::kUnreadable) {
            ReportPortError(L"错误：无法读取注册表信息");
            return std::nullopt;
        }
        if (UsbPortName(static_cast<int32_t>(number)) == portName) candidate = detail.path;
    }
    if (!candidate) {
        ReportPortError(L" 查询全部USB端口完毕，但无法找到指定的设备! \r\n \r\n请确认是否已将设备连接到主机的USB端口!");
    }
    return candidate;
}

bool RescanDevice(const std::wstring& instanceId) {
    DEVINST dev = 0;
    CONFIGRET cr = gDiscoveryCalls.CM_Locate_DevNodeW(&dev, const_cast<wchar_t*>(instanceId.c_str()), 0);
    if (cr != CR_SUCCESS) {
        ReportPortError(L"CM_Locate_DevNode   failed:   " + Hex(cr) + L"\n ",
                        common::Failed(u"CM_Locate_DevNodeW", cr, common::ErrorKind::kConfigRet));
        return false;
    }
    cr = gDiscoveryCalls.CM_Reenumerate_DevNode(dev, 0);
    if (cr != CR_SUCCESS) {
        ReportPortError(L"CM_Reenumerate_DevNode   failed:   " + Hex(cr) + L"\n ",
                        common::Failed(u"CM_Reenumerate_DevNode", cr, common::ErrorKind::kConfigRet));
        return false;
    }
    return true;
}

std::wstring FindLptPrinterDevice(const std::wstring& shortName) {
    winkit::UniqueDevInfo set(
        gDiscoveryCalls.SetupDiGetClassDevsW(&kParallelGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) {
        ReportPortError(L"SetupDiGetClassDevs!", winkit::LastErrorFailure(u"SetupDiGetClassDevsW"));
        return L"";
    }
    std::wstring result;
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    for (DWORD index = 0;
         gDiscoveryCalls.SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kParallelGuid, index, &iface); ++index) {
        InterfaceDetail detail;
        const winkit::InterfacePath read = ReadDetail(set.get(), iface, detail);
        if (read == winkit::InterfacePath::kNoMemory) continue;
        if (read == winkit::InterfacePath::kFailed) {
            ReportPortError(L"SetupDiGetDeviceInterfaceDetail",
                            winkit::LastErrorFailure(u"SetupDiGetDeviceInterfaceDetailW"));
            return L"";
        }
        wchar_t friendly[260] = {};
        if (!gDiscoveryCalls.SetupDiGetDeviceRegistryPropertyW(set.get(), &detail.device, SPDRP_FRIENDLYNAME, nullptr,
                                                               reinterpret_cast<BYTE*>(friendly),
                                                               sizeof friendly - sizeof(wchar_t), nullptr)) {
            ReportPortError(L"SetupDiGetDeviceRegistryProperty",
                            winkit::LastErrorFailure(u"SetupDiGetDeviceRegistryPropertyW"));
            return L"";
        }
        std::wstring upper = friendly;
        CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
        if (upper.find(shortName) == std::wstring::npos) continue;

        // The printer may take a moment to appear as a child after the rescan.
        constexpr int kAttempts = 3;
        constexpr DWORD kPauseMs = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const std::wstring id = InstanceId(detail.device.DevInst);
            if (!id.empty() && !RescanDevice(id)) {
                ReportPortError(L"ScanForHardwareChanges Failure");
                return L"";
            }
            bool found = false;
            DEVINST child = 0;
            for (CONFIGRET cr = gDiscoveryCalls.CM_Get_Child(&child, detail.device.DevInst, 0); cr == CR_SUCCESS;
                 cr = gDiscoveryCalls.CM_Get_Sibling(&child, child, 0)) {
                const std::wstring childId = InstanceId(child);
                if (childId.find(L"START") != std::wstring::npos) {
                    result = childId;
                    found = true;
                    break;
                }
            }
            if (found) break;
            Sleep(kPauseMs);
        }
    }
    return result;
}

std::wstring ResolveLptDevice(const std::wstring& lptName) {
    GUID portsClass{};
    DWORD count = 0;
    if (!gDiscoveryCalls.SetupDiClassGuidsFromNameW(L"Ports", &portsClass, 1, &count) || count == 0) {
        ReportPortError(L"获取端口GUID失败！");
        return L"";
    }
    winkit::UniqueDevInfo set(gDiscoveryCalls.SetupDiGetClassDevsW(&portsClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!set) {
        ReportPortError(L"无法获取指定设备信息集!");
        return L"";
    }
    std::wstring friendlyName;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; gDiscoveryCalls.SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
        wchar_t name[130] = {};  // 260 bytes
        if (!gDiscoveryCalls.SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_FRIENDLYNAME, nullptr,
                                                               reinterpret_cast<BYTE*>(name),
                                                               sizeof name - sizeof(wchar_t), nullptr))
            continue;
        if (std::wstring(name).find(lptName) != std::wstring::npos) {
            friendlyName = name;
            break;
        }
    }
    if (friendlyName.empty()) return L"";
    const size_t at = friendlyName.find(L"(LPT");
    const std::wstring shortName =
        at == std::wstring::npos ? friendlyName.substr(0, 4) : friendlyName.substr(at + 1, 4);
    const std::wstring printer = FindLptPrinterDevice(shortName);
    if (printer.empty()) return shortName;
    const size_t amp = printer.rfind(L'&');
    return amp == std::wstring::npos ? L"" : printer.substr(amp + 1);
}

}  // namespace qdr
