#include "core/picture_file.h"

#include <cstring>

#include "core/decimal.h"
#include "core/picture.h"
#include "core/texts.h"

namespace qdr {
namespace {

using common::Decimal;

// Bounds-checked little- and big-endian reads of the file.
struct Bytes {
    const uint8_t* data;
    size_t length;

    // Whether `count` bytes from `at` lie inside the file (without overflowing).
    bool Has(uint64_t at, uint64_t count) const { return at <= length && count <= length - at; }
    uint32_t U8(size_t at) const { return data[at]; }
    uint32_t Le16(size_t at) const { return data[at] | uint32_t{data[at + 1]} << 8; }
    uint32_t Le32(size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
    uint32_t Be16(size_t at) const { return uint32_t{data[at]} << 8 | data[at + 1]; }
    uint32_t Be32(size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
    bool Starts(const char* text, size_t count) const { return Has(0, count) && std::memcmp(data, text, count) == 0; }
};

PictureFileInfo Result(PictureFormat format, int status, int64_t width = 0, int64_t height = 0, uint32_t frame = 0) {
    PictureFileInfo info;
    info.format = format;
    info.status = status;
    if (status == kPictureFileOk) {
        if (width <= 0 || height <= 0) {
            info.status = kPictureFileDamaged;
        } else if (!PictureSizeAllowed(width, height)) {
            info.status = kPictureFileTooLarge;
        }
        // Sizes are kept for the message, at most the 32-bit range.
        info.width = static_cast<int32_t>(width > INT32_MAX ? INT32_MAX : width);
        info.height = static_cast<int32_t>(height > INT32_MAX ? INT32_MAX : height);
        info.frame = frame;
    }
    return info;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

PictureFileInfo Png(const Bytes& b) {
    constexpr PictureFormat f = PictureFormat::kPng;
    size_t at = 8;
    // The first chunk is the 13-byte header: width and height, big-endian.
    if (!b.Has(at, 8 + 13 + 4)) return Result(f, kPictureFileTruncated);
    if (b.Be32(at) != 13 || std::memcmp(b.data + at + 4, "IHDR", 4) != 0) return Result(f, kPictureFileDamaged);
    const uint32_t width = b.Be32(at + 8), height = b.Be32(at + 12);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return Result(f, kPictureFileDamaged);
    for (;;) {
        if (!b.Has(at, 8)) return Result(f, kPictureFileTruncated);
        const uint32_t size = b.Be32(at);
        if (size > 0x7FFFFFFF) return Result(f, kPictureFileDamaged);
        if (!b.Has(at, uint64_t{size} + 12)) return Result(f, kPictureFileTruncated);
        const bool end = std::memcmp(b.data + at + 4, "IEND", 4) == 0;
        at += size + 12;
        if (end) return Result(f, kPictureFileOk, width, height);
    }
}

bool IsJpegFrameMarker(uint32_t m) {
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

PictureFileInfo Jpeg(const Bytes& b) {
    constexpr PictureFormat f = PictureFormat::kJpeg;
    size_t at = 2;
    int64_t width = -1, height = -1;
    for (;;) {
        // Bytes between segments are skipped as decoders skip them; then any fill bytes (FF).
        while (at < b.length && b.data[at] != 0xFF) ++at;
        while (at < b.length && b.data[at] == 0xFF) ++at;
        if (at >= b.length) return Result(f, kPictureFileTruncated);
        const uint32_t marker = b.data[at++];
        if (marker == 0xD9) {  // end of image
            if (width < 0) return Result(f, kPictureFileDamaged);
            return Result(f, kPictureFileOk, width, height);
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (!b.Has(at, 2)) return Result(f, kPictureFileTruncated);
        const uint32_t size = b.Be16(at);
        if (size < 2) return Result(f, kPictureFileDamaged);
        if (!b.Has(at, size)) return Result(f, kPictureFileTruncated);
        if (IsJpegFrameMarker(marker) && width < 0) {
            if (size < 7) return Result(f, kPictureFileDamaged);
            height = b.Be16(at + 3);
            width = b.Be16(at + 5);
        }
        at += size;
        if (marker == 0xDA) {
            // Entropy-coded data: FF is followed by 00 (a stuffed byte) or a restart marker,
            // anything else is the next marker.
            for (;;) {
                const void* ff = std::memchr(b.data + at, 0xFF, b.length - at);
                if (!ff) return Result(f, kPictureFileTruncated);
                at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.data);
                if (at + 1 >= b.length) return Result(f, kPictureFileTruncated);
                const uint32_t next = b.data[at + 1];
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                    at += next == 0xFF ? 1 : 2;
                    continue;
                }
                break;
            }
        }
    }
}

// The sub-blocks of a GIF extension or image data: false when the file ends inside them.
bool SkipGifSubBlocks(const Bytes& b, size_t& at) {
    for (;;) {
        if (!b.Has(at, 1)) return false;
        const uint32_t size = b.U8(at);
        ++at;
        if (size == 0) return true;
        if (!b.Has(at, size)) return false;
        at += size;
    }
}

PictureFileInfo Gif(const Bytes& b) {
    constexpr PictureFormat f = PictureFormat::kGif;
    if (!b.Has(0, 13)) return Result(f, kPictureFileTruncated);
    const uint32_t screenWidth = b.Le16(6), screenHeight = b.Le16(8);
    if (screenWidth == 0 || screenHeight == 0) return Result(f, kPictureFileDamaged);
    size_t at = 13;
    const uint32_t flags = b.U8(10);
    if (flags & 0x80) at += 3u << ((flags & 7) + 1);  // the global colour table
    for (;;) {
        if (!b.Has(at, 1)) return Result(f, kPictureFileTruncated);
        const uint32_t block = b.U8(at);
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            at += 2;
            if (!SkipGifSubBlocks(b, at)) return Result(f, kPictureFileTruncated);
        } else if (block == 0x2C) {  // the first image: its descriptor, colour table and data
            if (!b.Has(at, 10)) return Result(f, kPictureFileTruncated);
            const uint32_t width = b.Le16(at + 5), height = b.Le16(at + 7), imageFlags = b.U8(at + 9);
            at += 10;
            if (imageFlags & 0x80) at += 3u << ((imageFlags & 7) + 1);
            at += 1;  // the LZW code size
            if (!SkipGifSubBlocks(b, at)) return Result(f, kPictureFileTruncated);
            return Result(f, kPictureFileOk, width, height);
        } else {  // the trailer before any image, or no block at all
            return Result(f, kPictureFileDamaged);
        }
    }
}

PictureFileInfo Bmp(const Bytes& b) {
    constexpr PictureFormat f = PictureFormat::kBmp;
    if (!b.Has(0, 18)) return Result(f, kPictureFileTruncated);
    const uint32_t pixelOffset = b.Le32(10), headerBytes = b.Le32(14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0, imageBytes = 0;
    if (headerBytes == 12) {  // the oldest header: 16-bit sizes
        if (!b.Has(14, 12)) return Result(f, kPictureFileTruncated);
        width = b.Le16(18);
        height = b.Le16(20);
        bits = b.Le16(24);
    } else if (headerBytes >= 16 && headerBytes <= 124) {
        if (!b.Has(14, headerBytes)) return Result(f, kPictureFileTruncated);
        width = static_cast<int32_t>(b.Le32(18));
        height = static_cast<int32_t>(b.Le32(22));
        bits = b.Le16(28);
        if (headerBytes >= 40) {
            compression = b.Le32(30);
            imageBytes = b.Le32(34);
        }
    } else {
        return Result(f, kPictureFileDamaged);
    }
    if (height < 0) height = -height;  // rows top first
    if (width <= 0 || height == 0) return Result(f, kPictureFileDamaged);
    if (compression == 0 || compression == 3 || compression == 6) {  // plain rows, bit fields
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return Result(f, kPictureFileDamaged);
        const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
        if (stride > UINT64_MAX / static_cast<uint64_t>(height) || !b.Has(pixelOffset, stride * height))
            return Result(f, kPictureFileTruncated);
    } else if (compression == 1 || compression == 2 || compression == 4 || compression == 5) {
        // Run-length coded, or a JPEG or PNG inside: as many bytes as the header says.
        if (!b.Has(pixelOffset, imageBytes == 0 ? 1 : imageBytes)) return Result(f, kPictureFileTruncated);
    } else {
        return Result(f, kPictureFileDamaged);
    }
    return Result(f, kPictureFileOk, width, height);
}

// One entry of a TIFF directory: its values (SHORT or LONG), inline or elsewhere in the file.
struct TiffEntry {
    uint32_t type = 0, count = 0;
    size_t values = 0;  // where the values start
    bool present = false;
};

PictureFileInfo Tiff(const Bytes& b) {
    constexpr PictureFormat f = PictureFormat::kTiff;
    if (!b.Has(0, 8)) return Result(f, kPictureFileTruncated);
    const bool little = b.data[0] == 'I';
    auto u16 = [&](size_t at) { return little ? b.Le16(at) : b.Be16(at); };
    auto u32 = [&](size_t at) { return little ? b.Le32(at) : b.Be32(at); };
    const uint32_t directory = u32(4);
    if (!b.Has(directory, 2)) return Result(f, kPictureFileTruncated);
    const uint32_t entries = u16(directory);
    if (!b.Has(directory + 2, uint64_t{entries} * 12 + 4)) return Result(f, kPictureFileTruncated);
    TiffEntry width, height, offsets, counts, tileOffsets, tileCounts;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t e = directory + 2 + size_t{i} * 12;
        TiffEntry entry;
        entry.type = u16(e + 2);
        entry.count = u32(e + 4);
        if (entry.type != 3 && entry.type != 4) continue;  // only SHORT and LONG are read
        const uint64_t bytes = uint64_t{entry.count} * (entry.type == 3 ? 2 : 4);
        entry.values = bytes <= 4 ? e + 8 : u32(e + 8);
        if (!b.Has(entry.values, bytes)) return Result(f, kPictureFileTruncated);
        entry.present = entry.count > 0;
        switch (u16(e)) {
            case 256:
                width = entry;
                break;
            case 257:
                height = entry;
                break;
            case 273:
                offsets = entry;
                break;
            case 279:
                counts = entry;
                break;
            case 324:
                tileOffsets = entry;
                break;
            case 325:
                tileCounts = entry;
                break;
        }
    }
    auto value = [&](const TiffEntry& e, uint32_t i) -> uint64_t {
        return e.type == 3 ? u16(e.values + size_t{i} * 2) : u32(e.values + size_t{i} * 4);
    };
    if (!width.present || !height.present) return Result(f, kPictureFileDamaged);
    const bool tiled = tileOffsets.present;
    const TiffEntry& where = tiled ? tileOffsets : offsets;
    const TiffEntry& sizes = tiled ? tileCounts : counts;
    if (!where.present || !sizes.present || where.count != sizes.count) return Result(f, kPictureFileDamaged);
    for (uint32_t i = 0; i < where.count; ++i)
        if (!b.Has(value(where, i), value(sizes, i))) return Result(f, kPictureFileTruncated);
    return Result(f, kPictureFileOk, static_cast<int64_t>(value(width, 0)), static_cast<int64_t>(value(height, 0)));
}

PictureFileInfo Ico(const Bytes& b) {
    constexpr PictureFormat f = PictureFormat::kIco;
    if (!b.Has(0, 6)) return Result(f, kPictureFileTruncated);
    const uint32_t images = b.Le16(4);
    if (images == 0) return Result(f, kPictureFileDamaged);
    if (!b.Has(6, uint64_t{images} * 16)) return Result(f, kPictureFileTruncated);
    int64_t bestWidth = 0, bestHeight = 0;
    uint32_t best = 0, bestBits = 0;
    for (uint32_t i = 0; i < images; ++i) {
        const size_t e = 6 + size_t{i} * 16;
        const uint32_t size = b.Le32(e + 8), offset = b.Le32(e + 12);
        if (!b.Has(offset, size)) return Result(f, kPictureFileTruncated);
        int64_t width = b.U8(e) == 0 ? 256 : b.U8(e), height = b.U8(e + 1) == 0 ? 256 : b.U8(e + 1);
        const uint32_t bits = b.Le16(e + 6);
        // An image stored as PNG has its own size, which may differ from the directory's.
        if (size >= 24 && std::memcmp(b.data + offset, kPngSignature, 8) == 0) {
            width = b.Be32(offset + 16);
            height = b.Be32(offset + 20);
            if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return Result(f, kPictureFileDamaged);
        }
        if (width * height > bestWidth * bestHeight || (width * height == bestWidth * bestHeight && bits > bestBits)) {
            bestWidth = width;
            bestHeight = height;
            best = i;
            bestBits = bits;
        }
    }
    return Result(f, kPictureFileOk, bestWidth, bestHeight, best);
}

}  // namespace

PictureFileInfo ProbePictureFile(const uint8_t* data, size_t length) {
    const Bytes b{data, length};
    if (b.Starts(kPngSignature, 8)) return Png(b);
    if (b.Starts("\xFF\xD8\xFF", 3)) return Jpeg(b);
    if (b.Starts("GIF87a", 6) || b.Starts("GIF89a", 6)) return Gif(b);
    if (b.Starts("BM", 2)) return Bmp(b);
    if (b.Starts("II*\0", 4) || b.Starts("MM\0*", 4)) return Tiff(b);
    if (b.Starts("\0\0\1\0", 4)) return Ico(b);
    return Result(PictureFormat::kUnknown, kPictureFileUnknown);
}

std::u16string PictureFileStatusText(const PictureFileInfo& info) {
    switch (info.status) {
        case kPictureFileUnknown:
            return Tr(CodeText::kPictureUnknownFormat);
        case kPictureFileTruncated:
            return Tr(CodeText::kPictureTruncated);
        case kPictureFileDamaged:
            return Tr(CodeText::kPictureDamaged);
        case kPictureFileTooLarge:
            return Format(CodeText::kPictureTooLarge,
                          {Decimal(info.width), Decimal(info.height), Decimal(kMaxPictureSide),
                           Decimal(kMaxPicturePixels / 10000), Decimal(kMaxPicturePixels)});
        default:
            return u"";
    }
}

}  // namespace qdr
