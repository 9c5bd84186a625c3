// The reading of picture files' headers on arbitrary bytes: it never reads outside the file,
// and a file it passes has a size within the limits.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/picture.h"
#include "core/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    const std::vector<uint8_t> file(data, data + size);
    const qdr::PictureFileInfo info = qdr::ProbePictureFile(file.data(), file.size());
    if (info.status < qdr::kPictureFileTooLarge || info.status > qdr::kPictureFileOk) std::abort();
    if (qdr::PictureFileStatusText(info).empty() != (info.status == qdr::kPictureFileOk)) std::abort();
    if (info.status == qdr::kPictureFileOk && !qdr::PictureSizeAllowed(info.width, info.height)) std::abort();
    if (info.status == qdr::kPictureFileUnknown && info.format != qdr::PictureFormat::kUnknown) std::abort();
    return 0;
}
