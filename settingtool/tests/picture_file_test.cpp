#include "core/picture_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qdr {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes Le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes Cut(Bytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// Chunks with their lengths; the checksums are not read here, so they are zero.
Bytes PngChunk(const std::string& type, const Bytes& data) {
    return Be32(static_cast<uint32_t>(data.size())) + Text(type) + data + Be32(0);
}
Bytes Png(uint32_t width, uint32_t height) {
    return Text("\x89PNG\r\n\x1a\n") + PngChunk("IHDR", Be32(width) + Be32(height) + Bytes{8, 6, 0, 0, 0}) +
           PngChunk("IDAT", {1, 2, 3}) + PngChunk("IEND", {});
}

// SOI, a frame header, a scan with stuffed bytes and a restart marker, EOI.
Bytes Jpeg(uint32_t width, uint32_t height) {
    const Bytes app0 = {0xFF, 0xE0, 0, 4, 'J', 'F'};
    const Bytes sof = Bytes{0xFF, 0xC0, 0, 11, 8} + Bytes{uint8_t(height >> 8), uint8_t(height)} +
                      Bytes{uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0};
    const Bytes sos = {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0};
    const Bytes scan = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};
    return Bytes{0xFF, 0xD8} + app0 + sof + sos + scan + Bytes{0xFF, 0xD9};
}

Bytes Gif(uint32_t width, uint32_t height) {
    return Text("GIF89a") + Le16(width) + Le16(height) + Bytes{0x80, 0, 0} + Bytes(6, 0) +  // 2-colour table
           Bytes{0x21, 0xF9, 4, 1, 0, 0, 0, 0} +                                            // transparency
           Bytes{0x2C} + Le16(0) + Le16(0) + Le16(width) + Le16(height) + Bytes{0} +        // image
           Bytes{2, 2, 0x4C, 0x01, 0} + Bytes{0x3B};
}

Bytes Bmp(int32_t width, int32_t height, uint16_t bits) {
    const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t palette = bits <= 8 ? 4u << bits : 0;
    const uint32_t offset = 54 + palette;
    return Text("BM") + Le32(offset + stride * rows) + Le32(0) + Le32(offset) + Le32(40) +
           Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(bits) + Le32(0) +
           Le32(stride * rows) + Bytes(16, 0) + Bytes(palette, 0) + Bytes(stride * rows, 0x55);
}

// Little-endian, one directory: width, height, one strip of `stripBytes` at the end.
Bytes Tiff(uint32_t width, uint32_t height, uint32_t stripBytes) {
    const uint32_t entries = 4, dataAt = 8 + 2 + entries * 12 + 4;
    auto entry = [](uint32_t tag, uint32_t type, uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(1) + Le32(value);
    };
    return Text(std::string("II*\0", 4)) + Le32(8) + Le16(entries) + entry(256, 4, width) + entry(257, 4, height) +
           entry(273, 4, dataAt) + entry(279, 4, stripBytes) + Le32(0) + Bytes(stripBytes, 7);
}

Bytes Ico(const Bytes& image, uint8_t size) {
    return Bytes{0, 0, 1, 0} + Le16(1) + Bytes{size, size, 0, 0} + Le16(1) + Le16(32) +
           Le32(static_cast<uint32_t>(image.size())) + Le32(22) + image;
}

