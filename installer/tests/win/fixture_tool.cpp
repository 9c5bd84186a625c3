// Test-only: makes the installer's fixtures outlive this process, so that HBTInstaller.exe can
// be run on them by hand or from a script.
//   hbt_fixture setup FOLDER SERIAL PORT   a package with HBTInstaller.exe in FOLDER (made if
//                                          missing), a connected printer
//                                          USB\VID_0483&PID_5720\SERIAL on port PORT, and in a
//                                          32-bit build the WoW64 stand-ins
//   hbt_fixture teardown SERIAL            removes that printer device and everything the
//                                          installer registered for the test driver
//   hbt_fixture package FOLDER             only the package's files in FOLDER (made if
//                                          missing): the stand-ins for the maker's driver files
#include <windows.h>

#include <cstdio>
#include <string>

#include "package_fixture.h"
#include "testkit/device_fixture.h"

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"setup" && argc == 5) {
        const std::wstring folder = argv[2];
        CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring error;
        if (!hbt::test::WritePackage(folder, hbt::test::kTestDriver, error) ||
            hbt::test::CopyProgramInto(folder).empty()) {
            if (error.empty()) error = L"cannot copy HBTInstaller.exe";
            std::fwprintf(stderr, L"hbt_fixture: %ls\n", error.c_str());
            return 1;
        }
        testkit::DeviceFixture devices;
        if (devices.AddUsbPrinter(argv[3], static_cast<DWORD>(_wtoi(argv[4]))).empty()) {
            std::fwprintf(stderr, L"hbt_fixture: %ls\n", devices.error().c_str());
            return 1;
        }
        devices.Release();
        // A 32-bit installer under Wine needs the 64-bit spooler's view (see the stand-ins).
        if (!hbt::test::InstallWow64StandIns(hbt::test::kTestDriver)) {
            std::fwprintf(stderr, L"hbt_fixture: cannot install the WoW64 stand-ins (error %lu)\n", GetLastError());
            return 1;
        }
        return 0;
    }
    if (command == L"package" && argc == 3) {
        const std::wstring folder = argv[2];
        CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring error;
        if (!hbt::test::WritePackage(folder, hbt::test::kTestDriver, error)) {
            std::fwprintf(stderr, L"hbt_fixture: %ls\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == L"teardown" && argc == 3) {
        testkit::RemoveDevice(std::wstring(L"USB\\VID_0483&PID_5720\\") + argv[2]);
        hbt::test::SpoolerCleaner::Clear();
        hbt::test::RemoveWow64StandIns();
        return 0;
    }
    std::fwprintf(stderr, L"usage: hbt_fixture setup FOLDER SERIAL PORT | teardown SERIAL | package FOLDER\n");
    return 2;
}
