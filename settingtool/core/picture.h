// Turning any picture into the printer's 1-bit bitmap: scaling to a width in dots, grey,
// dithering, fitting a picture item's limits, and the 1-bit .BMP file that the bitmap
// conversion (bitmap.h) takes.
//
// The steps, in this order:
//  1. Alpha is composited onto white, on the sRGB values (as a browser shows the picture):
//     c' = round((c * a + 255 * (255 - a)) / 255).
//  2. Scaling to `width` dots; the rows follow the aspect ratio: round(height * width / source
//     width), at least 1. Along an axis that shrinks, each dot is the area-weighted mean of the
//     source pixels it covers, taken in linear light (sRGB decoded, averaged, encoded again), so
//     thin lines neither vanish nor darken. Along an axis that grows, pixels are repeated
//     (nearest neighbour), so small logos stay sharp.
//  3. Grey: the Rec. 709 luma of the sRGB values, Y' = 0.2126 R' + 0.7152 G' + 0.0722 B',
//     rounded to 0..255.
//  4. Invert (an option): Y' becomes 255 - Y'.
//  5. Darkness d (-50..+50): Y' becomes round(255 * (Y' / 255) ^ (2 ^ (d / 50))). Positive
//     values darken the mid-tones (at +50 a mid grey of 128 becomes 64), negative values
//     lighten them (at -50, 128 becomes 181); black and white stay as they are, so paper stays
//     blank. Thermal dots spread on paper, so pictures usually print darker than they look.
//  6. One of four methods makes the dots (a dot is black):
//     - threshold: a dot where Y' < threshold (0..255, default 128);
//     - Floyd-Steinberg error diffusion, serpentine (rows alternate direction), weights
//       7/16, 3/16, 5/16, 1/16; a dot where the grey plus the error carried to it is below 128;
//     - Atkinson error diffusion, left to right: 1/8 of the error to each of six neighbours
//       (two right, three below, one two rows below); the remaining 2/8 are dropped, which
//       keeps highlights and shadows clean;
//     - ordered dithering with the 8x8 Bayer matrix M: a dot where Y' < 4 * M[y % 8][x % 8] + 2.
//  7. The file: a 1-bit .BMP, palette index 0 black and 1 white, rows bottom-up, each row padded
//     to 4 bytes with zero bits, 62 bytes of headers and palette, its size field the file's
//     length. Pixels beyond the width are 0 in the file, so the printer leaves them blank.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace qdr {

enum class DitherMethod { kThreshold, kFloydSteinberg, kAtkinson, kOrdered };

struct PictureOptions {
    int32_t width = 384;  // dots
    DitherMethod method = DitherMethod::kFloydSteinberg;
    int32_t threshold = 128;  // 0..255, for kThreshold
    int32_t darkness = 0;     // -50..+50
    bool invert = false;
};

inline constexpr int32_t kMinDarkness = -50;
inline constexpr int32_t kMaxDarkness = 50;
// The two widths of the printers' paper: 58 mm (384 dots) and 80 mm (576 dots).
inline constexpr int32_t kNarrowPaperDots = 384;
inline constexpr int32_t kWidePaperDots = 576;

// Pictures are refused above these sizes, read from the file before any pixel is decoded: at
// 4 bytes a pixel the largest one takes 256 MB, which a 32-bit program can still hold.
inline constexpr int32_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = 64000000;
// The largest file any picture item takes: a picture of kMaxPicturePixels kept uncompressed at
// 8 bytes a pixel (16-bit RGBA, the widest the decoders read), with 1 MB of headers and
// metadata. A larger file is refused before it is read.
inline constexpr int64_t kMaxPictureFileBytes = kMaxPicturePixels * 8 + (int64_t{1} << 20);
// Whether a width by height picture (or result) is within those sizes.
bool PictureSizeAllowed(int64_t width, int64_t height);

