// What the main window's port list offers, with what identifies each port: the USB printer's
// device path, and each COM port's friendly name from the device registry.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qdr {

struct PortChoice {
    std::wstring name;    // "USB", or a spooler port name such as "COM1:"
    std::wstring detail;  // the USB printer's device path, the COM port's friendly name, or "-"
};

// "USB" first (with the path of the connected USB printer), then every spooler port whose
// name holds "COM", in the spooler's order, as the window lists them.
std::vector<PortChoice> ListPortChoices();

// The friendly names of the present serial ports ("Ports" set-up class), by port name as the
// device's "PortName" value gives it (or the "(COMn)" of its friendly name), upper case.
std::map<std::wstring, std::wstring> SerialPortFriendlyNames();

inline constexpr wchar_t kNoDetail[] = L"-";

}  // namespace qdr
