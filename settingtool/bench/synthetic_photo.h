// A photo-like picture made from nothing, for the benchmarks and the README's pictures: a sky
// that fades, a soft sun, two rows of shaded hills, a house with a roof and windows, a pole
// with thin wires, grain, and a grey ramp along the bottom: smooth greys, edges and fine detail.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/picture.h"

namespace qdr::bench {

inline BgraPicture SyntheticPhoto(int32_t width, int32_t height) {
    BgraPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint32_t seed = 19;
    auto grain = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 24) / 255.0 - 0.5;
    };
    const double w = width, h = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double u = x / w, v = y / h;
            // Sky: deep blue at the top to pale near the horizon.
            double r = 0.35 + 0.55 * v, g = 0.55 + 0.40 * v, b = 0.95;
            // The sun, with a soft edge.
            const double sun = std::hypot(u - 0.75, (v - 0.22) * h / w) / 0.09;
            if (sun < 1.4) {
                const double t = std::clamp(1.4 - sun, 0.0, 1.0);
                r += (1.0 - r) * t;
                g += (0.92 - g) * t;
                b += (0.55 - b) * t;
            }
            // Far hills, then near hills, shaded along their slopes.
            const double farHill = 0.55 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 23.0);
            const double nearHill = 0.70 + 0.08 * std::sin(u * 5.0 + 1.0);
            if (v > farHill) {
                const double shade = 0.75 + 0.25 * std::cos(u * 9.0);
                r = 0.30 * shade, g = 0.45 * shade, b = 0.40 * shade;
            }
            if (v > nearHill) {
                const double depth = (v - nearHill) / (1.0 - nearHill);
                r = 0.25 + 0.25 * depth, g = 0.55 - 0.25 * depth, b = 0.20;
            }
            // A house: walls, a roof, two windows.
            const double hx = (u - 0.25) / 0.16, hy = (v - 0.62) / 0.16;
            if (hx > -0.5 && hx < 0.5 && hy > 0 && hy < 0.8) {
                r = 0.85, g = 0.80, b = 0.70;
                const bool window = hy > 0.2 && hy < 0.45 && ((hx > -0.35 && hx < -0.1) || (hx > 0.1 && hx < 0.35));
                if (window) r = 0.15, g = 0.20, b = 0.30;
            }
            if (hy <= 0 && hy > -0.4 && std::abs(hx) < 0.6 * (1 + hy / 0.4)) r = 0.55, g = 0.15, b = 0.10;
            // Fine lines: a pole and two sagging wires one pixel thick, which must not vanish
            // when the picture shrinks.
            const double poleX = 0.62 * w;
            if (v > 0.18 && v < 0.80 && std::abs(x - poleX) < std::max(1.0, w / 400)) r = 0.25, g = 0.18, b = 0.12;
            for (double wire : {0.20, 0.26}) {
                const double sag = wire + 0.06 * (u - 0.62) * (u - 0.62) * 4;
                if (std::abs(y - sag * h) < 0.5) r *= 0.3, g *= 0.3, b *= 0.3;
            }
            // A grey ramp along the bottom, black to white.
            if (v > 0.92) r = g = b = u;
            const double n = 0.06 * grain();
            uint8_t* px = p.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
            px[0] = static_cast<uint8_t>(std::lround(std::clamp(b + n, 0.0, 1.0) * 255));
            px[1] = static_cast<uint8_t>(std::lround(std::clamp(g + n, 0.0, 1.0) * 255));
            px[2] = static_cast<uint8_t>(std::lround(std::clamp(r + n, 0.0, 1.0) * 255));
            px[3] = 255;
        }
    }
    return p;
}

}  // namespace qdr::bench
