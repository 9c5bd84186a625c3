#include "core/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "picture_fixture.h"

namespace qdr {
namespace {

using test::Grey;
using test::Pixels;

// The grey levels of a picture scaled to `width`.
std::vector<int> ScaledGreys(const BgraPicture& picture, int32_t width) {
    BgraPicture scaled;
    EXPECT_TRUE(ScaleOverWhite(picture.pixels.data(), picture.width, picture.height, width,
                               RowsForWidth(picture.width, picture.height, width), scaled));
    std::vector<int> greys;
    for (uint8_t g : LumaOf(scaled)) greys.push_back(g);
    return greys;
}

// Scaling means: the expected values are the sRGB encodings of the linear means (0.5 is 188,
// 2/3 is 213, 3/4 is 225, 1/3 is 156); growing repeats pixels.
TEST(PictureScaling, ExactMeansOnSimplePatterns) {
    const struct {
        const char* name;
        BgraPicture picture;
        int32_t width;
        std::vector<int> greys;
    } cases[] = {
        {"black and white pair", Grey(2, 1, {0, 255}), 1, {188}},
        {"checkerboard 4x4 to 2x2",
         Grey(4, 4, {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255, 255, 0, 255, 0}),
         2,
         {188, 188, 188, 188}},
        {"a thin black line keeps its share",
         Grey(4, 4, {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255}),
         1,
         {225}},
        {"two whites and a black", Grey(3, 1, {255, 255, 0}), 1, {213}},
        {"three to two: area weights", Grey(3, 1, {0, 255, 0}), 2, {156, 156}},
        {"flat grey stays", Grey(5, 5, std::vector<uint8_t>(25, 77)), 2, {77, 77, 77, 77}},
        {"one to one", Grey(3, 1, {0, 100, 255}), 3, {0, 100, 255}},
        {"doubling repeats", Grey(2, 1, {0, 255}), 4, {0, 0, 255, 255, 0, 0, 255, 255}},
        {"one and a half: nearest", Grey(2, 2, {10, 20, 30, 40}), 3, {10, 20, 20, 30, 40, 40, 30, 40, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScaledGreys(c.picture, c.width), c.greys);
    }
}

TEST(PictureScaling, RowsFollowTheAspect) {
    EXPECT_EQ(RowsForWidth(4000, 3000, 576), 432);
    EXPECT_EQ(RowsForWidth(4000, 3000, 384), 288);
    EXPECT_EQ(RowsForWidth(3, 2, 1), 1);     // 0.67 rounds to 1
    EXPECT_EQ(RowsForWidth(100, 1, 10), 1);  // never 0
    EXPECT_EQ(RowsForWidth(2, 3, 1), 2);     // 1.5 rounds up
    EXPECT_EQ(RowsForWidth(1, 16384, 16384), 268435456);
}

// Grey is the Rec. 709 luma of the sRGB values; alpha is composited onto white first.
TEST(PictureGrey, LumaAndAlphaOverWhite) {
    const struct {
        const char* name;
        uint8_t b, g, r, a;
        int grey;
    } cases[] = {
        {"red", 0, 0, 255, 255, 54},
        {"green", 0, 255, 0, 255, 182},
        {"blue", 255, 0, 0, 255, 18},
        {"white", 255, 255, 255, 255, 255},
        {"transparent black is paper", 0, 0, 0, 0, 255},
        {"half transparent black", 0, 0, 0, 128, 127},
        {"half transparent blue", 255, 0, 0, 128, 136},
        {"opaque mid grey", 128, 128, 128, 255, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScaledGreys(Pixels(1, 1, {c.b, c.g, c.r, c.a}), 1), std::vector<int>{c.grey});
        // Also when the pixel is one of four that are averaged (all the same).
        EXPECT_EQ(ScaledGreys(Pixels(2, 2,
                                     std::vector<uint8_t>{c.b, c.g, c.r, c.a, c.b, c.g, c.r, c.a, c.b, c.g, c.r, c.a,
                                                          c.b, c.g, c.r, c.a}),
                              1),
                  std::vector<int>{c.grey});
    }
}

// Every 8-bit value survives the trip into linear light and back.
TEST(PictureGrey, LinearLightRoundTripIsExact) {
    std::vector<uint8_t> values(256);
    for (int i = 0; i < 256; ++i) values[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Two equal rows into one: through the averaging path.
    BgraPicture twoRows = Grey(256, 2, [&] {
        std::vector<uint8_t> v(values);
        v.insert(v.end(), values.begin(), values.end());
        return v;
    }());
    BgraPicture scaled;
    ASSERT_TRUE(ScaleOverWhite(twoRows.pixels.data(), 256, 2, 256, 1, scaled));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(scaled.pixels[static_cast<size_t>(i) * 4], i);
}

int Dots(const MonoBitmap& dots, int32_t width) {
    int count = 0;
    for (int32_t y = 0; y < dots.height; ++y)
        for (int32_t x = 0; x < width; ++x)
            count += dots.raster[static_cast<size_t>(y * dots.stride + x / 8)] >> (7 - x % 8) & 1;
    return count;
}

MonoBitmap DitherFlat(uint8_t grey, int32_t width, int32_t height, const PictureOptions& options) {
    const std::vector<uint8_t> flat(static_cast<size_t>(width) * static_cast<size_t>(height), grey);
    MonoBitmap dots;
    Dither(flat.data(), width, height, options, dots);
    return dots;
}

// A dot where the grey after invert and darkness is below the threshold.
TEST(PictureDither, ThresholdIsExact) {
    const struct {
        uint8_t grey;
        int32_t threshold, darkness;
        bool invert, dot;
    } cases[] = {
        {127, 128, 0, false, true},   {128, 128, 0, false, false},   {0, 0, 0, false, false},
        {0, 1, 0, false, true},       {254, 255, 0, false, true},    {255, 255, 0, false, false},
        {100, 128, 0, true, false},   {200, 128, 0, true, true},      // inverted: 155 and 55
        {128, 65, 50, false, true},   {128, 64, 50, false, false},    // darker: 128 becomes 64
        {128, 182, -50, false, true}, {128, 181, -50, false, false},  // lighter: 181
        {0, 1, 50, false, true},      {255, 255, -50, false, false},  // black and white stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grey " << int{c.grey} << " threshold " << c.threshold << " darkness "
                                        << c.darkness << " invert " << c.invert);
        PictureOptions o;
        o.method = DitherMethod::kThreshold;
        o.threshold = c.threshold;
        o.darkness = c.darkness;
        o.invert = c.invert;
        const MonoBitmap dots = DitherFlat(c.grey, 13, 3, o);
        EXPECT_EQ(Dots(dots, 13), c.dot ? 13 * 3 : 0);
    }
}

// Floyd-Steinberg keeps all of every error: on flat greys the share of dots is the share of
// ink, (255 - grey) / 255, within 1%.
TEST(PictureDither, FloydSteinbergKeepsTheDensity) {
    for (int grey : {1, 8, 32, 64, 96, 128, 160, 192, 224, 247, 254}) {
        PictureOptions o;
        o.method = DitherMethod::kFloydSteinberg;
        const MonoBitmap dots = DitherFlat(static_cast<uint8_t>(grey), 256, 256, o);
        EXPECT_NEAR(Dots(dots, 256) / (256.0 * 256.0), (255 - grey) / 255.0, 0.01) << grey;
    }
}

// Atkinson drops a quarter of every error, which is what it is chosen for: mid grey stays half
// dots, darker greys get darker and lighter ones lighter, and greys with less than an eighth
// of ink (or of paper) print blank (or solid). The share of dots never rises as the grey does.
TEST(PictureDither, AtkinsonSteepensTheGreys) {
    PictureOptions o;
    o.method = DitherMethod::kAtkinson;
    auto density = [&](int grey) {
        return Dots(DitherFlat(static_cast<uint8_t>(grey), 256, 256, o), 256) / (256.0 * 256.0);
    };
    EXPECT_NEAR(density(128), 127 / 255.0, 0.01);
    EXPECT_GT(density(64), (255 - 64) / 255.0 + 0.02);
    EXPECT_LT(density(192), (255 - 192) / 255.0 - 0.02);
    for (int grey : {0, 8, 24}) EXPECT_EQ(density(grey), 1.0) << grey;
    for (int grey : {232, 248, 255}) EXPECT_EQ(density(grey), 0.0) << grey;
    double previous = 1.0;
    for (int grey = 0; grey < 256; grey += 16) {
        const double d = density(grey);
        EXPECT_LE(d, previous) << grey;
        previous = d;
    }
}

// The ends: paper stays blank and black stays black, whatever the method.
TEST(PictureDither, PaperAndBlackStay) {
    for (DitherMethod method :
         {DitherMethod::kThreshold, DitherMethod::kFloydSteinberg, DitherMethod::kAtkinson, DitherMethod::kOrdered}) {
        PictureOptions o;
        o.method = method;
        EXPECT_EQ(Dots(DitherFlat(255, 40, 40, o), 40), 0);
        EXPECT_EQ(Dots(DitherFlat(0, 40, 40, o), 40), 1600);
    }
}

TEST(PictureDither, OrderedMatchesTheBayerMatrix) {
    // Grey g gets a dot where 4 * M + 2 > g: exactly (64 - ceil((g - 1) / 4)) of every 64 cells.
    for (int grey : {0, 1, 2, 3, 64, 127, 128, 129, 200, 253, 254, 255}) {
        PictureOptions o;
        o.method = DitherMethod::kOrdered;
        int expected = 0;
        for (int m = 0; m < 64; ++m) expected += grey < 4 * m + 2;
        EXPECT_EQ(Dots(DitherFlat(static_cast<uint8_t>(grey), 16, 16, o), 16), expected * 4) << grey;
    }
    // The matrix's first row: a grey of 20 dots the cells whose value is above 4.5.
    PictureOptions o;
    o.method = DitherMethod::kOrdered;
    EXPECT_EQ(DitherFlat(20, 8, 1, o).raster[0], 0x77);  // M row 0: 0 32 8 40 2 34 10 42
}

// The top row of the picture is the printer's first row, in the raster and through the file.
TEST(PictureFile, TopRowFirst) {
    std::vector<uint8_t> greys(8 * 3, 255);
    for (int x = 0; x < 8; ++x) greys[static_cast<size_t>(x)] = 0;  // the top row black
    const BgraPicture picture = Grey(8, 3, greys);
    PictureOptions o;
    o.width = 8;
    o.method = DitherMethod::kThreshold;
    PictureResult r;
    ASSERT_EQ(ConvertPicture(picture.pixels.data(), 8, 3, o, nullptr, r), kPictureOk);
    EXPECT_EQ(r.dots.raster[0], 0xFF);
    EXPECT_EQ(r.dots.raster[4], 0x00);
    EXPECT_EQ(r.dots.raster[8], 0x00);
    // The file stores the bottom row first: its last row holds the black one (0 bits).
    EXPECT_EQ(r.file[62 + 2 * 4], 0x00);
    EXPECT_EQ(r.file[62], 0xFF);
}

TEST(PictureFile, PaletteSizeFieldAndRoundTrip) {
    for (int32_t width : {1, 7, 8, 9, 31, 32, 33, 100, 384, 1024}) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> greys(static_cast<size_t>(width) * 5);
        for (size_t i = 0; i < greys.size(); ++i) greys[i] = static_cast<uint8_t>(i * 37 % 256);
        MonoBitmap dots;
        PictureOptions o;
        Dither(greys.data(), width, 5, o, dots);
        const std::vector<uint8_t> file = MonoBmpFile(dots, width);
        const uint32_t stride = ((static_cast<uint32_t>(width) + 31) / 32) * 4;
        ASSERT_EQ(file.size(), 62 + stride * 5);
        EXPECT_EQ(static_cast<int64_t>(file.size()), MonoBmpFileBytes(width, 5));
        auto u32 = [&](size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24; };
        EXPECT_EQ(u32(2), file.size());  // an honest size field
        EXPECT_EQ(u32(10), 62u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(18), static_cast<uint32_t>(width));
        EXPECT_EQ(u32(22), 5u);  // positive: bottom-up
        EXPECT_EQ(file[28], 1);
        EXPECT_EQ(u32(30), 0u);           // not compressed
        EXPECT_EQ(u32(54), 0x00000000u);  // palette 0 black
        EXPECT_EQ(u32(58), 0x00FFFFFFu);  // palette 1 white
        EXPECT_FALSE(PaletteLightFirst(file.data(), file.size()));
        // Bits beyond the width are 0 in the file, so they print nothing.
        for (size_t row = 0; row < 5; ++row)
            for (uint32_t bit = static_cast<uint32_t>(width); bit < stride * 8; ++bit)
                EXPECT_EQ(file[62 + row * stride + bit / 8] >> (7 - bit % 8) & 1, 0) << row << " " << bit;
        // The bitmap conversion takes it and gets the dots back.
        MonoBitmap back;
        ASSERT_EQ(ConvertBitmapFile(file.data(), file.size(), kDownloadBitmapLimits, back), kBitmapOk);
        EXPECT_EQ(back.stride, dots.stride);
        EXPECT_EQ(back.height, dots.height);
        EXPECT_EQ(back.raster, dots.raster);
    }
}

// Fitting: the largest width whose file the bitmap conversion takes with the item's limits.
TEST(PictureFit, AsTheBitmapConversionChecks) {
    const struct {
        const char* name;
        int32_t sourceWidth, sourceHeight, width;
        const BitmapLimits& limits;
        int32_t fitted;
    } cases[] = {
        {"a photo as a logo: 48 rows", 4000, 3000, 384, kLogoLimits, 64},
        {"a wide banner as a logo: 1024 dots", 2048, 64, 2048, kLogoLimits, 1024},
        {"a banner that fits", 800, 40, 576, kLogoLimits, 576},
        {"a flat logo: 1025 dots is too wide", 1025, 10, 1025, kLogoLimits, 1024},
        {"a photo as a download: fits", 4000, 3000, 576, kDownloadBitmapLimits, 576},
        {"a tall picture: 49152 bytes", 1000, 2000, 576, kDownloadBitmapLimits, 438},
        {"the largest 384 dots download", 384, 1022, 384, kDownloadBitmapLimits, 384},
        {"one row too many", 384, 1023, 384, kDownloadBitmapLimits, 383},
        {"too tall for a logo even at one dot", 1, 100, 384, kLogoLimits, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t fitted = FitWidth(c.sourceWidth, c.sourceHeight, c.width, c.limits);
        EXPECT_EQ(fitted, c.fitted);
        if (fitted == 0) continue;
        // The fitted size passes the conversion's checks; one dot more does not.
        auto accepted = [&](int32_t w) {
            MonoBitmap dots;
            dots.stride = static_cast<int32_t>(((w + 31) >> 3) & ~3);
            dots.height = RowsForWidth(c.sourceWidth, c.sourceHeight, w);
            dots.raster.assign(static_cast<size_t>(dots.stride) * static_cast<size_t>(dots.height), 0);
            const std::vector<uint8_t> file = MonoBmpFile(dots, w);
            MonoBitmap out;
            return ConvertBitmapFile(file.data(), file.size(), c.limits, out) == kBitmapOk;
        };
        EXPECT_TRUE(accepted(fitted));
        if (fitted < c.width) {
            EXPECT_FALSE(accepted(fitted + 1));
        }
    }
}

TEST(PictureConvert, FitsTheItemAndKeepsTheAskedWidth) {
    const BgraPicture photo = Grey(400, 300, std::vector<uint8_t>(400 * 300, 90));
    PictureOptions o;
    o.width = 384;
    PictureResult r;
    ASSERT_EQ(ConvertPicture(photo.pixels.data(), 400, 300, o, &kLogoLimits, r), kPictureOk);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 48);
    EXPECT_EQ(r.askedWidth, 384);
    EXPECT_EQ(PictureSizeText(r), u"64 × 48 点，446 字节");
    MonoBitmap printed;
    EXPECT_EQ(ConvertBitmapFile(r.file.data(), r.file.size(), kLogoLimits, printed), kBitmapOk);
    EXPECT_EQ(printed.raster, r.dots.raster);

    ASSERT_EQ(ConvertPicture(photo.pixels.data(), 400, 300, o, nullptr, r), kPictureOk);
    EXPECT_EQ(r.width, 384);
    EXPECT_EQ(r.height, 288);
}

TEST(PictureConvert, Refusals) {
    const BgraPicture one = Grey(1, 1, {0});
    const BgraPicture tall = Grey(1, 100, std::vector<uint8_t>(100, 0));
    auto convert = [](const BgraPicture& p, PictureOptions o, const BitmapLimits* fit = nullptr) {
        PictureResult r;
        r.width = -7;
        const int code = ConvertPicture(p.pixels.data(), p.width, p.height, o, fit, r);
        if (code != kPictureOk) {
            EXPECT_EQ(r.width, -7);  // left as it was
            EXPECT_FALSE(PictureResultText(code).empty());
        }
        return code;
    };
    PictureOptions o;
    EXPECT_EQ(convert(one, o), kPictureOk);
    EXPECT_EQ(convert(BgraPicture{}, o), kPictureEmpty);
    for (auto bad :
         {PictureOptions{0}, PictureOptions{16385}, PictureOptions{384, DitherMethod::kThreshold, -1},
          PictureOptions{384, DitherMethod::kThreshold, 256}, PictureOptions{384, DitherMethod::kThreshold, 128, -51},
          PictureOptions{384, DitherMethod::kThreshold, 128, 51}})
        EXPECT_EQ(convert(one, bad), kPictureBadOptions);
    EXPECT_EQ(convert(tall, o, &kLogoLimits), kPictureCannotFit);
    // 16384 dots wide from a tall picture: far more than 64 million dots.
    EXPECT_EQ(convert(tall, PictureOptions{16384}), kPictureTooLarge);
}

// EXIF orientations turn the stored picture so that its top row comes first.
TEST(PictureOrientation, EachOrientation) {
    // Stored 3 x 2:  a b c / d e f
    const std::vector<uint8_t> stored = {1, 2, 3, 4, 5, 6};
    const struct {
        int orientation;
        int32_t width, height;
        std::vector<uint8_t> shown;
    } cases[] = {
        {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
        {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
        {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}}, {0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {9, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        BgraPicture p = Grey(3, 2, stored);
        ApplyOrientation(p, c.orientation);
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        std::vector<uint8_t> shown;
        for (size_t i = 0; i < p.pixels.size(); i += 4) shown.push_back(p.pixels[i]);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(PictureBitmapFiles, MonochromeAndInvertedPalettes) {
    std::vector<uint8_t> file = test::MonoBmp(8, 1);  // palette black, white
    EXPECT_TRUE(IsMonochromeBitmapFile(file.data(), file.size()));
    EXPECT_FALSE(PaletteLightFirst(file.data(), file.size()));
    std::vector<uint8_t> swapped = file;
    std::swap_ranges(swapped.begin() + 54, swapped.begin() + 58, swapped.begin() + 58);
    EXPECT_TRUE(PaletteLightFirst(swapped.data(), swapped.size()));
    // Dark blue before dark red is not lighter: luma decides, not the bytes.
    std::vector<uint8_t> colours = file;
    const uint8_t blueThenRed[8] = {0x80, 0, 0, 0, 0, 0, 0x40, 0};
    std::memcpy(colours.data() + 54, blueThenRed, 8);
    EXPECT_FALSE(PaletteLightFirst(colours.data(), colours.size()));
    // A palette of one colour, a header that runs past the file, a 24-bit file: no warning.
    std::vector<uint8_t> oneColour = swapped;
    oneColour[46] = 1;
    EXPECT_FALSE(PaletteLightFirst(oneColour.data(), oneColour.size()));
    std::vector<uint8_t> longHeader = swapped;
    longHeader[14] = 200;
    EXPECT_FALSE(PaletteLightFirst(longHeader.data(), longHeader.size()));
    std::vector<uint8_t> deep = swapped;
    deep[28] = 24;
    EXPECT_FALSE(IsMonochromeBitmapFile(deep.data(), deep.size()));
    EXPECT_FALSE(PaletteLightFirst(deep.data(), deep.size()));
    EXPECT_FALSE(IsMonochromeBitmapFile(file.data(), 29));
}

}  // namespace
}  // namespace qdr
