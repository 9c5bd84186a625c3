// Which of the driver's own document options the plug-in hides.
#pragma once

#include <cstdint>

namespace lpui {

// DMPUB_NONE items are hidden except the array's last; copies and collation, paper source,
// form, colour matching method and intent, pages per sheet, page order and the driver's
// paper item are hidden always.
constexpr bool HidesOption(uint8_t dmPubId, bool isLastItem) {
    switch (dmPubId) {
    case 0:
        return !isLastItem;
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
    case 16:
    case 17:
    case 97:
        return true;
    default:
        return false;
    }
}

}  // namespace lpui
