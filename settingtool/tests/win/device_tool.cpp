// Test-only: fake devices that outlive this process, so that scripts can plug and unplug
// them while qdrset runs.
//   qdr_devices add-usb SERIAL PORT        a connected USB printer USB\VID_0483&PID_5720\SERIAL
//   qdr_devices add-serial ID COMn NAME    a serial port with a friendly name
//   qdr_devices remove ID                  removes a device made before (its instance id)
#include <windows.h>

#include <cstdio>
#include <string>

#include "testkit/device_fixture.h"

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    testkit::DeviceFixture devices;
    bool ok = false;
    if (command == L"add-usb" && argc == 4) {
        ok = !devices.AddUsbPrinter(argv[2], static_cast<DWORD>(_wtoi(argv[3])), testkit::PortNumberStore::kDword, true)
                  .empty();
    } else if (command == L"add-serial" && argc == 5) {
        ok = devices.AddSerialPort(argv[2], argv[3], argv[4]);
    } else if (command == L"remove" && argc == 3) {
        return testkit::RemoveDevice(argv[2]) ? 0 : 1;
    } else {
        std::fwprintf(stderr, L"usage: qdr_devices add-usb SERIAL PORT | add-serial ID COMn NAME | remove ID\n");
        return 2;
    }
    if (!ok) {
        std::fwprintf(stderr, L"qdr_devices: %ls\n", devices.error().c_str());
        return 1;
    }
    devices.Release();
    return 0;
}
