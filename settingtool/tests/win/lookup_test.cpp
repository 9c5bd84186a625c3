// The USB and LPT lookups against devices made in Wine's device database by the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "testkit/device_fixture.h"
#include "win/port_channel.h"
#include "win/port_choices.h"
#include "win/port_discovery.h"
#include "win/system_calls.h"
#include "winkit/system_call.h"

namespace qdr {
namespace {

using testkit::DeviceFixture;

// Instance ids of this test's own devices, apart from the installer tests' printers.
std::wstring Id(const std::wstring& serial) { return L"USB\\VID_0483&PID_5720\\QDRLOOKUP" + serial; }

class UsbLookupTest : public ::testing::Test {
protected:
    // A present USB printer interface whose "Port Number" is stored as `store` says.
    std::wstring AddPrinter(const std::wstring& serial, DWORD number,
                            testkit::PortNumberStore store = testkit::PortNumberStore::kDword) {
        if (!devices.AddDevice(Id(serial), testkit::kUsbSetupClass)) return L"";
        const std::wstring path = devices.AddInterface(Id(serial), testkit::kUsbPrintInterface, true);
        if (store == testkit::PortNumberStore::kDword) {
            devices.SetInterfaceParameter(Id(serial), testkit::kUsbPrintInterface, L"Port Number", REG_DWORD, &number,
                                          sizeof number);
        } else if (store == testkit::PortNumberStore::kUnreadable) {
            const wchar_t text[] = L"not a number";
            devices.SetInterfaceParameter(Id(serial), testkit::kUsbPrintInterface, L"Port Number", REG_SZ, text,
                                          sizeof text);
        }
        return path;
    }

    DeviceFixture devices;
};

TEST_F(UsbLookupTest, PortNamesMatchTheirPortNumbers) {
    const std::wstring one = AddPrinter(L"1", 1);
    const std::wstring ten = AddPrinter(L"10", 10);
    const std::wstring twelve = AddPrinter(L"12", 12);
    ASSERT_FALSE(one.empty()) << devices.error();
    ASSERT_FALSE(ten.empty()) << devices.error();
    ASSERT_FALSE(twelve.empty()) << devices.error();
    EXPECT_EQ(FindUsbPrinterPath(L"USB001").value_or(L""), one);
    // The spooler's names: three digits or more.
    EXPECT_EQ(FindUsbPrinterPath(L"USB010").value_or(L""), ten);
    EXPECT_EQ(FindUsbPrinterPath(L"USB012").value_or(L""), twelve);
    EXPECT_FALSE(FindUsbPrinterPath(L"USB0010"));
    EXPECT_FALSE(FindUsbPrinterPath(L"USB0012"));
    EXPECT_FALSE(FindUsbPrinterPath(L"USB01"));
    EXPECT_FALSE(FindUsbPrinterPath(L"usb001"));  // case counts
    // An empty name takes the last interface enumerated, without the registry.
    const auto any = FindUsbPrinterPath(L"");
    ASSERT_TRUE(any);
    EXPECT_TRUE(*any == one || *any == ten || *any == twelve);
    EXPECT_EQ(UsbPortParametersKey(L"\\\\?\\usb#vid_0483&pid_5720#x#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"),
              L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
              L"\\##?#usb#vid_0483&pid_5720#x#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\#\\Device Parameters");

    // Found, but no device stands behind the path: the channel cannot open it.
    PortChannel channel;
    EXPECT_FALSE(channel.Open(PrinterPort{kPortUsb, 9600, 12}));
    EXPECT_FALSE(channel.Open(PrinterPort{kPortUsb, 9600, 0}));
}

TEST_F(UsbLookupTest, MissingParametersArePassedOverUnreadableOnesEndTheLookup) {
    AddPrinter(L"A", 0, testkit::PortNumberStore::kNoParameters);
    const std::wstring two = AddPrinter(L"B", 2);
    ASSERT_FALSE(two.empty()) << devices.error();
    EXPECT_EQ(FindUsbPrinterPath(L"USB002").value_or(L""), two);

    AddPrinter(L"C", 3, testkit::PortNumberStore::kUnreadable);
    EXPECT_FALSE(FindUsbPrinterPath(L"USB002"));  // whatever the other interfaces hold
    EXPECT_TRUE(FindUsbPrinterPath(L""));         // the registry is not read for an empty name
}

TEST(UsbPortNameTest, ThreeDigitsOrMore) {
    EXPECT_EQ(UsbPortName(3), L"USB003");
    EXPECT_EQ(UsbPortName(10), L"USB010");
    EXPECT_EQ(UsbPortName(123), L"USB123");
    EXPECT_EQ(UsbPortName(1000), L"USB1000");
}

HDEVINFO WINAPI NoDeviceSet(const GUID*, PCWSTR, HWND, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

// The list the station polls: printers with their port numbers, those whose number cannot be
// read yet apart, and a device set that cannot be had is no list at all.
TEST_F(UsbLookupTest, ThePolledList) {
    const std::wstring none = AddPrinter(L"D", 0, testkit::PortNumberStore::kNoParameters);
    const std::wstring two = AddPrinter(L"E", 2);
    const std::wstring unreadable = AddPrinter(L"F", 3, testkit::PortNumberStore::kUnreadable);
    ASSERT_FALSE(two.empty()) << devices.error();
    UsbPrinterList list = ListUsbPrinters();
    EXPECT_TRUE(list.complete);
    ASSERT_EQ(list.printers.size(), 1u);
    EXPECT_EQ(list.printers[0].path, two);
    EXPECT_EQ(list.printers[0].portNumber, 2);
    EXPECT_EQ(std::set<std::wstring>(list.unsettled.begin(), list.unsettled.end()),
              (std::set<std::wstring>{none, unreadable}));

    gDiscoveryCalls.SetupDiGetClassDevsW.Set(NoDeviceSet);
    list = ListUsbPrinters();
    winkit::ResetSystemCalls();
    EXPECT_FALSE(list.complete);
    EXPECT_TRUE(list.printers.empty());
}

TEST_F(UsbLookupTest, NoUsbPrinter) {
    EXPECT_FALSE(FindUsbPrinterPath(L"USB001"));
    EXPECT_FALSE(FindUsbPrinterPath(L""));
    PortChannel channel;
    EXPECT_FALSE(channel.Open(PrinterPort{kPortUsb, 9600, 0}));
}

TEST(LptLookupTest, ShortNamesFromFriendlyNames) {
    DeviceFixture devices;
    ASSERT_FALSE(devices.AddParallelPort(L"ACPI\\PNP0401\\QDRLOOKUP1", L"ECP Printer Port (LPT10)").empty())
        << devices.error();
    // No printer is found behind the port (wine has no parallel port driver to rescan), so
    // the name resolves to the port's own short name: four characters after "(".
    EXPECT_EQ(ResolveLptDevice(L"LPT10"), L"LPT1");
    EXPECT_EQ(ResolveLptDevice(L"LPT7"), L"");
    PortChannel channel;
    EXPECT_FALSE(channel.Open(PrinterPort{kPortLpt, 9600, 7}));
}

TEST(PortListTest, TheSpoolersPortNames) {
    const std::vector<std::wstring> ports = ListPorts();
    bool com1 = false;
    for (const std::wstring& p : ports) com1 = com1 || p == L"COM1:";
    EXPECT_TRUE(com1) << ports.size() << " ports";
}

}  // namespace
}  // namespace qdr

namespace qdr {
namespace {

// The window's port list with what identifies each port: every fixture appears.
TEST(PortChoicesTest, UsbPathAndSerialFriendlyNames) {
    testkit::DeviceFixture devices;
    std::vector<PortChoice> choices = ListPortChoices();
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices[0].name, L"USB");
    EXPECT_EQ(choices[0].detail, L"-");  // no USB printer connected
    ASSERT_GE(choices.size(), 3u);
    EXPECT_EQ(choices[1].name, L"COM1:");

