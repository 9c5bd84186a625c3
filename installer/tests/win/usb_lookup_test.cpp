// The USB lookup against fake devices in Wine's device database.
#include <gtest/gtest.h>

#include "testkit/device_fixture.h"
#include "win/usb_lookup.h"

namespace hbt {
namespace {

using testkit::DeviceFixture;
using testkit::PortNumberStore;

TEST(UsbLookup, NoPrinterDeviceGivesNothing) {
    DeviceFixture devices;
    // Another product of the same maker, with a port number of its own.
    ASSERT_FALSE(devices.AddUsbPrinter(L"OTHER1", 4, PortNumberStore::kDword, false, L"VID_0483&PID_5721").empty())
        << devices.error();
    EXPECT_EQ(FindUsbPortNumbers(), std::nullopt);
}

TEST(UsbLookup, TwoPrintersGiveTheirPortsInTheOrderFound) {
    DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"PRN3", 3).empty()) << devices.error();
    ASSERT_FALSE(devices.AddUsbPrinter(L"PRN5", 5).empty()) << devices.error();
    EXPECT_EQ(FindUsbPortNumbers(), L"3,5,");
}

TEST(UsbLookup, PrinterWithoutAReadablePortNumberIsNotCounted) {
    DeviceFixture devices;
    // The ones without a usable number are passed over and the lookup goes on to the next.
    // (Serials are matched as parts of key names, so none of these occurs in another key.)
    ASSERT_FALSE(devices.AddUsbPrinter(L"NOPARAMS", 0, PortNumberStore::kNoParameters).empty()) << devices.error();
    ASSERT_FALSE(devices.AddUsbPrinter(L"NOVALUE", 0, PortNumberStore::kNoValue).empty()) << devices.error();
    ASSERT_FALSE(devices.AddUsbPrinter(L"UNREADABLE", 0, PortNumberStore::kUnreadable).empty()) << devices.error();
    EXPECT_EQ(FindUsbPortNumbers(), std::nullopt);
    ASSERT_FALSE(devices.AddUsbPrinter(L"WORKING", 12).empty()) << devices.error();
    EXPECT_EQ(FindUsbPortNumbers(), L"12,");
}

TEST(UsbLookup, PrinterThatIsNotPresentIsNotFound) {
    DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"GONE", 3).empty()) << devices.error();
    devices.RemoveAll();
    EXPECT_EQ(FindUsbPortNumbers(), std::nullopt);
}

}  // namespace
}  // namespace hbt
