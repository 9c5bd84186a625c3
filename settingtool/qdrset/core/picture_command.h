// qdrset picture: a picture file converted into a 1-bit BMP for the picture items, over the
// portable core; the reading of the picture and the writing of the file come from outside.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/catalog.h"
#include "core/picture.h"
#include "qdrset/core/command_line.h"

namespace qdr::cli {

// Reads and decodes a picture file; false with a message for people.
using PictureReader = std::function<bool(const std::u16string& path, BgraPicture& picture, std::u16string& error)>;
// Writes a whole file, replacing an existing one only when the new one is complete.
using FileWriter = std::function<bool(const std::u16string& path, std::string_view bytes)>;

// Converts command.pictureIn with command.picture (fitted to command.fitItem when given) and
// writes command.pictureOut. On success `out` says the result's size and, for each picture
// item of the catalogue, whether the bitmap conversion takes it; returns 0. Otherwise `err`
// says why and nothing is written; returns 2.
int PictureCommand(const CommandLine& command, const SettingCatalog& catalog, const PictureReader& read,
                   const FileWriter& write, std::u16string& out, std::u16string& err);

}  // namespace qdr::cli
