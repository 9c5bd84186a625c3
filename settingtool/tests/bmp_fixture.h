// Small 1-bit .BMP files made in memory for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace qdr::test {

struct BmpShape {
    int32_t width = 8;
    int32_t height = 1;
    uint16_t bitsPerPixel = 1;
    uint8_t fill = 0x00;  // every pixel-data byte, padding included
};

inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Headers (14 + 40 bytes) and a two-colour table (8 bytes): 62 bytes before the pixels.
inline std::vector<uint8_t> MakeBmp(const BmpShape& s) {
    const int64_t stride = ((int64_t{s.width} + 31) >> 3) & ~int64_t{3};
    const int64_t rows = s.height < 0 ? -int64_t{s.height} : s.height;
    const size_t pixels = static_cast<size_t>(stride > 0 ? stride * rows : 0);
    std::vector<uint8_t> b(62 + pixels, s.fill);
    for (size_t i = 0; i < 62; ++i) b[i] = 0;
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<uint32_t>(b.size()));
    PutU32(b, 10, 62);
    PutU32(b, 14, 40);
    PutU32(b, 18, static_cast<uint32_t>(s.width));
    PutU32(b, 22, static_cast<uint32_t>(s.height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(s.bitsPerPixel);
    b[29] = static_cast<uint8_t>(s.bitsPerPixel >> 8);
    PutU32(b, 58, 0x00FFFFFF);  // colour 1 white
    return b;
}

}  // namespace qdr::test
