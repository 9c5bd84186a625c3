// Small pictures made in memory for the conversion's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "bmp_fixture.h"
#include "core/picture.h"

namespace qdr::test {

// An opaque grey picture: one value per pixel, rows top first.
inline BgraPicture Grey(int32_t width, int32_t height, const std::vector<uint8_t>& values) {
    BgraPicture p;
    p.width = width;
    p.height = height;
    for (uint8_t v : values) p.pixels.insert(p.pixels.end(), {v, v, v, 255});
    return p;
}

// A picture from its BGRA bytes.
inline BgraPicture Pixels(int32_t width, int32_t height, const std::vector<uint8_t>& bgra) {
    return BgraPicture{width, height, bgra};
}

// A 1-bit .BMP (palette black, white), all pixels 0.
inline std::vector<uint8_t> MonoBmp(int32_t width, int32_t height) { return MakeBmp({width, height}); }

}  // namespace qdr::test
