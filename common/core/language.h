// Which user languages get the Chinese texts.
#pragma once

#include <cstdint>

namespace common {

// Chinese in Taiwan (0x0404), the PRC (0x0804), Hong Kong (0x0C04) and Singapore (0x1004);
// `langId` as GetUserDefaultLangID gives it.
constexpr bool IsChineseLanguage(uint32_t langId) {
    return langId == 0x0404 || langId == 0x0804 || langId == 0x0C04 || langId == 0x1004;
}

}  // namespace common
