// Whole-file reading and writing for the tool's own files (profiles, bitmaps, audit logs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"

namespace qdr {

// False when the file cannot be opened or read; `reason` then holds the system's text for it.
bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string& reason);
// The same, for a caller that does not tell why.
bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes);
// True when the file's size is known (without reading it) and above `bytes`.
bool FileLargerThan(const std::u16string& path, int64_t bytes);
// ReadWholeFile as the portable core takes a file reader.
FileReader WholeFileReader();

// Writes the file through a temporary file beside it that then replaces it, so that a
// failed write leaves an existing file as it was. False when anything fails.
bool WriteFileReplacing(const std::u16string& path, std::string_view bytes);

}  // namespace qdr
