#include "win/usb_lookup.h"

#include <windows.h>
#include <setupapi.h>

#include <cwchar>
#include <memory>
#include <new>

#include "core/decimal.h"
#include "core/rules.h"
#include "win/log.h"
#include "win/system_calls.h"
#include "winkit/call_status.h"
#include "winkit/device_interface.h"
#include "winkit/handles.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {
namespace {

// Present USB devices are listed by the USB device interface class.
const GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
// The USB printing support's interface class, where the port numbers are kept.
constexpr wchar_t kUsbPrinterClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
constexpr DWORD kSubkeyNameChars = 260;

enum class Detail { kRead, kStop };

// The interface's device path; kStop when the detail cannot be had.
Detail ReadPath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface, DWORD index, std::wstring& path) {
    const winkit::InterfacePath read =
        winkit::ReadInterfacePath(set, iface, Sys().SetupDiGetDeviceInterfaceDetailW.get(), path);
    const common::Status status =
        winkit::CallStatus(u"SetupDiGetDeviceInterfaceDetailW", read == winkit::InterfacePath::kRead);
    return Logged(u"interface " + common::Decimal(index), status) ? Detail::kRead : Detail::kStop;
}

// The port number in the first printer-interface key whose name holds `instance`.
std::optional<DWORD> PortNumberOf(const std::u16string& instance) {
    winkit::UniqueHKey printers;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUsbPrinterClassKey, 0, KEY_READ, printers.put()) != ERROR_SUCCESS)
        return std::nullopt;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kSubkeyNameChars + 1] = {};
        DWORD nameChars = kSubkeyNameChars + 1;
        if (RegEnumKeyExW(printers.get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return std::nullopt;
        if (!ContainsNoCase(U16(std::wstring_view(name, nameChars)), instance)) continue;
        const std::wstring parametersKey = std::wstring(name, nameChars) + L"\\#\\Device Parameters";
        winkit::UniqueHKey parameters;
        if (RegOpenKeyExW(printers.get(), parametersKey.c_str(), 0, KEY_READ, parameters.put()) != ERROR_SUCCESS)
            continue;
        DWORD number = 0;
        DWORD size = sizeof number;
        if (RegQueryValueExW(parameters.get(), L"Port Number", nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                             &size) != ERROR_SUCCESS)
            continue;
        return number;
    }
}

}  // namespace

std::optional<std::wstring> FindUsbPortNumbers() {
    winkit::UniqueDevInfo set(
        Sys().SetupDiGetClassDevsW(&kUsbDeviceInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!Logged(u"USB device interfaces, present", winkit::CallStatus(u"SetupDiGetClassDevsW", static_cast<bool>(set))))
        return std::nullopt;
    std::u16string ports;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        if (!Sys().SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbDeviceInterface, index, &iface)) {
            // The end of the list, or a failure that ends it early.
            const common::Status listed = winkit::LastErrorFailure(u"SetupDiEnumDeviceInterfaces");
            if (listed.error != ERROR_NO_MORE_ITEMS) LogStep(u"interface " + common::Decimal(index), listed);
            break;
        }
        std::wstring path;
        if (ReadPath(set.get(), iface, index, path) == Detail::kStop) break;  // the printers found so far count
        const std::u16string path16 = U16(path);
        if (!IsPrinterDevicePath(path16)) continue;
        const std::optional<std::u16string> instance = UsbInstancePart(path16);
        if (!instance) continue;
        const std::optional<DWORD> number = PortNumberOf(*instance);
        LogNote(u"USB printer",
                path16 + (number ? u" on port " + common::Decimal(*number) : u" without a port number"));
        // A text full to its limit takes no more printers; the first one is what counts.
        if (number) AppendPortEntry(ports, static_cast<int32_t>(*number));
    }
    if (ports.empty()) {
        LogNote(u"USB printer", u"none connected");
        return std::nullopt;
    }
    return Wide(ports);
}

}  // namespace hbt
