#include "core/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/decimal.h"
#include "core/texts.h"

namespace qdr {
namespace {

using common::Decimal;

constexpr size_t kBmpHeaderBytes = 62;  // file header 14, info header 40, two palette entries 8
// 203 dots per inch, the printers' resolution, in the header's pixels per metre.
constexpr int32_t kPixelsPerMetre = 7992;
// Rows between two looks at the cancel flag while scaling.
constexpr int32_t kRowsBetweenCancelChecks = 32;

// sRGB <-> linear light, in 16-bit fixed point (0..65535): decoding is a table of the 256
// values, encoding a table of every 16-bit value, fine enough that each 8-bit value comes back
// as itself. Integers, not floating point: the same results on every compiler and processor,
// and fast where floating point is emulated.
constexpr uint32_t kLinearMax = 65535;

double LinearOf(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

struct SrgbTables {
    uint16_t linear[256];
    std::vector<uint8_t> encode;

    SrgbTables() : encode(kLinearMax + 1) {
        for (int c = 0; c < 256; ++c) linear[c] = static_cast<uint16_t>(std::lround(LinearOf(c / 255.0) * kLinearMax));
        // encode[i] is the 8-bit value nearest to the sRGB encoding of i / 65535: c from the
        // linear value where c - 0.5 begins, up to where c + 0.5 does.
        uint32_t i = 0;
        for (int c = 0; c < 256; ++c) {
            const uint32_t end =
                c == 255 ? kLinearMax + 1 : static_cast<uint32_t>(std::ceil(LinearOf((c + 0.5) / 255.0) * kLinearMax));
            for (; i < end && i <= kLinearMax; ++i) encode[i] = static_cast<uint8_t>(c);
        }
    }
};

const SrgbTables& Srgb() {
    static const SrgbTables tables;
    return tables;
}

uint8_t OverWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// Source pixel for destination index i when an axis grows (or stays): the pixel under the
// destination pixel's centre.
int32_t NearestSource(int64_t i, int32_t source, int32_t destination) {
    return static_cast<int32_t>((2 * i + 1) * source / (2 * int64_t{destination}));
}

// Area weights of a shrinking axis: destination pixel i covers [i * source, (i + 1) * source)
// and source pixel k covers [k * destination, (k + 1) * destination), in units of
// 1 / (source * destination); the weight of k in i is their overlap / source, in 1/65536, the
// weights of each destination pixel adding up to exactly 65536. A sum of 16-bit values times
// such weights stays below 2^32.
constexpr uint32_t kWeightOne = 65536;

struct AreaWeights {
    std::vector<int32_t> first;     // per destination pixel: its first source pixel
    std::vector<int32_t> count;     // and how many
    std::vector<uint32_t> weights;  // all weights, destination after destination
    std::vector<size_t> offset;     // where each destination pixel's weights start

    AreaWeights(int32_t source, int32_t destination) {
        first.resize(static_cast<size_t>(destination));
        count.resize(static_cast<size_t>(destination));
        offset.resize(static_cast<size_t>(destination));
        for (int32_t i = 0; i < destination; ++i) {
            const int64_t begin = int64_t{i} * source, end = begin + source;
            const int32_t k0 = static_cast<int32_t>(begin / destination);
            const int32_t k1 = static_cast<int32_t>((end + destination - 1) / destination);  // one past
            first[static_cast<size_t>(i)] = k0;
            count[static_cast<size_t>(i)] = k1 - k0;
            offset[static_cast<size_t>(i)] = weights.size();
            const size_t start = weights.size();
            size_t largest = start;
            int64_t total = 0;
            for (int32_t k = k0; k < k1; ++k) {
                const int64_t lo = std::max(begin, int64_t{k} * destination);
                const int64_t hi = std::min(end, int64_t{k + 1} * destination);
                const uint32_t w = static_cast<uint32_t>(((hi - lo) * kWeightOne + source / 2) / source);
                if (weights.size() > start && w > weights[largest]) largest = weights.size();
                weights.push_back(w);
                total += w;
            }
            // What the rounding left (or took) goes to the largest share.
            weights[largest] = static_cast<uint32_t>(weights[largest] + (int64_t{kWeightOne} - total));
        }
    }
};

// One source row in linear light (B, G, R a pixel), composited onto white.
void LinearRow(const uint8_t* bgra, int32_t width, uint16_t* out) {
    const SrgbTables& s = Srgb();
    for (int32_t x = 0; x < width; ++x, bgra += 4, out += 3) {
        const uint8_t a = bgra[3];
        if (a == 255) {
            out[0] = s.linear[bgra[0]];
            out[1] = s.linear[bgra[1]];
            out[2] = s.linear[bgra[2]];
        } else {
            out[0] = s.linear[OverWhite(bgra[0], a)];
            out[1] = s.linear[OverWhite(bgra[1], a)];
            out[2] = s.linear[OverWhite(bgra[2], a)];
        }
    }
}

uint16_t Weighted(uint32_t sum) { return static_cast<uint16_t>((sum + kWeightOne / 2) / kWeightOne); }

// The source row scaled horizontally, in linear light.
void ScaleRow(const uint16_t* linear, int32_t sourceWidth, int32_t width, const AreaWeights* area, uint16_t* out) {
    if (!area) {
        for (int32_t i = 0; i < width; ++i) {
            const uint16_t* p = linear + 3 * NearestSource(i, sourceWidth, width);
            out[3 * i] = p[0];
            out[3 * i + 1] = p[1];
            out[3 * i + 2] = p[2];
        }
        return;
    }
    for (int32_t i = 0; i < width; ++i) {
        const uint32_t* w = area->weights.data() + area->offset[static_cast<size_t>(i)];
        const uint16_t* p = linear + 3 * area->first[static_cast<size_t>(i)];
        uint32_t b = 0, g = 0, r = 0;
        for (int32_t k = 0; k < area->count[static_cast<size_t>(i)]; ++k, p += 3) {
            b += w[k] * p[0];
            g += w[k] * p[1];
            r += w[k] * p[2];
        }
        out[3 * i] = Weighted(b);
        out[3 * i + 1] = Weighted(g);
        out[3 * i + 2] = Weighted(r);
    }
}

bool Cancelled(const CancelFlag* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// The darkness and invert steps as one table from luma to the grey that is dithered.
void GreyTable(const PictureOptions& options, uint8_t table[256]) {
    const double exponent = std::pow(2.0, options.darkness / 50.0);
    for (int g = 0; g < 256; ++g) {
        const int y = options.invert ? 255 - g : g;
        table[g] = options.darkness == 0 ? static_cast<uint8_t>(y)
                                         : static_cast<uint8_t>(std::lround(255 * std::pow(y / 255.0, exponent)));
    }
}

// Eight 0/1 bytes into one byte, the first in bit 7.
inline uint8_t PackEight(const uint8_t* bits) {
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v |= uint64_t{bits[k]} << (8 * k);
    // Moves byte k's low bit to bit 63 - k; the other products fall on distinct bits below.
    return static_cast<uint8_t>((v * 0x8040201008040201ull) >> 56);
}

// A row of 0/1 bytes (at least a multiple of 8 long, zero beyond the width) into the raster.
void PackRow(const uint8_t* bits, int32_t width, uint8_t* out, int32_t stride) {
    const int32_t bytes = (width + 7) / 8;
    for (int32_t i = 0; i < bytes; ++i) out[i] = PackEight(bits + 8 * i);
    std::memset(out + bytes, 0, static_cast<size_t>(stride - bytes));
}

uint8_t* RasterRow(MonoBitmap& dots, int32_t y) {
    return dots.raster.data() + static_cast<size_t>(y) * static_cast<size_t>(dots.stride);
}

// The dots of one row from a table per column phase (x % 8) telling which greys get a dot:
// eight lookups make a byte. `phase(k)` is the 256-entry table of phase k.
template <typename Phase>
void PackedRow(const uint8_t* grey, int32_t width, Phase phase, uint8_t* out) {
    const int32_t full = width / 8;
    for (int32_t i = 0; i < full; ++i, grey += 8) {
        uint32_t byte = 0;
        for (int k = 0; k < 8; ++k) byte |= uint32_t{phase(k)[grey[k]]} << (7 - k);
        out[i] = static_cast<uint8_t>(byte);
    }
    if (width % 8) {
        uint32_t byte = 0;
        for (int k = 0; k < width % 8; ++k) byte |= uint32_t{phase(k)[grey[k]]} << (7 - k);
        out[full] = static_cast<uint8_t>(byte);
    }
}

void ThresholdDots(const uint8_t* grey, int32_t width, int32_t height, const uint8_t table[256], int32_t threshold,
                   MonoBitmap& dots) {
    // One table serves every column phase: the row is read as the ordered dithering reads it.
    uint8_t dot[256];
    for (int g = 0; g < 256; ++g) dot[g] = table[g] < threshold;
    const uint8_t* const same = dot;
    for (int32_t y = 0; y < height; ++y)
        PackedRow(
            grey + static_cast<size_t>(y) * static_cast<size_t>(width), width, [same](int) { return same; },
            RasterRow(dots, y));
}

constexpr uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

void OrderedDots(const uint8_t* grey, int32_t width, int32_t height, const uint8_t table[256], MonoBitmap& dots) {
    // For each cell of the matrix, which greys get a dot there.
    std::vector<uint8_t> dot(64 * 256);
    for (int cell = 0; cell < 64; ++cell)
        for (int g = 0; g < 256; ++g)
            dot[static_cast<size_t>(cell * 256 + g)] = table[g] < 4 * kBayer8[cell / 8][cell % 8] + 2;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = dot.data() + (y % 8) * 8 * 256;
        PackedRow(
            grey + static_cast<size_t>(y) * static_cast<size_t>(width), width, [&](int k) { return row + k * 256; },
            RasterRow(dots, y));
    }
}

// Error diffusion runs one pixel after another: each pixel's decision waits for the error of
// the one before. That chain is kept to one table lookup a pixel: the sum v of a pixel's grey
// and the errors carried to it indexes tables of what it passes on. Errors are saturated at
// +-512 (far beyond what real pictures give), which bounds every sum inside the tables.
constexpr int kErrorLimit = 512;
constexpr int kSums = 2048;  // v from -1024 to 1023
constexpr int kSumOffset = kSums / 2;

int ErrorOf(int v) {
    const int e = v < 128 ? v : v - 255;
    return std::clamp(e, -kErrorLimit, kErrorLimit);
}

// Floyd-Steinberg: the share carried to the next pixel (on the chain), and in one entry the
// three shares for the row below, floored, the last taking what the others left, and the dot.
struct FloydSteinbergTables {
    int64_t ahead[kSums];
    uint64_t rest[kSums];  // bits 0-15: behind-below, 16-31: below, 32-47: ahead-below, 48: the dot

    FloydSteinbergTables() {
        for (int v = -kSumOffset; v < kSumOffset; ++v) {
            const int e = ErrorOf(v), e7 = (e * 7) >> 4, e3 = (e * 3) >> 4, e5 = (e * 5) >> 4, e1 = e - e7 - e3 - e5;
            ahead[v + kSumOffset] = e7;
            rest[v + kSumOffset] = uint64_t{static_cast<uint16_t>(e3)} | uint64_t{static_cast<uint16_t>(e5)} << 16 |
                                   uint64_t{static_cast<uint16_t>(e1)} << 32 | uint64_t{v < 128} << 48;
        }
    }
};

int32_t Share(uint64_t rest, int shift) { return static_cast<int16_t>(static_cast<uint16_t>(rest >> shift)); }

// The rows below keep their errors in arrays with one spare entry on each side (pixel x at
// index x + 1); the errors nearest ahead and below stay in registers.
void FloydSteinbergDots(const uint8_t* grey, int32_t width, int32_t height, const uint8_t table[256],
                        MonoBitmap& dots) {
    static const FloydSteinbergTables tables;
    const int64_t* aheadOf = tables.ahead + kSumOffset;
    const uint64_t* restOf = tables.rest + kSumOffset;
    const size_t w = static_cast<size_t>(width);
    std::vector<int32_t> a(w + 2, 0), b(w + 2, 0);
    std::vector<uint8_t> row(w + 8, 0);
    int32_t* cur = a.data();
    int32_t* next = b.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* g = grey + static_cast<size_t>(y) * w;
        uint8_t* out = row.data();
        int64_t ahead = 0;
        int32_t belowBehind = 0, below = 0;
        if (y % 2 == 0) {
            for (int32_t x = 0; x < width; ++x) {
                const ptrdiff_t base = table[g[x]] + cur[x + 1];
                const uint64_t rest = (restOf + base)[ahead];
                ahead = (aheadOf + base)[ahead];
                out[x] = static_cast<uint8_t>(rest >> 48);
                next[x] = belowBehind + Share(rest, 0);  // pixel x - 1 of the next row is complete
                belowBehind = below + Share(rest, 16);
                below = Share(rest, 32);
            }
            next[width] = belowBehind;
        } else {
            for (int32_t x = width - 1; x >= 0; --x) {
                const ptrdiff_t base = table[g[x]] + cur[x + 1];
                const uint64_t rest = (restOf + base)[ahead];
                ahead = (aheadOf + base)[ahead];
                out[x] = static_cast<uint8_t>(rest >> 48);
                next[x + 2] = belowBehind + Share(rest, 0);  // pixel x + 1
                belowBehind = below + Share(rest, 16);
                below = Share(rest, 32);
            }
            next[1] = belowBehind;
        }
        PackRow(out, width, RasterRow(dots, y), dots.stride);
        std::swap(cur, next);
    }
}

// Atkinson: an eighth of the error (rounded) to each of six neighbours.
struct AtkinsonTables {
    int64_t eighth[kSums];

