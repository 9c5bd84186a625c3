// Pictures read with the system's imaging component under wine: each format's pixels, the
// EXIF orientation where the decoder reports it, the refusals before any pixel is decoded,
// damaged data, and COM left on the calling thread as it was found.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/picture_file.h"
#include "core/text.h"
#include "picture_files.h"
#include "win/picture_read.h"

namespace qdr {
namespace {

using test::FileBytes;

BgraPicture Make(int32_t width, int32_t height, const std::vector<uint32_t>& argb) {
    BgraPicture p;
    p.width = width;
    p.height = height;
    for (uint32_t c : argb)
        p.pixels.insert(p.pixels.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                         static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24)});
    return p;
}

std::string Describe(const BgraPicture& p) {
    std::string out = std::to_string(p.width) + "x" + std::to_string(p.height) + ":";
    char hex[16];
    for (size_t i = 0; i + 3 < p.pixels.size(); i += 4) {
        std::snprintf(hex, sizeof hex, " %02X%02X%02X%02X", p.pixels[i + 3], p.pixels[i + 2], p.pixels[i + 1],
                      p.pixels[i]);
        out += hex;
    }
    return out;
}

// A 3 x 2 picture of distinct colours, one of them half transparent.
const BgraPicture kColours = Make(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80000000, 0xFF123456});
const BgraPicture kOpaque = Make(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456});

TEST(PictureRead, EachFormatsPixels) {
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};
    const struct {
        const char* name;
        FileBytes file;
        BgraPicture expected;
    } cases[] = {
        {"PNG with alpha", test::EncodeWithWic(GUID_ContainerFormatPng, kColours), kColours},
        {"BMP, 24 bits", test::Bmp24(kOpaque), kOpaque},
        {"BMP, 24 bits, top-down", test::Bmp24(kOpaque, true), kOpaque},
        {"BMP, 8 bits", test::Bmp8(3, 2, palette, {0, 1, 2, 3, 4, 5}), kOpaque},
        {"GIF, with a transparent colour", test::Gif(3, 2, palette, {0, 1, 2, 3, 4, 5}, 4),
         Make(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x00000000, 0xFF123456})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        BgraPicture out;
        std::u16string error;
        ASSERT_TRUE(DecodePicture(c.file.data(), c.file.size(), out, error)) << Utf16ToUtf8(error);
        EXPECT_EQ(Describe(out), Describe(c.expected));
    }
}

// JPEG is lossy: a picture of two flat halves comes back within a few levels.
TEST(PictureRead, Jpeg) {
    std::vector<uint32_t> argb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) argb.push_back(x < 16 ? 0xFF202020 : 0xFFE0E0E0);
    const FileBytes file = test::EncodeWithWic(GUID_ContainerFormatJpeg, Make(32, 16, argb), true);
    ASSERT_FALSE(file.empty());
    BgraPicture out;
    std::u16string error;
    ASSERT_TRUE(DecodePicture(file.data(), file.size(), out, error)) << Utf16ToUtf8(error);
    ASSERT_EQ(out.width, 32);
    ASSERT_EQ(out.height, 16);
    for (int y = 0; y < 16; y += 5) {
        for (int x : {2, 29}) {
            const uint8_t* p = out.pixels.data() + (y * 32 + x) * 4;
            const int want = x < 16 ? 0x20 : 0xE0;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], want, 6) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
    }
}

// Wine's TIFF decoder reports the orientation tag (its JPEG decoder reports no EXIF data):
// a picture stored turned on its side comes out upright.
TEST(PictureRead, OrientationTheDecoderReports) {
    const FileBytes file = test::Tiff(kOpaque, 6);
    BgraPicture out;
    std::u16string error;
    ASSERT_TRUE(DecodePicture(file.data(), file.size(), out, error)) << Utf16ToUtf8(error);
    // Stored  R G B / W K S  turned a quarter clockwise: W R / K G / S B.
    EXPECT_EQ(Describe(out),
              Describe(Make(2, 3, {0xFFFFFFFF, 0xFFFF0000, 0xFF000000, 0xFF00FF00, 0xFF123456, 0xFF0000FF})));
}

