#include "testkit/device_fixture.h"

#include <setupapi.h>
#include <cfgmgr32.h>

#include <cwchar>
#include <utility>

#include "winkit/device_interface.h"
#include "winkit/handles.h"

namespace testkit {

const GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
const GUID kUsbPrintInterface = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
const GUID kParallelInterface = {0x97F76EF0, 0xF883, 0x11D0, {0xAF, 0x1F, 0x00, 0x00, 0xF8, 0x00, 0x5C, 0x84}};
const GUID kPortsSetupClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const GUID kUsbSetupClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

std::wstring GuidText(const GUID& g) {
    wchar_t text[40];
    swprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned long>(g.Data1),
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
             g.Data4[7]);
    return text;
}

// The interface's key below DeviceClasses: its path with "\\?\" written as "##?#", then the
// reference-string key "#" + reference.
std::wstring InterfaceKey(const std::wstring& path, const GUID& interfaceClass, const std::wstring& reference) {
    std::wstring name = path;
    if (!reference.empty() && name.size() > reference.size() + 1) name.resize(name.size() - reference.size() - 1);
    if (name.compare(0, 4, L"\\\\?\\") == 0) name.replace(0, 4, L"##?#");
    return L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + GuidText(interfaceClass) + L"\\" + name + L"\\#" +
           reference;
}

std::wstring InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface) {
    std::wstring path;
    winkit::ReadInterfacePath(set, iface, SetupDiGetDeviceInterfaceDetailW, path);
    return path;
}

// Finds the path of an interface of `interfaceClass` made for the device `instanceId`.
std::wstring FindInterfacePath(const std::wstring& instanceId, const GUID& interfaceClass) {
    winkit::UniqueDevInfo set(SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE));
    if (!set) return L"";
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set.get(), nullptr, &interfaceClass, i, &iface); ++i) {
        SP_DEVINFO_DATA dev{};
        std::wstring path;
        if (winkit::ReadInterfacePath(set.get(), iface, SetupDiGetDeviceInterfaceDetailW, path, &dev) !=
            winkit::InterfacePath::kRead)
            continue;
        wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
        if (SetupDiGetDeviceInstanceIdW(set.get(), &dev, id, MAX_DEVICE_ID_LEN, nullptr) &&
            _wcsicmp(id, instanceId.c_str()) == 0)
            return path;
    }
    return L"";
}

bool WriteValue(const std::wstring& keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    winkit::UniqueHKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Opens a registered device into a new device list; false when there is none.
bool OpenDevice(const std::wstring& instanceId, winkit::UniqueDevInfo& set, SP_DEVINFO_DATA& dev) {
    set.reset(SetupDiCreateDeviceInfoList(nullptr, nullptr));
    dev = SP_DEVINFO_DATA{};
    dev.cbSize = sizeof dev;
    return set && SetupDiOpenDeviceInfoW(set.get(), instanceId.c_str(), nullptr, 0, &dev);
}

}  // namespace

bool RemoveDevice(const std::wstring& instanceId) {
    winkit::UniqueDevInfo set;
    SP_DEVINFO_DATA dev;
    return OpenDevice(instanceId, set, dev) && SetupDiRemoveDevice(set.get(), &dev) != FALSE;
}

DeviceFixture::~DeviceFixture() { RemoveAll(); }

bool DeviceFixture::Fail(const std::wstring& what) {
    error_ = what + L" failed with error " + std::to_wstring(GetLastError());
    return false;
}

std::wstring DeviceFixture::FailText(const std::wstring& what) {
    Fail(what);
    return L"";
}

bool DeviceFixture::AddDevice(const std::wstring& instanceId, const GUID& setupClass,
                              const std::wstring& friendlyName) {
    RemoveDevice(instanceId);  // a leftover of an aborted run
    winkit::UniqueDevInfo set(SetupDiCreateDeviceInfoList(&setupClass, nullptr));
    if (!set) return Fail(L"SetupDiCreateDeviceInfoList");
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    if (!SetupDiCreateDeviceInfoW(set.get(), instanceId.c_str(), &setupClass, nullptr, nullptr, 0, &dev))
        return Fail(L"SetupDiCreateDeviceInfo " + instanceId);
    if (!SetupDiRegisterDeviceInfo(set.get(), &dev, 0, nullptr, nullptr, nullptr))
        return Fail(L"SetupDiRegisterDeviceInfo " + instanceId);
    devices_.push_back(instanceId);
    if (!friendlyName.empty() &&
        !SetupDiSetDeviceRegistryPropertyW(set.get(), &dev, SPDRP_FRIENDLYNAME,
                                           reinterpret_cast<const BYTE*>(friendlyName.c_str()),
                                           static_cast<DWORD>((friendlyName.size() + 1) * sizeof(wchar_t))))
        return Fail(L"SetupDiSetDeviceRegistryProperty " + instanceId);
    return true;
}