    AtkinsonTables() {
        for (int v = -kSumOffset; v < kSumOffset; ++v) eighth[v + kSumOffset] = (ErrorOf(v) + 4) >> 3;
    }
};

void AtkinsonDots(const uint8_t* grey, int32_t width, int32_t height, const uint8_t table[256], MonoBitmap& dots) {
    static const AtkinsonTables tables;
    const int64_t* eighthOf = tables.eighth + kSumOffset;
    const size_t w = static_cast<size_t>(width);
    // Rows y, y + 1 and y + 2; pixel x at index x + 1, two spare entries on the right.
    std::vector<int32_t> a(w + 3, 0), b(w + 3, 0), c(w + 3, 0);
    std::vector<uint8_t> row(w + 8, 0);
    int32_t* cur = a.data();
    int32_t* next = b.data();
    int32_t* after = c.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* g = grey + static_cast<size_t>(y) * w;
        uint8_t* out = row.data();
        // The errors of the last two pixels: the one before last is added ahead of time, so
        // that the chain is the lookup alone.
        int64_t last = 0, beforeLast = 0;
        int32_t belowBehind = 0, below = 0;
        for (int32_t x = 0; x < width; ++x) {
            const ptrdiff_t base = table[g[x]] + cur[x + 1] + beforeLast;
            const int64_t q = (eighthOf + base)[last];
            out[x] = base + last < 128;
            beforeLast = last;
            last = q;
            const int32_t share = static_cast<int32_t>(q);
            next[x] += belowBehind + share;  // pixel x - 1 of the next row
            belowBehind = below + share;
            below = share;
            after[x + 1] = share;  // the first to reach that row: the recycled row's old values go
        }
        next[width] += belowBehind;
        PackRow(out, width, RasterRow(dots, y), dots.stride);
        int32_t* recycled = cur;
        cur = next;
        next = after;
        after = recycled;
    }
}

bool OptionsValid(const PictureOptions& o) {
    return o.width >= 1 && o.width <= kMaxPictureSide && o.threshold >= 0 && o.threshold <= 255 &&
           o.darkness >= kMinDarkness && o.darkness <= kMaxDarkness;
}

bool FitsLimits(int64_t width, int64_t rows, const BitmapLimits& limits) {
    const int64_t stride = MonoStride(width);
    return stride <= limits.maxStride && rows <= limits.maxRows && MonoBmpFileBytes(width, rows) <= limits.maxFileBytes;
}

void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool PictureSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

int32_t RowsForWidth(int32_t sourceWidth, int32_t sourceHeight, int32_t width) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0) return 0;
    const int64_t rows = (2 * int64_t{sourceHeight} * width + sourceWidth) / (2 * int64_t{sourceWidth});
    return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, std::numeric_limits<int32_t>::max()));
}

