#include "win/port_choices.h"

#include <windows.h>
#include <setupapi.h>

#include <cwchar>

#include "win/port_discovery.h"
#include "win/system_calls.h"
#include "winkit/handles.h"

namespace qdr {
namespace {

const GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

std::wstring Upper(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring FriendlyName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    DWORD needed = 0;
    gDiscoveryCalls.SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr, nullptr, 0, &needed);
    if (needed < sizeof(wchar_t)) return L"";
    std::wstring name(needed / sizeof(wchar_t) + 1, L'\0');
    if (!gDiscoveryCalls.SetupDiGetDeviceRegistryPropertyW(
            set, &device, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(name.data()),
            static_cast<DWORD>((name.size() - 1) * sizeof(wchar_t)), nullptr))
        return L"";
    name.resize(wcsnlen(name.c_str(), name.size()));
    return name;
}

// The "PortName" value of the device's own key, or "".
std::wstring PortNameValue(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY opened = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE) return L"";
    winkit::UniqueHKey key(opened);
    wchar_t value[64] = {};
    DWORD type = 0, size = sizeof value - sizeof(wchar_t);
    if (gDiscoveryCalls.RegQueryValueExW(key.get(), L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value),
                                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return L"";
    return value;
}

// "COM3" from a friendly name such as "Communications Port (COM3)".
std::wstring PortNameInFriendlyName(const std::wstring& friendly) {
    const size_t open = Upper(friendly).find(L"(COM");
    if (open == std::wstring::npos) return L"";
    const size_t close = friendly.find(L')', open);
    if (close == std::wstring::npos) return L"";
    return friendly.substr(open + 1, close - open - 1);
}

}  // namespace

std::map<std::wstring, std::wstring> SerialPortFriendlyNames() {
    std::map<std::wstring, std::wstring> names;
    winkit::UniqueDevInfo set(gDiscoveryCalls.SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!set) return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; gDiscoveryCalls.SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
        const std::wstring friendly = FriendlyName(set.get(), device);
        std::wstring port = PortNameValue(set.get(), device);
        if (port.empty()) port = PortNameInFriendlyName(friendly);
        port = Upper(port);
        if (port.compare(0, 3, L"COM") == 0 && !friendly.empty()) names.emplace(port, friendly);
    }
    return names;
}

std::vector<PortChoice> ListPortChoices() {
    std::vector<PortChoice> choices;
    const std::optional<std::wstring> usb = FindUsbPrinterPath(L"");
    choices.push_back(PortChoice{L"USB", usb ? *usb : kNoDetail});
    const std::map<std::wstring, std::wstring> friendly = SerialPortFriendlyNames();
    for (const std::wstring& port : ListPorts()) {
        if (port.find(L"COM") == std::wstring::npos) continue;
        std::wstring key = Upper(port);
        if (!key.empty() && key.back() == L':') key.pop_back();
        const auto it = friendly.find(key);
        choices.push_back(PortChoice{port, it == friendly.end() ? kNoDetail : it->second});
    }
    return choices;
}

}  // namespace qdr
