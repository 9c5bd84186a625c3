// The plug-in's private block of the printer DEVMODE and the driver's four requests on it
// (size, default, convert, merge). The render plug-in reads the same block when a job
// prints, so its size, header and field layout are fixed to the byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lpui {

constexpr uint32_t kOemDevSignature = 0x57504453;  // bytes 53 44 50 57
constexpr uint32_t kOemDevVersion = 1;

struct OemDevmode {
    // The driver's extra-data header.
    uint32_t dwSize;
    uint32_t dwSignature;
    uint32_t dwVersion;
    int16_t paperType;  // 0 continuous, 1 black mark, 2 gap (label), 3 the printer's own
    int16_t speed;      // 0 the printer's own, 1..5
    int16_t density;    // 0 the printer's own, 1..15
    int16_t padHor;     // millimetres, may be negative
    int16_t padVer;     // millimetres, may be negative
    int16_t rotate;     // 0, 1, 2, 3 for 0, 90, 180, 270 degrees
};
static_assert(sizeof(OemDevmode) == 24, "the block is 24 bytes");
static_assert(offsetof(OemDevmode, dwSignature) == 4 && offsetof(OemDevmode, dwVersion) == 8, "header");
static_assert(offsetof(OemDevmode, paperType) == 12 && offsetof(OemDevmode, speed) == 14 &&
                  offsetof(OemDevmode, density) == 16 && offsetof(OemDevmode, padHor) == 18 &&
                  offsetof(OemDevmode, padVer) == 20 && offsetof(OemDevmode, rotate) == 22,
              "fields packed without gaps");
constexpr uint32_t kOemDevSize = sizeof(OemDevmode);

// Where the defaults come from and where the handler reports. The Windows layer reads
// config.ini of the printer driver directory and writes to the debugger.
class DevmodeEnv {
public:
    virtual ~DevmodeEnv() = default;
    // The text of `key` in section "Paper" of config.ini, "0" when there is none.
    virtual std::u16string ReadPaperValue(std::u16string_view key) = 0;
    virtual void Trace(int level, std::u16string_view line) = 0;
    virtual void TraceNarrow(int level, std::string_view line) = 0;
};

// Trace levels.
constexpr int kTraceCall = 1;
constexpr int kTraceUi = 2;
constexpr int kTraceWarning = 3;
constexpr int kTraceError = 4;

// Writes a default block; 24, or 0 (nothing written) when an argument is null.
// `publicDm` is only tested for null.
uint32_t FillDefaultOemDev(const void* publicDm, OemDevmode* out, DevmodeEnv& env);

// Builds `out` from `in`: the number of input bytes taken (at most 24), 24 when defaults were
// used instead, 0 when an argument is null. `in` must be readable for min(24, in->dwSize)
// bytes and at least its 8-byte size and signature.
uint32_t ConvertDevmode(const void* publicDm, const OemDevmode* in, OemDevmode* out, DevmodeEnv& env);

enum : uint32_t { kOemDmSize = 1, kOemDmDefault = 2, kOemDmConvert = 3, kOemDmMerge = 4 };

// The fields of the driver's request block that the handler uses.
struct DevmodeRequest {
    const void* publicDmIn;
    const OemDevmode* oemIn;
    OemDevmode* oemOut;
    uint32_t cbBufSize;
};

// False (the request is refused, nothing touched) for a null request or a mode outside 1..4.
bool HandleDevMode(uint32_t mode, DevmodeRequest* request, DevmodeEnv& env);

}  // namespace lpui