    ASSERT_TRUE(devices.AddSerialPort(L"ACPI\\PNP0501\\QDRPORTS1", L"COM2", L"QDR Test Port (COM2)"))
        << devices.error();
    // No PortName value: the friendly name's "(COMn)" tells the port.
    ASSERT_TRUE(devices.AddDevice(L"ACPI\\PNP0501\\QDRPORTS2", testkit::kPortsSetupClass, L"USB Serial Port (com3)"))
        << devices.error();
    ASSERT_FALSE(devices.AddParallelPort(L"ACPI\\PNP0401\\QDRPORTS3", L"ECP Printer Port (LPT1)").empty())
        << devices.error();
    ASSERT_FALSE(devices.AddUsbPrinter(L"QDRPORTS4", 4, testkit::PortNumberStore::kDword, true).empty())
        << devices.error();

    const std::map<std::wstring, std::wstring> names = SerialPortFriendlyNames();
    EXPECT_EQ(names.count(L"LPT1"), 0u);
    choices = ListPortChoices();
    std::map<std::wstring, std::wstring> detail;
    for (const PortChoice& c : choices) detail[c.name] = c.detail;
    EXPECT_EQ(choices[0].name, L"USB");
    EXPECT_NE(choices[0].detail.find(L"qdrports4"), std::wstring::npos) << choices[0].detail;
    EXPECT_EQ(choices[0].detail, FindUsbPrinterPath(L"").value_or(L""));
    EXPECT_EQ(detail[L"COM1:"], L"-");
    EXPECT_EQ(detail[L"COM2:"], L"QDR Test Port (COM2)");
    EXPECT_EQ(detail[L"COM3:"], L"USB Serial Port (com3)");
    for (const PortChoice& c : choices) EXPECT_EQ(c.name.find(L"LPT"), std::wstring::npos);
}

}  // namespace
}  // namespace qdr