bool ScaleOverWhite(const uint8_t* bgra, int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                    BgraPicture& out, const CancelFlag* cancel) {
    const size_t sw = static_cast<size_t>(sourceWidth), w = static_cast<size_t>(width);
    std::vector<uint8_t> pixels(w * static_cast<size_t>(height) * 4);
    const SrgbTables& s = Srgb();
    if (width >= sourceWidth && height >= sourceHeight) {
        // Only repeating: the composited values are copied as they are.
        for (int32_t y = 0; y < height; ++y) {
            if (y % kRowsBetweenCancelChecks == 0 && Cancelled(cancel)) return false;
            const uint8_t* src = bgra + static_cast<size_t>(NearestSource(y, sourceHeight, height)) * sw * 4;
            uint8_t* dst = pixels.data() + static_cast<size_t>(y) * w * 4;
            for (int32_t x = 0; x < width; ++x, dst += 4) {
                const uint8_t* p = src + static_cast<size_t>(NearestSource(x, sourceWidth, width)) * 4;
                dst[0] = OverWhite(p[0], p[3]);
                dst[1] = OverWhite(p[1], p[3]);
                dst[2] = OverWhite(p[2], p[3]);
                dst[3] = 255;
            }
        }
    } else {
        std::unique_ptr<AreaWeights> across;
        if (width < sourceWidth) across = std::make_unique<AreaWeights>(sourceWidth, width);
        std::unique_ptr<AreaWeights> down;
        if (height < sourceHeight) down = std::make_unique<AreaWeights>(sourceHeight, height);
        std::vector<uint16_t> linear(sw * 3), scaled(w * 3);
        std::vector<uint32_t> sum(w * 3);
        int32_t scaledRow = -1;  // the source row that `scaled` holds
        auto scaleSourceRow = [&](int32_t r) {
            if (r == scaledRow) return;
            LinearRow(bgra + static_cast<size_t>(r) * sw * 4, sourceWidth, linear.data());
            ScaleRow(linear.data(), sourceWidth, width, across.get(), scaled.data());
            scaledRow = r;
        };
        int32_t rowsSinceCheck = 0;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* dst = pixels.data() + static_cast<size_t>(y) * w * 4;
            if (down) {
                std::fill(sum.begin(), sum.end(), 0u);
                const size_t at = down->offset[static_cast<size_t>(y)];
                const int32_t first = down->first[static_cast<size_t>(y)];
                for (int32_t k = 0; k < down->count[static_cast<size_t>(y)]; ++k) {
                    if (++rowsSinceCheck >= kRowsBetweenCancelChecks) {
                        rowsSinceCheck = 0;
                        if (Cancelled(cancel)) return false;
                    }
                    scaleSourceRow(first + k);
                    const uint32_t weight = down->weights[at + static_cast<size_t>(k)];
                    for (size_t i = 0; i < sum.size(); ++i) sum[i] += weight * scaled[i];
                }
                for (size_t x = 0; x < w; ++x, dst += 4) {
                    dst[0] = s.encode[Weighted(sum[3 * x])];
                    dst[1] = s.encode[Weighted(sum[3 * x + 1])];
                    dst[2] = s.encode[Weighted(sum[3 * x + 2])];
                    dst[3] = 255;
                }
            } else {
                if (++rowsSinceCheck >= kRowsBetweenCancelChecks) {
                    rowsSinceCheck = 0;
                    if (Cancelled(cancel)) return false;
                }
                scaleSourceRow(NearestSource(y, sourceHeight, height));
                for (size_t x = 0; x < w; ++x, dst += 4) {
                    dst[0] = s.encode[scaled[3 * x]];
                    dst[1] = s.encode[scaled[3 * x + 1]];
                    dst[2] = s.encode[scaled[3 * x + 2]];
                    dst[3] = 255;
                }
            }
        }
    }
    out.width = width;
    out.height = height;
    out.pixels = std::move(pixels);
    return true;
}

