#include "bitmap.h"

#include <cstring>

#include "texts.h"

namespace qdr {
namespace {

// Offsets of the header fields that the conversion reads.
constexpr size_t kFileSizeOffset = 2;
constexpr size_t kPixelOffsetOffset = 10;
constexpr size_t kWidthOffset = 18;
constexpr size_t kHeightOffset = 22;
constexpr size_t kBitsPerPixelOffset = 28;
constexpr size_t kHeaderBytesRead = 30;

uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// dst = ~src. The file and the raster never overlap; saying so lets the compiler use wide
// operations without checking for overlap on every row.
void InvertBytes(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
}

}  // namespace

std::u16string InvertedPaletteWarning() { return Tr(CodeText::kBitmapInvertedPalette); }

const BitmapLimits* BitmapLimitsForItemType(int32_t type) {
    if (type == 5) return &kDownloadBitmapLimits;
    if (type == 6) return &kLogoLimits;
    return nullptr;
}

std::u16string BitmapResultText(int result) {
    switch (result) {
        case kBitmapWrongSignature:
            return Tr(CodeText::kBitmapUnsupported);
        case kBitmapTooLarge:
            return Tr(CodeText::kBitmapTooLarge);
        case kBitmapDamaged:
            return Tr(CodeText::kBitmapDamaged);
        case kBitmapNotMonochrome:
            return Tr(CodeText::kBitmapNotMonochrome);
        case kBitmapTooWide:
            return Tr(CodeText::kBitmapTooWide);
        case kBitmapTooHigh:
            return Tr(CodeText::kBitmapTooTall);
        default:
            return u"";
    }
}

uint8_t InvertTopBits(uint8_t byte, int n) {
    if (n <= 0) return byte;
    if (n >= 8) return static_cast<uint8_t>(~byte);
    return static_cast<uint8_t>(byte ^ (0xFF00u >> n));
}

int ConvertBitmapFile(const uint8_t* file, size_t length, const BitmapLimits& limits, MonoBitmap& out) {
    if (length < 2 || file[0] != 'B' || file[1] != 'M') return kBitmapWrongSignature;
    if (length < kFileSizeOffset + 4) return kBitmapDamaged;
    const int64_t declaredSize = I32(file + kFileSizeOffset);
    if (declaredSize > limits.maxFileBytes) return kBitmapTooLarge;
    if (declaredSize != static_cast<int64_t>(length)) return kBitmapDamaged;
    if (length < kHeaderBytesRead) return kBitmapDamaged;

    const uint32_t pixelOffset = U32(file + kPixelOffsetOffset);
    const int32_t width = I32(file + kWidthOffset);
    const int32_t height = I32(file + kHeightOffset);
    if (U16(file + kBitsPerPixelOffset) != 1) return kBitmapNotMonochrome;

    const int64_t stride = MonoStride(width);
    if (stride > limits.maxStride || stride < 0) return kBitmapTooWide;
    if (height > limits.maxRows || height < 0) return kBitmapTooHigh;
    const uint64_t rasterSize = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
    if (uint64_t{pixelOffset} + rasterSize > length) return kBitmapDamaged;

    const size_t rowBytes = static_cast<size_t>(stride);
    const size_t rows = static_cast<size_t>(height);
    // Every byte of the raster is written below, so the holder's buffer is reused as it is
    // (freeing and allocating it anew may return the memory to the system each time).
    std::vector<uint8_t>& raster = out.raster;
    raster.resize(rowBytes * rows);
    // Bytes wholly inside the picture are inverted; the byte holding the last pixels only
    // in its used high bits; the rest of the row (padding) is copied unchanged.
    const int64_t usedBits = width > 0 ? width : 0;
    const size_t fullBytes =
        static_cast<size_t>(usedBits / 8) < rowBytes ? static_cast<size_t>(usedBits / 8) : rowBytes;
    const int tailBits = static_cast<int>(usedBits % 8);
    const uint8_t* pixels = file + pixelOffset;
    for (size_t r = 0; r < rows && rowBytes > 0; ++r) {
        const uint8_t* src = pixels + r * rowBytes;  // the file stores the bottom row first
        uint8_t* dst = raster.data() + (rows - 1 - r) * rowBytes;
        InvertBytes(src, dst, fullBytes);
        size_t i = fullBytes;
        if (i < rowBytes && tailBits > 0) {
            dst[i] = InvertTopBits(src[i], tailBits);
            ++i;
        }
        if (i < rowBytes) std::memcpy(dst + i, src + i, rowBytes - i);
    }
    out.stride = static_cast<int32_t>(stride);
    out.height = height;
    return kBitmapOk;
}

bool IsMonochromeBitmapFile(const uint8_t* file, size_t length) {
    return length >= kHeaderBytesRead && file[0] == 'B' && file[1] == 'M' && U16(file + kBitsPerPixelOffset) == 1;
}

bool PaletteLightFirst(const uint8_t* file, size_t length) {
    constexpr size_t kInfoHeaderOffset = 14;
    // Headers of 40 bytes or more; the conversion reads the bits per pixel where they keep it.
    constexpr uint32_t kInfoHeaderBytes = 40;
    constexpr size_t kColoursUsedOffset = 46;
    constexpr size_t kEntryBytes = 4;  // blue, green, red, unused
    if (!IsMonochromeBitmapFile(file, length) || length < kInfoHeaderOffset + kInfoHeaderBytes) return false;
    const uint32_t headerBytes = U32(file + kInfoHeaderOffset);
    if (headerBytes < kInfoHeaderBytes || headerBytes > length) return false;
    if (U32(file + kColoursUsedOffset) == 1) return false;  // a palette of one colour has no colour 1
    const size_t palette = kInfoHeaderOffset + headerBytes;
    if (palette > length || length - palette < 2 * kEntryBytes) return false;
    // Rec. 709 luma of each entry (blue, green, red).
    auto luma = [&](const uint8_t* e) { return 722 * e[0] + 7152 * e[1] + 2126 * e[2]; };
    return luma(file + palette) > luma(file + palette + kEntryBytes);
}

}  // namespace qdr
