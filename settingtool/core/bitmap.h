// Conversion of 1-bit Windows bitmap files into the printer's raster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qdr {

// A picture converted for the printer: rows top first, leftmost pixel in bit 7, a set
// bit prints a dot. Each row is `stride` bytes, padding included.
struct MonoBitmap {
    int32_t stride = 0;
    int32_t height = 0;
    std::vector<uint8_t> raster;

    int xL() const { return stride % 256; }
    int xH() const { return stride / 256; }
    int yL() const { return height % 256; }
    int yH() const { return height / 256; }
};

struct BitmapLimits {
    int32_t maxStride;  // bytes per row
    int32_t maxRows;
    int32_t maxFileBytes;
};

// Limits of the two bitmap items: a download bitmap (item type 5) and a logo (type 6).
inline constexpr BitmapLimits kDownloadBitmapLimits{65535, 65535, 49152};
inline constexpr BitmapLimits kLogoLimits{128, 48, 49152};
// The limits for an item type; null for a type that takes no bitmap.
const BitmapLimits* BitmapLimitsForItemType(int32_t type);

enum BitmapResult : int {
    kBitmapOk = 0,
    kBitmapWrongSignature = -1,
    kBitmapTooLarge = -2,
    kBitmapTooWide = -3,
    kBitmapTooHigh = -4,
    kBitmapNotMonochrome = -5,
    kBitmapDamaged = -6,
};

// The status line for a refusal; empty for success.
std::u16string_view BitmapResultText(int result);

// Checks the file against the limits and converts it. On success `out` is replaced; on
// refusal it is left as it was. Nothing beyond `length` bytes is read: a file shorter
// than its headers or than its pixel data is refused as damaged.
int ConvertBitmapFile(const uint8_t* file, size_t length, const BitmapLimits& limits, MonoBitmap& out);

// The byte with its n highest bits inverted (n > 8 inverts all, n <= 0 none).
uint8_t InvertTopBits(uint8_t byte, int n);

}  // namespace qdr