std::vector<uint8_t> LumaOf(const BgraPicture& picture) {
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    std::vector<uint8_t> grey(count);
    const uint8_t* p = picture.pixels.data();
    for (size_t i = 0; i < count; ++i, p += 4)
        grey[i] = static_cast<uint8_t>((722 * p[0] + 7152 * p[1] + 2126 * p[2] + 5000) / 10000);
    return grey;
}

void Dither(const uint8_t* grey, int32_t width, int32_t height, const PictureOptions& options, MonoBitmap& dots) {
    dots.stride = static_cast<int32_t>(MonoStride(width));
    dots.height = height;
    dots.raster.assign(static_cast<size_t>(dots.stride) * static_cast<size_t>(height), 0);
    if (width <= 0 || height <= 0) return;
    uint8_t table[256];
    GreyTable(options, table);
    switch (options.method) {
        case DitherMethod::kThreshold:
            ThresholdDots(grey, width, height, table, options.threshold, dots);
            break;
        case DitherMethod::kFloydSteinberg:
            FloydSteinbergDots(grey, width, height, table, dots);
            break;
        case DitherMethod::kAtkinson:
            AtkinsonDots(grey, width, height, table, dots);
            break;
        case DitherMethod::kOrdered:
            OrderedDots(grey, width, height, table, dots);
            break;
    }
}