TEST(PictureFileProbe, FormatsSizesAndRefusals) {
    const struct {
        const char* name;
        Bytes file;
        PictureFormat format;
        int status;
        int32_t width = 0, height = 0;
    } cases[] = {
        {"PNG", Png(40, 30), PictureFormat::kPng, kPictureFileOk, 40, 30},
        {"PNG without its end", Cut(Png(40, 30), 12), PictureFormat::kPng, kPictureFileTruncated},
        {"PNG cut in a chunk", Cut(Png(40, 30), 16), PictureFormat::kPng, kPictureFileTruncated},
        {"PNG of 16384 x 3906", Png(16384, 3906), PictureFormat::kPng, kPictureFileOk, 16384, 3906},
        {"PNG of 16385 x 1", Png(16385, 1), PictureFormat::kPng, kPictureFileTooLarge, 16385, 1},
        {"PNG of 8000 x 8001", Png(8000, 8001), PictureFormat::kPng, kPictureFileTooLarge, 8000, 8001},
        {"PNG of 0 x 5", Png(0, 5), PictureFormat::kPng, kPictureFileDamaged},
        {"PNG of 2^31 x 1", Png(0x80000000u, 1), PictureFormat::kPng, kPictureFileDamaged},
        {"JPEG", Jpeg(640, 480), PictureFormat::kJpeg, kPictureFileOk, 640, 480},
        {"JPEG without EOI", Cut(Jpeg(640, 480), 2), PictureFormat::kJpeg, kPictureFileTruncated},
        {"JPEG cut in its scan", Cut(Jpeg(640, 480), 5), PictureFormat::kJpeg, kPictureFileTruncated},
        {"JPEG cut in a header", Cut(Jpeg(640, 480), 20), PictureFormat::kJpeg, kPictureFileTruncated},
        {"JPEG of 20000 x 10", Jpeg(20000, 10), PictureFormat::kJpeg, kPictureFileTooLarge, 20000, 10},
        {"JPEG without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, PictureFormat::kJpeg, kPictureFileDamaged},
        {"GIF", Gif(5, 3), PictureFormat::kGif, kPictureFileOk, 5, 3},
        {"GIF cut in its image", Cut(Gif(5, 3), 3), PictureFormat::kGif, kPictureFileTruncated},
        {"GIF with only its first frame complete", Cut(Gif(5, 3), 1), PictureFormat::kGif, kPictureFileOk, 5, 3},
        {"BMP, 24 bits", Bmp(3, 2, 24), PictureFormat::kBmp, kPictureFileOk, 3, 2},
        {"BMP, 8 bits, top-down", Bmp(5, -4, 8), PictureFormat::kBmp, kPictureFileOk, 5, 4},
        {"BMP short of its pixels", Cut(Bmp(3, 2, 24), 1), PictureFormat::kBmp, kPictureFileTruncated},
        {"BMP of 7 bits", Bmp(3, 2, 7), PictureFormat::kBmp, kPictureFileDamaged},
        {"BMP 0 wide", Bmp(0, 2, 24), PictureFormat::kBmp, kPictureFileDamaged},
        {"TIFF", Tiff(6, 2, 36), PictureFormat::kTiff, kPictureFileOk, 6, 2},
        {"TIFF short of its strip", Cut(Tiff(6, 2, 36), 1), PictureFormat::kTiff, kPictureFileTruncated},
        {"TIFF of 70000 x 1", Tiff(70000, 1, 4), PictureFormat::kTiff, kPictureFileTooLarge, 70000, 1},
        {"ICO", Ico(Bmp(16, 16, 32), 16), PictureFormat::kIco, kPictureFileOk, 16, 16},
        {"ICO of a PNG", Ico(Png(256, 256), 0), PictureFormat::kIco, kPictureFileOk, 256, 256},
        {"ICO short of its image", Cut(Ico(Bmp(16, 16, 32), 16), 1), PictureFormat::kIco, kPictureFileTruncated},
        {"text", Text("hello, world"), PictureFormat::kUnknown, kPictureFileUnknown},
        {"empty", Bytes{}, PictureFormat::kUnknown, kPictureFileUnknown},
        {"a signature alone", Text("\x89PNG\r\n\x1a\n"), PictureFormat::kPng, kPictureFileTruncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureFileInfo info = ProbePictureFile(c.file.data(), c.file.size());
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.status, c.status);
        if (c.status == kPictureFileOk || c.status == kPictureFileTooLarge) {
            EXPECT_EQ(info.width, c.width);
            EXPECT_EQ(info.height, c.height);
        }
        EXPECT_EQ(PictureFileStatusText(info).empty(), c.status == kPictureFileOk);
    }
}

TEST(PictureFileProbe, TheLargestIconIsChosen) {
    // Two images: 16 x 16 first, then 48 x 48.
    const Bytes small = Bmp(16, 16, 32), large = Bmp(48, 48, 32);
    const Bytes ico = Bytes{0, 0, 1, 0} + Le16(2) + Bytes{16, 16, 0, 0} + Le16(1) + Le16(32) +
                      Le32(static_cast<uint32_t>(small.size())) + Le32(38) + Bytes{48, 48, 0, 0} + Le16(1) + Le16(32) +
                      Le32(static_cast<uint32_t>(large.size())) + Le32(static_cast<uint32_t>(38 + small.size())) +
                      small + large;
    const PictureFileInfo info = ProbePictureFile(ico.data(), ico.size());
    EXPECT_EQ(info.status, kPictureFileOk);
    EXPECT_EQ(info.frame, 1u);
    EXPECT_EQ(info.width, 48);
}

TEST(PictureFileProbe, RefusalTexts) {
    PictureFileInfo info;
    info.status = kPictureFileTooLarge;
    info.width = 20000;
    info.height = 10;
    EXPECT_EQ(PictureFileStatusText(info), u"图片太大：20000 × 10 像素（每边最多 16384 像素，总数最多 6400 万像素）");
    info.status = kPictureFileTruncated;
    EXPECT_EQ(PictureFileStatusText(info), u"图片文件不完整（可能没有下载或复制完）");
}

}  // namespace
}  // namespace qdr
