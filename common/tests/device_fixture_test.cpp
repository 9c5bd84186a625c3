// The device fixtures under wine: what the lookups will see, and that nothing is left behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <setupapi.h>

#include <algorithm>

#include <string>
#include <vector>

#include "testkit/device_fixture.h"
#include "winkit/handles.h"

namespace {

using testkit::DeviceFixture;
using testkit::PortNumberStore;

std::vector<std::wstring> PresentInterfaces(const GUID& interfaceClass) {
    std::vector<std::wstring> paths;
    winkit::UniqueDevInfo set(
        SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) return paths;
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set.get(), nullptr, &interfaceClass, i, &iface); ++i) {
        BYTE block[1024];
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block);
        detail->cbSize = sizeof *detail;
        if (SetupDiGetDeviceInterfaceDetailW(set.get(), &iface, detail, sizeof block, nullptr, nullptr))
            paths.emplace_back(detail->DevicePath);
    }
    return paths;
}

LONG ReadPortNumber(const std::wstring& usbPath, DWORD& number) {
    // The printer interface of the same device: its key name holds the device's instance.
    std::wstring key =
        L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\##?#" +
        usbPath.substr(4, usbPath.rfind(L'#') - 4) + L"#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\#\\Device Parameters";
    winkit::UniqueHKey parameters;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, parameters.put());
    if (status != ERROR_SUCCESS) return status;
    DWORD size = sizeof number;
    return RegQueryValueExW(parameters.get(), L"Port Number", nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                            &size);
}

TEST(DeviceFixture, UsbPrinterIsPresentWithItsPortNumberAndGoesAway) {
    std::wstring path;
    {
        DeviceFixture devices;
        path = devices.AddUsbPrinter(L"FIXTURE1", 7);
        ASSERT_FALSE(path.empty()) << devices.error();
        EXPECT_EQ(path, L"\\\\?\\usb#vid_0483&pid_5720#fixture1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
        const auto present = PresentInterfaces(testkit::kUsbDeviceInterface);
        EXPECT_EQ(std::count(present.begin(), present.end(), path), 1);
        DWORD number = 0;
        EXPECT_EQ(ReadPortNumber(path, number), ERROR_SUCCESS);
        EXPECT_EQ(number, 7u);
        // The printer interface is listed as present only when asked for.
        for (const auto& p : PresentInterfaces(testkit::kUsbPrintInterface))
            EXPECT_EQ(p.find(L"fixture1"), std::wstring::npos);
    }
    const auto after = PresentInterfaces(testkit::kUsbDeviceInterface);
    EXPECT_EQ(std::count(after.begin(), after.end(), path), 0);
    DWORD number = 0;
    EXPECT_EQ(ReadPortNumber(path, number), ERROR_FILE_NOT_FOUND);
}

TEST(DeviceFixture, PortNumberStoresGiveTheReadResultsTheLookupsMeet) {
    struct Case {
        PortNumberStore store;
        LONG expected;
    };
    const Case cases[] = {
        {PortNumberStore::kDword, ERROR_SUCCESS},
        {PortNumberStore::kNoParameters, ERROR_FILE_NOT_FOUND},
        {PortNumberStore::kNoValue, ERROR_FILE_NOT_FOUND},
        {PortNumberStore::kUnreadable, ERROR_MORE_DATA},
    };
    DeviceFixture devices;
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring path = devices.AddUsbPrinter(L"STORE" + std::to_wstring(++n), 4, c.store, true);
        ASSERT_FALSE(path.empty()) << devices.error();
        DWORD number = 0;
        EXPECT_EQ(ReadPortNumber(path, number), c.expected) << "case " << n;
    }
    EXPECT_EQ(PresentInterfaces(testkit::kUsbPrintInterface).size() >= 4, true);
}

TEST(DeviceFixture, LeftoverOfAnAbortedRunIsReplaced) {
    DeviceFixture first;
    ASSERT_FALSE(first.AddUsbPrinter(L"LEFTOVER", 1).empty()) << first.error();
    DeviceFixture second;
    EXPECT_FALSE(second.AddUsbPrinter(L"LEFTOVER", 2).empty()) << second.error();
    DWORD number = 0;
    EXPECT_EQ(ReadPortNumber(L"\\\\?\\usb#vid_0483&pid_5720#leftover#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", number),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 2u);
}

TEST(DeviceFixture, ParallelPortHasItsFriendlyName) {
    DeviceFixture devices;
    const std::wstring path = devices.AddParallelPort(L"ACPI\\PNP0401\\FIXTURE", L"ECP Printer Port (LPT1)");
    ASSERT_FALSE(path.empty()) << devices.error();
    const auto present = PresentInterfaces(testkit::kParallelInterface);
    EXPECT_EQ(std::count(present.begin(), present.end(), path), 1);

    winkit::UniqueDevInfo set(SetupDiGetClassDevsW(&testkit::kPortsSetupClass, nullptr, nullptr, DIGCF_PRESENT));
    ASSERT_TRUE(set);
    bool found = false;
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set.get(), i, &dev); ++i) {
        wchar_t name[260] = {};
        if (SetupDiGetDeviceRegistryPropertyW(set.get(), &dev, SPDRP_FRIENDLYNAME, nullptr,
                                              reinterpret_cast<BYTE*>(name), sizeof name - sizeof(wchar_t), nullptr) &&
            std::wstring(name) == L"ECP Printer Port (LPT1)")
            found = true;
    }
    EXPECT_TRUE(found);
}

}  // namespace
