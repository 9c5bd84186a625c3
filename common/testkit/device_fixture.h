// Test-only fake devices in Wine's device database: a device node with device interfaces,
// the "Device Parameters" key of an interface, and the "Control\Linked" flag that makes
// SetupDiGetClassDevs(DIGCF_PRESENT) list an interface. Opening such an interface path
// fails (no driver stands behind it), so lookups can be tested but not I/O.
//
// Every device made through a DeviceFixture is removed (with its interfaces and keys) when
// the fixture is destroyed, and a device left over by an aborted earlier run is replaced.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testkit {

// Interface and setup classes the lookups use.
extern const GUID kUsbDeviceInterface;  // {A5DCBF10-6530-11D2-901F-00C04FB951ED}
extern const GUID kUsbPrintInterface;   // {28D78FAD-5A12-11D1-AE5B-0000F803A8C2}
extern const GUID kParallelInterface;   // {97F76EF0-F883-11D0-AF1F-0000F8005C84}
extern const GUID kPortsSetupClass;     // {4D36E978-E325-11CE-BFC1-08002BE10318}, "Ports"
extern const GUID kUsbSetupClass;       // {36FC9E60-C465-11CF-8056-444553540000}, "USB"

// How the "Port Number" of a USB printer interface is stored.
enum class PortNumberStore {
    kDword,         // a 4-byte value: readable
    kNoParameters,  // no "Device Parameters" key at all
    kNoValue,       // the key without the value
    kUnreadable,    // a value too long for a 4-byte read (the read fails with ERROR_MORE_DATA)
};

class DeviceFixture {
public:
    DeviceFixture() = default;
    ~DeviceFixture();
    DeviceFixture(const DeviceFixture&) = delete;
    DeviceFixture& operator=(const DeviceFixture&) = delete;

    // Registers a device node such as L"USB\\VID_0483&PID_5720\\PRN3" in `setupClass`, with an
    // optional friendly name. False (with the reason in `error()`) when it cannot be made.
    bool AddDevice(const std::wstring& instanceId, const GUID& setupClass, const std::wstring& friendlyName = L"");

    // Adds an interface of `interfaceClass` to a device added before and returns its path
    // (Wine writes it in lower case), or an empty text on failure. `present` sets
    // Control\Linked = 1 so that DIGCF_PRESENT lists it.
    std::wstring AddInterface(const std::wstring& instanceId, const GUID& interfaceClass, bool present,
                              const std::wstring& referenceString = L"");

    // Writes a value below the interface's "#\Device Parameters" key (made when missing).
    bool SetInterfaceParameter(const std::wstring& instanceId, const GUID& interfaceClass, const std::wstring& name,
                               DWORD type, const void* data, DWORD size);

    // A USB printer as the USB printing support shows it: a present USB device interface
    // whose path holds `vidPid` (default the printer's "VID_0483&PID_5720"), and a USB printer
    // interface of the same device holding the port number as `store` says. Returns the USB
    // device interface path, or an empty text on failure.
    std::wstring AddUsbPrinter(const std::wstring& serial, DWORD portNumber,
                               PortNumberStore store = PortNumberStore::kDword, bool printerInterfacePresent = false,
                               const std::wstring& vidPid = L"VID_0483&PID_5720");

    // A parallel port device in the "Ports" class with a friendly name such as
    // L"ECP Printer Port (LPT1)", and a present parallel-port interface of it. Returns the
    // interface path, or an empty text on failure.
    std::wstring AddParallelPort(const std::wstring& instanceId, const std::wstring& friendlyName);

    // A serial port device in the "Ports" class with a friendly name such as
    // L"Communications Port (COM3)" and the value "PortName" (L"COM3") of its device key.
    bool AddSerialPort(const std::wstring& instanceId, const std::wstring& portName, const std::wstring& friendlyName);

    // Removes every device made so far. Safe to call more than once.
    void RemoveAll();
    // Keeps the devices made so far after the fixture ends (for fixtures that outlive the
    // process that made them); returns their instance ids.
    std::vector<std::wstring> Release();

    const std::wstring& error() const { return error_; }

private:
    bool Fail(const std::wstring& what);
    std::wstring FailText(const std::wstring& what);

    std::vector<std::wstring> devices_;
    std::wstring error_;
};

// Removes a device node by instance id, if it exists; used to clear leftovers.
bool RemoveDevice(const std::wstring& instanceId);

}  // namespace testkit