std::wstring DeviceFixture::AddInterface(const std::wstring& instanceId, const GUID& interfaceClass, bool present,
                                         const std::wstring& referenceString) {
    winkit::UniqueDevInfo set;
    SP_DEVINFO_DATA dev;
    if (!OpenDevice(instanceId, set, dev)) return FailText(L"SetupDiOpenDeviceInfo " + instanceId);
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    if (!SetupDiCreateDeviceInterfaceW(set.get(), &dev, &interfaceClass,
                                       referenceString.empty() ? nullptr : referenceString.c_str(), 0, &iface))
        return FailText(L"SetupDiCreateDeviceInterface " + instanceId);
    const std::wstring path = InterfacePath(set.get(), iface);
    if (path.empty()) return FailText(L"SetupDiGetDeviceInterfaceDetail " + instanceId);
    if (present) {
        const DWORD linked = 1;
        if (!WriteValue(InterfaceKey(path, interfaceClass, referenceString) + L"\\Control", L"Linked", REG_DWORD,
                        &linked, sizeof linked))
            return FailText(L"writing Control\\Linked of " + path);
    }
    return path;
}

bool DeviceFixture::SetInterfaceParameter(const std::wstring& instanceId, const GUID& interfaceClass,
                                          const std::wstring& name, DWORD type, const void* data, DWORD size) {
    const std::wstring path = FindInterfacePath(instanceId, interfaceClass);
    if (path.empty()) return Fail(L"finding the interface of " + instanceId);
    if (!WriteValue(InterfaceKey(path, interfaceClass, L"") + L"\\Device Parameters", name.c_str(), type, data, size))
        return Fail(L"writing Device Parameters of " + path);
    return true;
}

std::wstring DeviceFixture::AddUsbPrinter(const std::wstring& serial, DWORD portNumber, PortNumberStore store,
                                          bool printerInterfacePresent, const std::wstring& vidPid) {
    const std::wstring id = L"USB\\" + vidPid + L"\\" + serial;
    if (!AddDevice(id, kUsbSetupClass)) return L"";
    const std::wstring path = AddInterface(id, kUsbDeviceInterface, true);
    if (path.empty()) return L"";
    if (AddInterface(id, kUsbPrintInterface, printerInterfacePresent).empty()) return L"";
    if (store == PortNumberStore::kNoParameters) return path;
    // The USB printing support writes the port's base name beside its number.
    const wchar_t base[] = L"USB";
    if (!SetInterfaceParameter(id, kUsbPrintInterface, L"Base Name", REG_SZ, base, sizeof base)) return L"";
    bool written = true;
    if (store == PortNumberStore::kDword) {
        written =
            SetInterfaceParameter(id, kUsbPrintInterface, L"Port Number", REG_DWORD, &portNumber, sizeof portNumber);
    } else if (store == PortNumberStore::kUnreadable) {
        const wchar_t text[] = L"not a number";
        written = SetInterfaceParameter(id, kUsbPrintInterface, L"Port Number", REG_SZ, text, sizeof text);
    }
    return written ? path : L"";
}

std::wstring DeviceFixture::AddParallelPort(const std::wstring& instanceId, const std::wstring& friendlyName) {
    if (!AddDevice(instanceId, kPortsSetupClass, friendlyName)) return L"";
    return AddInterface(instanceId, kParallelInterface, true);
}

bool DeviceFixture::AddSerialPort(const std::wstring& instanceId, const std::wstring& portName,
                                  const std::wstring& friendlyName) {
    if (!AddDevice(instanceId, kPortsSetupClass, friendlyName)) return false;
    winkit::UniqueDevInfo set;
    SP_DEVINFO_DATA dev;
    if (!OpenDevice(instanceId, set, dev)) return Fail(L"SetupDiOpenDeviceInfo " + instanceId);
    HKEY created = SetupDiCreateDevRegKeyW(set.get(), &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (created == INVALID_HANDLE_VALUE) return Fail(L"SetupDiCreateDevRegKey " + instanceId);
    winkit::UniqueHKey key(created);
    if (RegSetValueExW(key.get(), L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                       static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        return Fail(L"writing PortName of " + instanceId);
    return true;
}

std::vector<std::wstring> DeviceFixture::Release() { return std::exchange(devices_, {}); }

void DeviceFixture::RemoveAll() {
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) RemoveDevice(*it);
    devices_.clear();
}

}  // namespace testkit
