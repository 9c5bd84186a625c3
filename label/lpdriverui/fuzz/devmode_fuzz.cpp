// DEVMODE requests on blocks from outside (applications, stored defaults, older drivers):
// every mode on any input keeps to the 24-byte block and writes a well-formed header.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/oem_devmode.h"

namespace {

class Env : public lpui::DevmodeEnv {
public:
    std::u16string value;
    std::u16string ReadPaperValue(std::u16string_view) override { return value; }
    void Trace(int, std::u16string_view) override {}
    void TraceNarrow(int, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t mode = data[0] % 6;
    const bool headerOut = data[1] & 1;
    data += 2;
    size -= 2;
    // The input block as the driver holds it: at least 24 bytes, the rest of the input as a
    // newer block's tail and as the config.ini value.
    struct {
        lpui::OemDevmode block;
        uint8_t tail[40];
    } in = {};
    std::memcpy(&in, data, size < sizeof in ? size : sizeof in);
    Env env;
    if (size > sizeof in)
        for (size_t i = sizeof in; i + 1 < size && env.value.size() < 64; i += 2)
            env.value.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    struct {
        lpui::OemDevmode block;
        uint8_t guard[16];
    } out = {};
    if (headerOut) out.block = {24, lpui::kOemDevSignature, 1, 0, 0, 0, 0, 0, 0};
    std::memset(out.guard, 0x5A, sizeof out.guard);
    const int publicDm = 0;
    lpui::DevmodeRequest request{&publicDm, &in.block, &out.block, 1234};
    const bool handled = lpui::HandleDevMode(mode, &request, env);
    if (handled != (mode >= 1 && mode <= 4)) std::abort();
    for (uint8_t b : out.guard)
        if (b != 0x5A) std::abort();
    if (!handled) return 0;
    if (mode == lpui::kOemDmSize && request.cbBufSize != 24) std::abort();
    if (mode == lpui::kOemDmMerge && request.cbBufSize != 1234) std::abort();
    if (mode == lpui::kOemDmConvert && (request.cbBufSize > 24)) std::abort();
    if (mode != lpui::kOemDmSize && (out.block.dwSize != 24 || out.block.dwVersion != 1)) std::abort();
    // A conversion copies the input's signature when it matches the output's: the driver
    // always asks for a default block first, so only a block without that header can end up
    // with a foreign one.
    if (mode != lpui::kOemDmSize && (headerOut || mode != lpui::kOemDmConvert) &&
        out.block.dwSignature != lpui::kOemDevSignature)
        std::abort();
    return 0;
}