// 32-bit BGRA pixels, rows top first, 4 * width bytes each, no padding.
struct BgraPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Asked between pieces of long work; true stops it (the work then returns false).
using CancelFlag = std::atomic<bool>;

// Rows of the result for a width: round(height * width / source width), at least 1.
int32_t RowsForWidth(int32_t sourceWidth, int32_t sourceHeight, int32_t width);

// Steps 1 and 2: the picture composited onto white and scaled to width x height (opaque BGRA).
// False when `cancel` was raised on the way.
bool ScaleOverWhite(const uint8_t* bgra, int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                    BgraPicture& out, const CancelFlag* cancel = nullptr);

// Step 3: one grey byte per pixel of an opaque BGRA picture.
std::vector<uint8_t> LumaOf(const BgraPicture& picture);

// Steps 4 to 6: the dots of a grey picture, in the printer's layout (MonoBitmap: rows top
// first, leftmost dot in bit 7, a set bit prints, each row `stride` bytes with zero padding).
void Dither(const uint8_t* grey, int32_t width, int32_t height, const PictureOptions& options, MonoBitmap& dots);

// Step 7: the .BMP file of the dots, `width` dots wide.
std::vector<uint8_t> MonoBmpFile(const MonoBitmap& dots, int32_t width);

// File bytes of a `width` x `rows` 1-bit .BMP as written here.
int64_t MonoBmpFileBytes(int64_t width, int64_t rows);

// The largest width, at most `width`, whose result (rows by the aspect ratio) passes the
// conversion's checks for `limits`: row stride, rows and file size. 0 when not even one dot
// fits (a picture too tall for a logo's 48 rows at one dot wide).
int32_t FitWidth(int32_t sourceWidth, int32_t sourceHeight, int32_t width, const BitmapLimits& limits);

// The result's size for the asked width: fitted to `fit` when given, rows by the aspect ratio.
// kPictureBadOptions for a width out of range, kPictureCannotFit, kPictureTooLarge, else kPictureOk.
int ResultSize(int32_t sourceWidth, int32_t sourceHeight, int32_t askedWidth, const BitmapLimits* fit, int32_t& width,
               int32_t& height);

enum PictureResultCode : int {
    kPictureOk = 0,
    kPictureEmpty = -1,       // no pixels
    kPictureBadOptions = -2,  // width, threshold or darkness out of range
    kPictureCannotFit = -3,   // not even one dot wide fits the item
    kPictureTooLarge = -4,    // the result would exceed the picture size limits
    kPictureNoMemory = -6,    // the conversion's buffers could not be had
};

struct PictureResult {
    int32_t width = 0;  // dots
    int32_t height = 0;
    int32_t askedWidth = 0;  // before fitting: a larger value means the picture was shrunk
    std::vector<uint8_t> file;
    // What prints: the raster the bitmap conversion makes of `file`.
    MonoBitmap dots;
};

// The whole conversion. With `fit`, the width is reduced as FitWidth says. On success the
// result holds the file and its raster; on failure it is left as it was. A failed allocation
// is thrown (std::bad_alloc), as by the other steps.
int ConvertPicture(const uint8_t* bgra, int32_t sourceWidth, int32_t sourceHeight, const PictureOptions& options,
                   const BitmapLimits* fit, PictureResult& result);

// The same from a grey picture already scaled to the result's size (the dialog keeps it while
// only the method, threshold, darkness or invert change).
int ConvertGrey(const uint8_t* grey, int32_t width, int32_t height, const PictureOptions& options,
                PictureResult& result);

// Turns the picture as an EXIF orientation (1..8) asks, so that its top row comes first; other
// values leave it as it is.
void ApplyOrientation(BgraPicture& picture, int orientation);

// Messages: the options' refusal, and for people what a result is and whether it fits.
std::u16string PictureResultText(int code);
// "384 × 288 点，13886 字节"
std::u16string PictureSizeText(const PictureResult& result);

}  // namespace qdr
