#include "core/platform.h"

namespace hbt {
namespace {

const PlatformInfo kX86 = {u"Windows NT x86", u"\\x86", u"x86", false};
const PlatformInfo kX64 = {u"Windows x64", u"\\amd64", u"amd64", true};
const PlatformInfo kIa64 = {u"Windows ia64", u"\\ia64", u"ia64", true};

}  // namespace

InstallPlatform InstallPlatformFromArchitecture(int processorArchitecture) {
    switch (processorArchitecture) {
    case 0:
        return kPlatformX86;
    case 9:
        return kPlatformX64;
    case 6:
        return kPlatformIa64;
    default:
        return kPlatformOther;
    }
}

const PlatformInfo& PlatformOf(int platform) {
    switch (platform) {
    case kPlatformX64:
        return kX64;
    case kPlatformIa64:
        return kIa64;
    default:
        return kX86;
    }
}

}  // namespace hbt