int64_t MonoBmpFileBytes(int64_t width, int64_t rows) {
    return static_cast<int64_t>(kBmpHeaderBytes) + MonoStride(width) * rows;
}

std::vector<uint8_t> MonoBmpFile(const MonoBitmap& dots, int32_t width) {
    const size_t stride = static_cast<size_t>(dots.stride), rows = static_cast<size_t>(dots.height);
    std::vector<uint8_t> file(kBmpHeaderBytes + stride * rows, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, static_cast<uint32_t>(file.size()));
    PutU32(h + 10, kBmpHeaderBytes);
    PutU32(h + 14, 40);
    PutU32(h + 18, static_cast<uint32_t>(width));
    PutU32(h + 22, static_cast<uint32_t>(dots.height));
    PutU16(h + 26, 1);  // planes
    PutU16(h + 28, 1);  // bits per pixel
    PutU32(h + 34, static_cast<uint32_t>(stride * rows));
    PutU32(h + 38, kPixelsPerMetre);
    PutU32(h + 42, kPixelsPerMetre);
    PutU32(h + 46, 2);  // colours used
    PutU32(h + 50, 2);
    PutU32(h + 54, 0x00000000);  // index 0 black: a 0 bit prints
    PutU32(h + 58, 0x00FFFFFF);  // index 1 white
    const size_t full = static_cast<size_t>(width) / 8;
    const int tail = width % 8;
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* src = dots.raster.data() + (rows - 1 - r) * stride;
        uint8_t* dst = file.data() + kBmpHeaderBytes + r * stride;
        for (size_t i = 0; i < full; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
        if (tail) dst[full] = static_cast<uint8_t>(~src[full] & (0xFF00u >> tail));
    }
    return file;
}

