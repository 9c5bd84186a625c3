// Finding the printer's ports: the spooler's port list, the device-interface path of a USB
// printer port, and the device to open for a parallel port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/status.h"

namespace qdr {

// The transport's error report. The texts go to the debugger output and nowhere else; with a
// failure, its error code follows the text.
void ReportPortError(const std::wstring& text);
void ReportPortError(const std::wstring& text, const common::Status& failure);

// The spooler's port names in its order; empty on failure.
std::vector<std::wstring> ListPorts();

// The device-interface path of the USB printer whose port is `portName` (UsbPortName of its port
// number); an empty name takes any USB printer (the last one enumerated).
std::optional<std::wstring> FindUsbPrinterPath(const std::wstring& portName);

// A USB printer port's name, as the spooler names it: "USB" and the number in three digits or
// more (3 gives USB003, 10 gives USB010).
std::wstring UsbPortName(int32_t number);

// A connected USB printer: its device-interface path and its port number.
struct UsbPrinter {
    std::wstring path;
    int32_t portNumber = 0;
};
// The USB printers connected now, in the system's order.
struct UsbPrinterList {
    // The device set was read whole; when it was not (it could not be had, its enumeration
    // failed, an interface's path could not be read), nothing can be said of a printer that is
    // not listed.
    bool complete = false;
    std::vector<UsbPrinter> printers;  // those whose port number was read
    // Listed, but without a port number that can be read now (a printer being set up).
    std::vector<std::wstring> unsettled;
};
UsbPrinterList ListUsbPrinters();

// The device name to open ("\\.\" + it) for an LPT port name; empty when none is found.
std::wstring ResolveLptDevice(const std::wstring& lptName);
// The instance ID of the printer attached to the parallel port `shortName` ("LPT1").
std::wstring FindLptPrinterDevice(const std::wstring& shortName);
// Re-enumerates the device's subtree.
bool RescanDevice(const std::wstring& instanceId);

inline constexpr wchar_t kUsbPrinterInterfaceClass[] = L"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The registry key (under HKLM) holding "Port Number" for a USB printer interface path.
std::wstring UsbPortParametersKey(const std::wstring& interfacePath);

}  // namespace qdr
