// Picture files made by the tests: PNG and JPEG with the system's own encoders (WIC), and BMP,
// GIF and TIFF written byte by byte, so that each format's decoding is checked on pixels the
// test knows.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture.h"

namespace qdr::test {

using FileBytes = std::vector<uint8_t>;

inline void PutLe16(FileBytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(FileBytes& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}

// The picture through WIC's encoder of `container`, as 32-bit BGRA (PNG) or 24-bit BGR (JPEG).
inline FileBytes EncodeWithWic(const GUID& container, const BgraPicture& picture, bool dropAlpha = false) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    FileBytes out;
    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* options = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
        SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) && SUCCEEDED(frame->Initialize(options)) &&
        SUCCEEDED(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)))) {
        WICPixelFormatGUID format = dropAlpha ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
        std::vector<uint8_t> pixels = picture.pixels;
        UINT stride = static_cast<UINT>(picture.width) * 4;
        if (dropAlpha) {
            stride = (static_cast<UINT>(picture.width) * 3 + 3) & ~3u;
            pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(picture.height), 0);
            for (int32_t y = 0; y < picture.height; ++y)
                for (int32_t x = 0; x < picture.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] =
                            picture.pixels[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                            static_cast<size_t>(x)) *
                                               4 +
                                           static_cast<size_t>(c)];
        }
        if (SUCCEEDED(frame->SetPixelFormat(&format)) &&
            SUCCEEDED(frame->WritePixels(static_cast<UINT>(picture.height), stride, static_cast<UINT>(pixels.size()),
                                         pixels.data())) &&
            SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit())) {
            HGLOBAL memory = nullptr;
            STATSTG stat{};
            if (SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
                const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
                out.assign(data, data + stat.cbSize.QuadPart);
                GlobalUnlock(memory);
            }
        }
    }
    if (options) options->Release();
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    return out;
}

// A 24-bit BMP of the picture's colours (rows bottom-up, or top-down with a negative height).
inline FileBytes Bmp24(const BgraPicture& p, bool topDown = false) {
    const uint32_t stride = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
    FileBytes b = {'B', 'M'};
    PutLe32(b, 54 + stride * static_cast<uint32_t>(p.height));
    PutLe32(b, 0);
    PutLe32(b, 54);
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(p.width));
    PutLe32(b, static_cast<uint32_t>(topDown ? -p.height : p.height));
    PutLe16(b, 1);
    PutLe16(b, 24);
    for (int i = 0; i < 6; ++i) PutLe32(b, 0);
    for (int32_t r = 0; r < p.height; ++r) {
        const int32_t y = topDown ? r : p.height - 1 - r;
        for (int32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                b.push_back(
                    p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 +
                             static_cast<size_t>(c)]);
        b.resize(b.size() + stride - static_cast<uint32_t>(p.width) * 3, 0);
    }
    return b;
}

// An 8-bit BMP: a palette (BGR) and one index a pixel, rows top first in `indices`.
inline FileBytes Bmp8(int32_t width, int32_t height, const std::vector<uint32_t>& paletteRgb,
                      const std::vector<uint8_t>& indices) {
    const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(paletteRgb.size());
    FileBytes b = {'B', 'M'};
    PutLe32(b, offset + stride * static_cast<uint32_t>(height));
    PutLe32(b, 0);
    PutLe32(b, offset);
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(width));
    PutLe32(b, static_cast<uint32_t>(height));
    PutLe16(b, 1);
    PutLe16(b, 8);
    PutLe32(b, 0);
    PutLe32(b, 0);
    PutLe32(b, 0);
    PutLe32(b, 0);
    PutLe32(b, static_cast<uint32_t>(paletteRgb.size()));
    PutLe32(b, 0);
    for (uint32_t rgb : paletteRgb) PutLe32(b, rgb);
    for (int32_t r = height - 1; r >= 0; --r) {
        for (int32_t x = 0; x < width; ++x)
            b.push_back(indices[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
        b.resize(b.size() + stride - static_cast<uint32_t>(width), 0);
    }
    return b;
}

// A GIF of one image with a 256-colour table. The LZW data holds literal codes only, nine
// bits each, with a clear code often enough that the code size never grows.
inline FileBytes Gif(int32_t width, int32_t height, const std::vector<uint32_t>& paletteRgb,
                     const std::vector<uint8_t>& indices, int transparent = -1) {
    FileBytes b = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(b, static_cast<uint32_t>(width));
    PutLe16(b, static_cast<uint32_t>(height));
    b.insert(b.end(), {0xF7, 0, 0});  // a global table of 256 colours
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = i < static_cast<int>(paletteRgb.size()) ? paletteRgb[static_cast<size_t>(i)] : 0;
        b.insert(b.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    }
    if (transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(transparent), 0});
    b.push_back(0x2C);
    PutLe32(b, 0);
    PutLe16(b, static_cast<uint32_t>(width));
    PutLe16(b, static_cast<uint32_t>(height));
    b.push_back(0);
    b.push_back(8);  // LZW minimum code size
    constexpr uint32_t kClear = 256, kEnd = 257;
    FileBytes data;
    uint32_t bits = 0, count = 0;
    auto put = [&](uint32_t code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            data.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    put(kClear);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0 && i % 250 == 0) put(kClear);
        put(indices[i]);
    }
    put(kEnd);
    if (count > 0) data.push_back(static_cast<uint8_t>(bits));
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// An uncompressed RGB TIFF with an orientation tag (274).
inline FileBytes Tiff(const BgraPicture& p, uint16_t orientation) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const uint32_t bytes = static_cast<uint32_t>(p.width * p.height * 3);
    std::vector<Entry> entries = {{256, 4, static_cast<uint32_t>(p.width)},
                                  {257, 4, static_cast<uint32_t>(p.height)},
                                  {258, 3, 8},
                                  {259, 3, 1},
                                  {262, 3, 2},
                                  {273, 4, 0},
                                  {274, 3, orientation},
                                  {277, 3, 3},
                                  {278, 4, static_cast<uint32_t>(p.height)},
                                  {279, 4, bytes}};
    const uint32_t data = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    entries[5].value = data;
    FileBytes b = {'I', 'I', 42, 0};
    PutLe32(b, 8);
    PutLe16(b, static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        PutLe16(b, e.tag);
        PutLe16(b, e.type);
        PutLe32(b, 1);
        PutLe32(b, e.value);  // a SHORT sits in the low half
    }
    PutLe32(b, 0);
    for (size_t i = 0; i < p.pixels.size(); i += 4) b.insert(b.end(), {p.pixels[i + 2], p.pixels[i + 1], p.pixels[i]});
    return b;
}

inline bool WriteBytes(const std::wstring& path, const FileBytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(file);
    return ok;
}

}  // namespace qdr::test