int32_t FitWidth(int32_t sourceWidth, int32_t sourceHeight, int32_t width, const BitmapLimits& limits) {
    auto fits = [&](int32_t w) { return FitsLimits(w, RowsForWidth(sourceWidth, sourceHeight, w), limits); };
    if (width < 1 || sourceWidth < 1 || sourceHeight < 1 || !fits(1)) return 0;
    if (fits(width)) return width;
    // Stride, rows and file size never fall as the width grows: the largest width that fits
    // lies between one that fits and one that does not, and is found by halving.
    int32_t good = 1, bad = width;
    while (bad - good > 1) {
        const int32_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    return good;
}

int ResultSize(int32_t sourceWidth, int32_t sourceHeight, int32_t askedWidth, const BitmapLimits* fit, int32_t& width,
               int32_t& height) {
    if (askedWidth < 1 || askedWidth > kMaxPictureSide) return kPictureBadOptions;
    width = fit ? FitWidth(sourceWidth, sourceHeight, askedWidth, *fit) : askedWidth;
    if (width == 0) return kPictureCannotFit;
    height = RowsForWidth(sourceWidth, sourceHeight, width);
    return PictureSizeAllowed(width, height) ? kPictureOk : kPictureTooLarge;
}

int ConvertGrey(const uint8_t* grey, int32_t width, int32_t height, const PictureOptions& options,
                PictureResult& result) {
    if (width <= 0 || height <= 0) return kPictureEmpty;
    PictureOptions atThisWidth = options;
    atThisWidth.width = std::min(width, kMaxPictureSide);
    if (!OptionsValid(atThisWidth)) return kPictureBadOptions;
    if (!PictureSizeAllowed(width, height)) return kPictureTooLarge;
    MonoBitmap dots;
    Dither(grey, width, height, options, dots);
    std::vector<uint8_t> file = MonoBmpFile(dots, width);
    // What prints is what the bitmap conversion makes of the file: the preview shows that.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    MonoBitmap printed;
    if (ConvertBitmapFile(file.data(), file.size(), BitmapLimits{kMax, kMax, kMax}, printed) != kBitmapOk)
        return kPictureTooLarge;
    result.width = width;
    result.height = height;
    result.askedWidth = width;
    result.file = std::move(file);
    result.dots = std::move(printed);
    return kPictureOk;
}

int ConvertPicture(const uint8_t* bgra, int32_t sourceWidth, int32_t sourceHeight, const PictureOptions& options,
                   const BitmapLimits* fit, PictureResult& result, const CancelFlag* cancel) {
    if (sourceWidth <= 0 || sourceHeight <= 0) return kPictureEmpty;
    if (!OptionsValid(options)) return kPictureBadOptions;
    int32_t width = 0, height = 0;
    if (const int sized = ResultSize(sourceWidth, sourceHeight, options.width, fit, width, height); sized != kPictureOk)
        return sized;
    BgraPicture scaled;
    if (!ScaleOverWhite(bgra, sourceWidth, sourceHeight, width, height, scaled, cancel)) return kPictureCancelled;
    const std::vector<uint8_t> grey = LumaOf(scaled);
    PictureResult converted;
    const int code = ConvertGrey(grey.data(), width, height, options, converted);
    if (code != kPictureOk) return code;
    converted.askedWidth = options.width;
    result = std::move(converted);
    return kPictureOk;
}

void ApplyOrientation(BgraPicture& picture, int orientation) {
    if (orientation < 2 || orientation > 8) return;
    const int32_t w = picture.width, h = picture.height;
    const bool swaps = orientation >= 5;
    const int32_t ow = swaps ? h : w, oh = swaps ? w : h;
    std::vector<uint8_t> out(picture.pixels.size());
    const uint32_t* src = reinterpret_cast<const uint32_t*>(picture.pixels.data());
    for (int32_t dy = 0; dy < oh; ++dy) {
        for (int32_t dx = 0; dx < ow; ++dx) {
            int32_t sx = dx, sy = dy;
            switch (orientation) {
                case 2:
                    sx = w - 1 - dx;
                    break;
                case 3:
                    sx = w - 1 - dx;
                    sy = h - 1 - dy;
                    break;
                case 4:
                    sy = h - 1 - dy;
                    break;
                case 5:
                    sx = dy;
                    sy = dx;
                    break;
                case 6:
                    sx = dy;
                    sy = h - 1 - dx;
                    break;
                case 7:
                    sx = w - 1 - dy;
                    sy = h - 1 - dx;
                    break;
                case 8:
                    sx = w - 1 - dy;
                    sy = dx;
                    break;
            }
            std::memcpy(out.data() + (static_cast<size_t>(dy) * static_cast<size_t>(ow) + static_cast<size_t>(dx)) * 4,
                        src + static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx), 4);
        }
    }
    picture.width = ow;
    picture.height = oh;
    picture.pixels = std::move(out);
}

std::u16string PictureResultText(int code) {
    switch (code) {
        case kPictureEmpty:
            return Tr(CodeText::kPictureNoPixels);
        case kPictureBadOptions:
            return Format(CodeText::kPictureBadOptions, {Decimal(kMaxPictureSide)});
        case kPictureCannotFit:
            return Tr(CodeText::kPictureTooNarrowTall);
        case kPictureTooLarge:
            return Format(CodeText::kPictureResultTooLarge,
                          {Decimal(kMaxPictureSide), Decimal(kMaxPicturePixels / 10000), Decimal(kMaxPicturePixels)});
        case kPictureCancelled:
            return Tr(CodeText::kPictureCancelled);
        default:
            return u"";
    }
}

std::u16string PictureSizeText(const PictureResult& result) {
    return Format(CodeText::kPictureResultSize,
                  {Decimal(result.width), Decimal(result.height), Decimal(static_cast<int64_t>(result.file.size()))});
}

}  // namespace qdr
