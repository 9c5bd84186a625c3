// Bench-only: Floyd-Steinberg dithering of a PGM into a PBM with the conversion's own code, as
// a whole process, so that scripts/run-benchmarks.sh can time it against netpbm's
// `pamditherbw -fs` on the same file. Also writes the synthetic photo the benchmarks use.
//   settingtool_pgm_dither IN.pgm OUT.pbm
//   settingtool_pgm_dither --make WIDTH HEIGHT OUT.pgm|OUT.ppm
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/synthetic_photo.h"
#include "core/picture.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    const bool ok = size >= 0 && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return ok;
}

// The next number of a netpbm header, past blanks and # comments.
bool HeaderNumber(const std::vector<uint8_t>& b, size_t& at, long& value) {
    for (;;) {
        while (at < b.size() && std::isspace(b[at])) ++at;
        if (at < b.size() && b[at] == '#') {
            while (at < b.size() && b[at] != '\n') ++at;
            continue;
        }
        break;
    }
    if (at >= b.size() || !std::isdigit(b[at])) return false;
    value = 0;
    while (at < b.size() && std::isdigit(b[at]) && value < 1000000) value = value * 10 + (b[at++] - '0');
    return true;
}

int Make(int32_t width, int32_t height, const std::string& path) {
    const qdr::BgraPicture photo = qdr::bench::SyntheticPhoto(width, height);
    const bool colour = path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 2;
    std::fprintf(f, "%s\n%d %d\n255\n", colour ? "P6" : "P5", width, height);
    if (colour) {
        std::vector<uint8_t> rgb;
        rgb.reserve(photo.pixels.size() / 4 * 3);
        for (size_t i = 0; i < photo.pixels.size(); i += 4)
            rgb.insert(rgb.end(), {photo.pixels[i + 2], photo.pixels[i + 1], photo.pixels[i]});
        std::fwrite(rgb.data(), 1, rgb.size(), f);
    } else {
        const std::vector<uint8_t> grey = qdr::LumaOf(photo);
        std::fwrite(grey.data(), 1, grey.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0) return Make(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.pgm OUT.pbm | --make WIDTH HEIGHT OUT.pgm|OUT.ppm\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> in;
    size_t at = 2;
    long width = 0, height = 0, maxval = 0;
    if (!ReadFile(argv[1], in) || in.size() < 2 || in[0] != 'P' || in[1] != '5' || !HeaderNumber(in, at, width) ||
        !HeaderNumber(in, at, height) || !HeaderNumber(in, at, maxval) || maxval != 255 || width < 1 || height < 1 ||
        in.size() - ++at < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        std::fprintf(stderr, "%s: not an 8-bit PGM (P5, maxval 255)\n", argv[1]);
        return 2;
    }
    qdr::PictureOptions options;
    options.method = qdr::DitherMethod::kFloydSteinberg;
    qdr::MonoBitmap dots;
    qdr::Dither(in.data() + at, static_cast<int32_t>(width), static_cast<int32_t>(height), options, dots);
    // PBM rows are padded to a byte only, and a 1 bit is black: the raster's own bits.
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 2;
    std::fprintf(out, "P4\n%ld %ld\n", width, height);
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    for (long y = 0; y < height; ++y)
        std::fwrite(dots.raster.data() + static_cast<size_t>(y) * static_cast<size_t>(dots.stride), 1, rowBytes, out);
    return std::fclose(out) == 0 ? 0 : 2;
}
