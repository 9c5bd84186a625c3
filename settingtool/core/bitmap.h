// Conversion of 1-bit Windows bitmap files into the printer's raster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
std::u16string BitmapResultText(int result);

// Checks the file against the limits and converts it. On success `out` is replaced; on
// refusal it is left as it was. Nothing beyond `length` bytes is read: a file shorter
// than its headers or than its pixel data is refused as damaged.
int ConvertBitmapFile(const uint8_t* file, size_t length, const BitmapLimits& limits, MonoBitmap& out);

// Bytes in one row of a 1-bit bitmap `width` dots wide: ((width + 31) >> 3) & ~3, in 64 bits so
// that it is too wide (or negative) wherever the 32-bit form would overflow.
inline int64_t MonoStride(int64_t width) { return ((width + 31) >> 3) & ~int64_t{3}; }

// The byte with its n highest bits inverted (n > 8 inverts all, n <= 0 none).
uint8_t InvertTopBits(uint8_t byte, int n);

// Whether the file is a .BMP of one bit per pixel: the files that ConvertBitmapFile takes
// (or refuses for their size); other pictures have to be converted first (picture.h).
bool IsMonochromeBitmapFile(const uint8_t* file, size_t length);

// Whether colour 0 of the file's palette is lighter than colour 1. The conversion ignores the
// palette (a 0 bit always prints), so such a file prints as the negative of what viewers show.
// False when the palette cannot be read.
bool PaletteLightFirst(const uint8_t* file, size_t length);
// The status line that warns of it, in the current language.
std::u16string InvertedPaletteWarning();

}  // namespace qdr
