// Test-only: fake devices that outlive this process, so that scripts can plug and unplug
// them while qdrset runs.
//   qdr_devices add-usb SERIAL PORT        a connected USB printer USB\VID_0483&PID_5720\SERIAL
//   qdr_devices add-serial ID COMn NAME    a serial port with a friendly name
//   qdr_devices remove ID                  removes a device made before (its instance id)
//   qdr_devices serve                      reads "add-usb SERIAL PORT" and "remove ID" lines
//                                          from standard input and answers each with "ok" or
//                                          "fail: why" on a line of standard output, so that a
//                                          script plugs many printers in turn without a process
//                                          start each
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testkit/device_fixture.h"

namespace {

bool AddUsb(const std::wstring& serial, const std::wstring& port, std::wstring& error) {
    testkit::DeviceFixture devices;
    const bool ok =
        !devices.AddUsbPrinter(serial, static_cast<DWORD>(_wtoi(port.c_str())), testkit::PortNumberStore::kDword, true)
             .empty();
    // A device made whole outlives the process; a part made before a failure goes again.
    if (ok) devices.Release();
    else error = devices.error();
    return ok;
}

std::wstring Widen(const char* text) {
    std::wstring out;
    for (const char* c = text; *c; ++c) out += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return out;
}

int Serve() {
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = 0;
        char command[32] = {}, first[256] = {}, second[64] = {};
        const int words = std::sscanf(line, "%31s %255s %63s", command, first, second);
        std::wstring error = L"unknown command";
        bool ok = false;
        if (words == 3 && std::strcmp(command, "add-usb") == 0) {
            ok = AddUsb(Widen(first), Widen(second), error);
        } else if (words == 2 && std::strcmp(command, "remove") == 0) {
            ok = testkit::RemoveDevice(Widen(first));
            error = L"cannot remove it";
        }
        if (ok) std::printf("ok\n");
        else std::printf("fail: %ls\n", error.c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    bool ok = false;
    std::wstring error;
    if (command == L"add-usb" && argc == 4) {
        ok = AddUsb(argv[2], argv[3], error);
    } else if (command == L"add-serial" && argc == 5) {
        testkit::DeviceFixture devices;
        ok = devices.AddSerialPort(argv[2], argv[3], argv[4]);
        if (ok) devices.Release();
        else error = devices.error();
    } else if (command == L"remove" && argc == 3) {
        return testkit::RemoveDevice(argv[2]) ? 0 : 1;
    } else if (command == L"serve" && argc == 2) {
        return Serve();
    } else {
        std::fwprintf(stderr,
                      L"usage: qdr_devices add-usb SERIAL PORT | add-serial ID COMn NAME | remove ID | serve\n");
        return 2;
    }
    if (!ok) {
        std::fwprintf(stderr, L"qdr_devices: %ls\n", error.c_str());
        return 1;
    }
    return 0;
}
