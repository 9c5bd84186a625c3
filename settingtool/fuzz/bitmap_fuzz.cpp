// ConvertBitmapFile on arbitrary files with the tool's limits and with none at all: it must
// never read outside the file, overflow or produce a raster of the wrong size.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    const std::vector<uint8_t> file(data, data + size);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    for (const qdr::BitmapLimits& limits :
         {qdr::kDownloadBitmapLimits, qdr::kLogoLimits, qdr::BitmapLimits{kMax, kMax, kMax}}) {
        qdr::MonoBitmap b;
        const int r = qdr::ConvertBitmapFile(file.data(), file.size(), limits, b);
        if (r < -6 || r > 0) std::abort();
        if (r == qdr::kBitmapOk) {
            if (b.stride < 0 || b.height < 0 || b.stride > limits.maxStride || b.height > limits.maxRows) std::abort();
            if (b.raster.size() != static_cast<size_t>(b.stride) * static_cast<size_t>(b.height)) std::abort();
        } else if (qdr::BitmapResultText(r).empty()) {
            std::abort();
        }
    }
    return 0;
}
