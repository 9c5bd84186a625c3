// What the preflight (/check) reads from the machine: the token, the spooler service, the
// platform, the package, the USB printer, the printers, monitor and driver of the spooler.
// Reading only: nothing is changed.
#pragma once

#include <string>

#include "core/check.h"

namespace hbt {

// With `packageList` (the list a release builds in), the package is checked against it.
CheckFacts ReadCheckFacts(const std::wstring& packageRoot, int platform,
                          const std::optional<std::string>& packageList = std::nullopt);

// Whether the process token is elevated; nothing when that cannot be told.
std::optional<bool> ProcessIsElevated(std::u16string& problem);
// Whether the Print Spooler service is running; nothing when that cannot be told.
std::optional<bool> SpoolerIsRunning(std::u16string& problem);

}  // namespace hbt