FileBytes Cut(FileBytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// The header of a PNG of any size, with a few bytes of data and its end: the refusal comes
// from the size alone.
FileBytes PngHeader(uint32_t width, uint32_t height) {
    FileBytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [&](uint32_t v) {
        b.insert(b.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
    };
    auto chunk = [&](const char* type, const FileBytes& data) {
        be32(static_cast<uint32_t>(data.size()));
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        be32(0);
    };
    FileBytes ihdr;
    for (uint32_t v : {width, height})
        ihdr.insert(ihdr.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                 static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00});
    chunk("IEND", {});
    return b;
}

TEST(PictureRead, RefusedBeforeDecoding) {
    const FileBytes png = test::EncodeWithWic(GUID_ContainerFormatPng, kColours);
    const FileBytes jpeg = test::EncodeWithWic(GUID_ContainerFormatJpeg, kOpaque, true);
    const std::string text = "not a picture at all";
    const struct {
        const char* name;
        FileBytes file;
        std::u16string error;
    } cases[] = {
        {"no decoder takes it", FileBytes(text.begin(), text.end()),
         u"无法识别的图片格式（可以读取 PNG、JPEG、GIF、BMP、TIFF 和 ICO 图片）"},
        {"an empty file", FileBytes{}, u"无法识别的图片格式（可以读取 PNG、JPEG、GIF、BMP、TIFF 和 ICO 图片）"},
        {"a PNG cut short", Cut(png, 20), u"图片文件不完整（可能没有下载或复制完）"},
        {"a JPEG cut short", Cut(jpeg, 40), u"图片文件不完整（可能没有下载或复制完）"},
        {"a BMP cut short", Cut(test::Bmp24(kOpaque), 3), u"图片文件不完整（可能没有下载或复制完）"},
        {"16385 pixels wide", PngHeader(16385, 1),
         u"图片太大：16385 × 1 像素（每边最多 16384 像素，总数最多 6400 万像素）"},
        {"above 64 megapixels", PngHeader(8000, 8001),
         u"图片太大：8000 × 8001 像素（每边最多 16384 像素，总数最多 6400 万像素）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BgraPicture out = kColours;
        std::u16string error;
        EXPECT_FALSE(DecodePicture(c.file.data(), c.file.size(), out, error));
        EXPECT_EQ(Utf16ToUtf8(error), Utf16ToUtf8(c.error));
        EXPECT_EQ(Describe(out), Describe(kColours));  // unchanged
    }
}

// Damaged data behind sound headers: the decoder's failure is an error, never a crash.
TEST(PictureRead, DamagedDataIsAnError) {
    FileBytes png = PngHeader(4, 4);  // its data is not a picture's
    FileBytes jpeg = test::EncodeWithWic(GUID_ContainerFormatJpeg, kOpaque, true);
    for (size_t i = jpeg.size() / 2; i + 2 < jpeg.size(); ++i) jpeg[i] = 0x00;  // the scan zeroed, EOI kept
    for (const FileBytes& file : {png, jpeg}) {
        BgraPicture out;
        std::u16string error;
        if (!DecodePicture(file.data(), file.size(), out, error)) {
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
        }
    }
    // Random bytes after a PNG's signature and header, many times over.
    std::srand(19);
    for (int round = 0; round < 50; ++round) {
        FileBytes noise = PngHeader(16, 16);
        for (size_t i = 33; i < noise.size() - 12; ++i) noise[i] = static_cast<uint8_t>(std::rand());
        BgraPicture out;
        std::u16string error;
        DecodePicture(noise.data(), noise.size(), out, error);
    }
}

TEST(PictureRead, CancelledBetweenBands) {
    const FileBytes file = test::Bmp24(kOpaque);
    const CancelFlag cancel{true};
    BgraPicture out;
    std::u16string error;
    EXPECT_FALSE(DecodePicture(file.data(), file.size(), out, error, &cancel));
    EXPECT_EQ(error, u"已取消");
}

// COM is initialised for the call and left as it was: not at all on a new thread, and still
// in its single-threaded apartment on a thread that had one.
TEST(PictureRead, ComLeftAsFound) {
    const FileBytes file = test::EncodeWithWic(GUID_ContainerFormatPng, kColours);
    std::thread([&] {
        BgraPicture out;
        std::u16string error;
        EXPECT_TRUE(DecodePicture(file.data(), file.size(), out, error));
        const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(again, S_OK) << "COM was left initialised";
        if (SUCCEEDED(again)) CoUninitialize();
    }).join();
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        BgraPicture out;
        std::u16string error;
        EXPECT_TRUE(DecodePicture(file.data(), file.size(), out, error));
        const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EXPECT_EQ(again, S_FALSE) << "the apartment was lost";
        if (SUCCEEDED(again)) CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(PictureRead, ReadsFilesByPath) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"qdr-图片.bmp";
    ASSERT_TRUE(test::WriteBytes(path, test::Bmp24(kOpaque)));
    BgraPicture out;
    std::u16string error;
    EXPECT_TRUE(ReadPicture(std::u16string(reinterpret_cast<const char16_t*>(path.c_str())), out, error));
    EXPECT_EQ(Describe(out), Describe(kOpaque));
    DeleteFileW(path.c_str());
    EXPECT_FALSE(ReadPicture(std::u16string(reinterpret_cast<const char16_t*>(path.c_str())), out, error));
    EXPECT_EQ(error.rfind(u"无法读取文件：", 0), 0u);
}

}  // namespace
}  // namespace qdr
