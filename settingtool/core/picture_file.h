// What a picture file is, read from its headers before any pixel is decoded: its format, the
// size of the picture that will be decoded, and whether the file is complete. Files that are
// not complete, not of a known format or too large are refused here, so the decoder only ever
// sees files it can finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qdr {

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kBmp, kTiff, kIco };

enum PictureFileStatus : int {
    kPictureFileOk = 0,
    kPictureFileUnknown = -1,    // none of the formats read here
    kPictureFileTruncated = -2,  // ends before the data of the (first) picture does
    kPictureFileDamaged = -3,    // headers that make no sense (a size of 0, a bad header length)
    kPictureFileTooLarge = -4,   // above kMaxPictureSide on a side or kMaxPicturePixels
};

struct PictureFileInfo {
    int status = kPictureFileUnknown;
    PictureFormat format = PictureFormat::kUnknown;
    int32_t width = 0;  // of the picture that is decoded: the first frame, an icon's largest image
    int32_t height = 0;
    uint32_t frame = 0;  // its frame index for the decoder
};

// Reads nothing beyond `length`. PNG: every chunk up to IEND. JPEG: every segment and the
// entropy-coded data up to the end-of-image marker. GIF: the blocks up to the end of the first
// image. BMP: the pixel data the headers announce. TIFF: the first directory's strips or tiles.
// ICO: every image the directory lists.
PictureFileInfo ProbePictureFile(const uint8_t* data, size_t length);

// The status line for a refusal, with the size for kPictureFileTooLarge; empty for success.
std::u16string PictureFileStatusText(const PictureFileInfo& info);

}  // namespace qdr
