// The picture conversion on random sizes, pixels and options: a result is always a file that
// the bitmap conversion takes within the fitted item's limits, and what it takes back is
// exactly the dots the dithering made.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/bitmap.h"
#include "core/picture.h"

namespace {

// Reads the input from its start; zeros once it runs out.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() { return Byte() | Byte() << 8; }
};

constexpr int64_t kMaxResultDots = int64_t{1} << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const int32_t width = static_cast<int32_t>(in.Byte() % 96 + 1), height = static_cast<int32_t>(in.Byte() % 96 + 1);
    qdr::PictureOptions options;
    options.width = static_cast<int32_t>(in.Word() % 1200);  // 0 is refused
    options.method = static_cast<qdr::DitherMethod>(in.Byte() % 4);
    options.threshold = static_cast<int32_t>(in.Word() % 260);  // above 255 is refused
    options.darkness = static_cast<int32_t>(in.Byte() % 110) - 55;
    options.invert = in.Byte() & 1;
    const uint32_t fitChoice = in.Byte() % 3;
    const qdr::BitmapLimits* fit =
        fitChoice == 1 ? &qdr::kLogoLimits : (fitChoice == 2 ? &qdr::kDownloadBitmapLimits : nullptr);
    // The pixels: the rest of the input, repeated (all white when there is none).
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    if (in.at < size)
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[in.at + i % (size - in.at)];

    // Results are bounded in dots, so that the target explores instead of scaling a few huge
    // ones (a 1-wide source at 1199 dots is 115 104 rows). The edges stay: every width and
    // source size, each item's limits (a fitted result is never larger than 393 216 dots, and is
    // always converted), and the refusals of a result too large, which come before any pixel.
    int32_t resultWidth = 0, resultHeight = 0;
    if (!fit && qdr::ResultSize(width, height, options.width, fit, resultWidth, resultHeight) == qdr::kPictureOk &&
        int64_t{resultWidth} * resultHeight > kMaxResultDots)
        return 0;
    qdr::PictureResult result;
    const int code = qdr::ConvertPicture(pixels.data(), width, height, options, fit, result);
    if (code != qdr::kPictureOk) {
        if (qdr::PictureResultText(code).empty()) std::abort();
        return 0;
    }
    if (result.width < 1 || result.width > options.width ||
        result.height != qdr::RowsForWidth(width, height, result.width))
        std::abort();
    if (!fit && result.width != options.width) std::abort();
    // The file: accepted within the limits, its size field honest, palette black then white.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const qdr::BitmapLimits& limits = fit ? *fit : qdr::BitmapLimits{kMax, kMax, kMax};
    qdr::MonoBitmap back;
    if (qdr::ConvertBitmapFile(result.file.data(), result.file.size(), limits, back) != qdr::kBitmapOk) std::abort();
    const uint8_t* f = result.file.data();
    if ((f[2] | f[3] << 8 | f[4] << 16 | static_cast<uint32_t>(f[5]) << 24) != result.file.size()) std::abort();
    if (f[54] != 0 || f[55] != 0 || f[56] != 0 || f[58] != 255 || f[59] != 255 || f[60] != 255) std::abort();
    if (qdr::PaletteLightFirst(result.file.data(), result.file.size())) std::abort();
    // What the printer gets is what the dithering made, padding blank.
    qdr::BgraPicture scaled;
    if (!qdr::ScaleOverWhite(pixels.data(), width, height, result.width, result.height, scaled)) std::abort();
    const std::vector<uint8_t> grey = qdr::LumaOf(scaled);
    qdr::MonoBitmap dots;
    qdr::Dither(grey.data(), result.width, result.height, options, dots);
    if (back.raster != dots.raster || back.stride != dots.stride || back.height != dots.height) std::abort();
    if (result.dots.raster != dots.raster) std::abort();
    for (int32_t y = 0; y < dots.height; ++y)
        for (int32_t bit = result.width; bit < dots.stride * 8; ++bit)
            if (dots.raster[static_cast<size_t>(y * dots.stride + bit / 8)] >> (7 - bit % 8) & 1) std::abort();
    return 0;
}
