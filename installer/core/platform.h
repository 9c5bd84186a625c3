// The processor platforms the installer knows, with the spooler environment and the
// package folders of each.
#pragma once

namespace hbt {

// The value the installer window works out from the native processor architecture.
enum InstallPlatform : int {
    kPlatformOther = -1,  // ARM and anything else: treated as x86
    kPlatformX86 = 0,
    kPlatformX64 = 1,
    kPlatformIa64 = 2,
};

struct PlatformInfo {
    const char16_t* environment;  // spooler environment string
    const char16_t* subFolder;    // below "<package>\driver", with its leading backslash
    const char16_t* folderName;   // the same folder's plain name (system-folder copy)
    bool is64Bit;
};

// From SYSTEM_INFO's wProcessorArchitecture: 0 x86, 9 x64, 6 Itanium, anything else other.
InstallPlatform InstallPlatformFromArchitecture(int processorArchitecture);

// Every value outside the table, -1 included, gets the x86 row.
const PlatformInfo& PlatformOf(int platform);

}  // namespace hbt
