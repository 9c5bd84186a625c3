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

// The device-interface path of the USB printer whose port is `portName` ("USB00" + its port
// number); an empty name takes any USB printer (the last one enumerated).
std::optional<std::wstring> FindUsbPrinterPath(const std::wstring& portName);

// A connected USB printer: its device-interface path and its port number ("USB00" + it).
struct UsbPrinter {
    std::wstring path;
    int32_t portNumber = 0;
};
// Every USB printer connected now whose port number can be read, in the system's order.
std::vector<UsbPrinter> ListUsbPrinters();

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
