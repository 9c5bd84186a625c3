#include <gtest/gtest.h>

#include <limits>

#include "bmp_fixture.h"
#include "core/bitmap.h"

namespace qdr {
namespace {

using test::BmpShape;
using test::MakeBmp;
using test::PutU32;

int Convert(const std::vector<uint8_t>& file, const BitmapLimits& limits, MonoBitmap& out) {
    return ConvertBitmapFile(file.data(), file.size(), limits, out);
}

TEST(Bitmap, InvertTopBits) {
    EXPECT_EQ(InvertTopBits(0xC0, 2), 0x00);
    EXPECT_EQ(InvertTopBits(0x00, 2), 0xC0);
    EXPECT_EQ(InvertTopBits(0x0F, 8), 0xF0);
    EXPECT_EQ(InvertTopBits(0x0F, 9), 0xF0);
    EXPECT_EQ(InvertTopBits(0x5A, 0), 0x5A);
    EXPECT_EQ(InvertTopBits(0x5A, -3), 0x5A);
    EXPECT_EQ(InvertTopBits(0x00, 1), 0x80);
}

TEST(Bitmap, RowsAreFlippedAndOnlyPixelsInverted) {
    // 10 pixels wide, 2 rows: stride 4. File rows are bottom first.
    auto file = MakeBmp({10, 2});
    const uint8_t bottom[4] = {0xFF, 0xC0, 0x00, 0x00};
    const uint8_t top[4] = {0x00, 0x00, 0x00, 0x00};
    std::copy(bottom, bottom + 4, file.begin() + 62);
    std::copy(top, top + 4, file.begin() + 66);
    MonoBitmap b;
    ASSERT_EQ(Convert(file, kDownloadBitmapLimits, b), kBitmapOk);
    EXPECT_EQ(b.stride, 4);
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(b.raster, (std::vector<uint8_t>{0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(Bitmap, WidthEightKeepsPadding) {
    auto file = MakeBmp({8, 1, 1, 0x0F});
    MonoBitmap b;
    ASSERT_EQ(Convert(file, kDownloadBitmapLimits, b), kBitmapOk);
    EXPECT_EQ(b.raster, (std::vector<uint8_t>{0xF0, 0x0F, 0x0F, 0x0F}));
    EXPECT_EQ(b.xL(), 4);
    EXPECT_EQ(b.xH(), 0);
    EXPECT_EQ(b.yL(), 1);
}

TEST(Bitmap, EmptyPicturesSucceed) {
    MonoBitmap b;
    EXPECT_EQ(Convert(MakeBmp({8, 0}), kDownloadBitmapLimits, b), kBitmapOk);
    EXPECT_TRUE(b.raster.empty());
    EXPECT_EQ(Convert(MakeBmp({0, 5}), kDownloadBitmapLimits, b), kBitmapOk);
    EXPECT_EQ(b.stride, 0);
    EXPECT_EQ(b.height, 5);
    EXPECT_TRUE(b.raster.empty());
}

TEST(Bitmap, Limits) {
    const struct {
        BmpShape shape;
        const BitmapLimits* limits;
        int result;
    } cases[] = {
        {{1024, 48}, &kLogoLimits, kBitmapOk},
        {{1025, 48}, &kLogoLimits, kBitmapTooWide},
        {{1024, 49}, &kLogoLimits, kBitmapTooHigh},
        {{384, 1000}, &kDownloadBitmapLimits, kBitmapOk},        // 48062 bytes
        {{384, 1024}, &kDownloadBitmapLimits, kBitmapTooLarge},  // 49214 bytes
        {{8, -1}, &kDownloadBitmapLimits, kBitmapTooHigh},       // top-down
        {{8, 1, 8}, &kDownloadBitmapLimits, kBitmapNotMonochrome},
        {{8, 1, 24}, &kDownloadBitmapLimits, kBitmapNotMonochrome},
        {{-100, 1}, &kDownloadBitmapLimits, kBitmapTooWide},
    };
    for (const auto& c : cases) {
        MonoBitmap b;
        EXPECT_EQ(Convert(MakeBmp(c.shape), *c.limits, b), c.result) << c.shape.width << "x" << c.shape.height;
    }
}

TEST(Bitmap, RefusalsAndTheirTexts) {
    MonoBitmap b;
    auto file = MakeBmp({8, 1});
    file[1] = 'X';
    EXPECT_EQ(Convert(file, kDownloadBitmapLimits, b), kBitmapWrongSignature);

    file = MakeBmp({8, 1});
    PutU32(file, 2, static_cast<uint32_t>(file.size() - 1));  // size field one byte short
    EXPECT_EQ(Convert(file, kDownloadBitmapLimits, b), kBitmapDamaged);

    EXPECT_EQ(BitmapResultText(kBitmapWrongSignature), u"不支持该位图类型！");
    EXPECT_EQ(BitmapResultText(kBitmapTooLarge), u"位图大小超过限制！");
    EXPECT_EQ(BitmapResultText(kBitmapDamaged), u"位图受损！");
    EXPECT_EQ(BitmapResultText(kBitmapNotMonochrome), u"该功能仅支持单色位图！");
    EXPECT_EQ(BitmapResultText(kBitmapTooWide), u"位图宽度超过限制！");
    EXPECT_EQ(BitmapResultText(kBitmapTooHigh), u"位图高度超过限制！");
    EXPECT_EQ(BitmapResultText(kBitmapOk), u"");
}

TEST(Bitmap, NeverReadsBeyondTheFile) {
    MonoBitmap b;
    b.stride = 7;
    // Shorter than the headers, with an honest size field.
    for (size_t len : {0u, 1u, 2u, 5u, 6u, 29u}) {
        std::vector<uint8_t> file(len, 0);
        if (len > 0) file[0] = 'B';
        if (len > 1) file[1] = 'M';
        if (len >= 6) PutU32(file, 2, static_cast<uint32_t>(len));
        const int r = Convert(file, kDownloadBitmapLimits, b);
        EXPECT_EQ(r, len < 2 ? kBitmapWrongSignature : kBitmapDamaged) << len;
    }
    // Pixel data that would run past the end: offset, stride and height pushed far out.
    const struct {
        uint32_t offset;
        int32_t width, height;
    } cases[] = {
        {62, 8, 2},
        {0xFFFFFFF0u, 8, 1},
        {62, 65535 * 8, 65535},
        {62, std::numeric_limits<int32_t>::max(), 1},
        {62, std::numeric_limits<int32_t>::min(), 1},
        {62, 8, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) {
        auto file = MakeBmp({8, 1});
        PutU32(file, 10, c.offset);
        PutU32(file, 18, static_cast<uint32_t>(c.width));
        PutU32(file, 22, static_cast<uint32_t>(c.height));
        EXPECT_NE(Convert(file,
                          BitmapLimits{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                       std::numeric_limits<int32_t>::max()},
                          b),
                  kBitmapOk)
            << c.offset << " " << c.width << " " << c.height;
    }
    EXPECT_EQ(b.stride, 7);  // a refusal leaves the earlier result
}

TEST(Bitmap, PaletteIsIgnored) {
    auto file = MakeBmp({8, 1, 1, 0x00});
    PutU32(file, 54, 0x00FFFFFF);  // white at index 0
    PutU32(file, 58, 0);
    MonoBitmap b;
    ASSERT_EQ(Convert(file, kDownloadBitmapLimits, b), kBitmapOk);
    EXPECT_EQ(b.raster[0], 0xFF);
}

}  // namespace
}  // namespace qdr
