// Reading pictures (PNG, JPEG, GIF's first frame, BMP of any depth, TIFF, ICO) into 32-bit
// BGRA with the system's imaging component (WIC). Only decoding is left to it: scaling and
// grey are the conversion's own (core/picture.h), since Wine's scaler and grey converter give
// other results than Windows'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/picture.h"

namespace qdr {

// Decodes a picture file's bytes, which must outlive the call. What the file's headers show
// to be incomplete, of no known format or too large is refused before any pixel is decoded
// (core/picture_file.h), and so is a frame that the decoder finds too large. The EXIF
// orientation is applied where the decoder reports one. False with a message for people;
// `out` is then unchanged. COM is initialised on the calling thread for the call and left as it
// was found. `cancel` is looked at between bands of rows.
bool DecodePicture(const uint8_t* bytes, size_t length, BgraPicture& out, std::u16string& error,
                   const CancelFlag* cancel = nullptr);

// Reads the file, then decodes it as DecodePicture does.
bool ReadPicture(const std::u16string& path, BgraPicture& out, std::u16string& error,
                 const CancelFlag* cancel = nullptr);

}  // namespace qdr
