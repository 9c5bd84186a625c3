// Finds the connected printers on USB by their vendor and product id and reads the USB
// printer port number the system gave each.
#pragma once

#include <optional>
#include <string>

namespace hbt {

// "%d," per printer found, in the order found ("3,5," for two), at most 259 characters;
// nothing when no printer is connected or none has a readable port number.
std::optional<std::wstring> FindUsbPortNumbers();

}  // namespace hbt
