// The ids of the texts that code makes: the setting run's status lines, the collect step's
// and the panels' refusals, the bitmap and picture messages, the Windows layer's and
// qdrset's messages. Their texts are in texts_code_zh.cpp and texts_code_en.cpp, one row
// per id in each; the test of the tables fails when an id lacks a row in either.
//
// To add a text: add its id here (anywhere before kCount), then one row to each table.
#pragma once

#include <cstdint>

namespace qdr {

enum class CodeText : uint16_t {
    // The setting run's status lines ({1} is an item's display name).
    kRunStarted,
    kRunFinished,
    kNotConnected,
    kLineError,
    kSettingModeEntered,
    kSettingModeEnterFailed,
    kSettingModeExited,
    kSettingModeExitFailed,
    kItemDone,    // an item without an English status line of its own in the catalogue texts
    kItemFailed,  // likewise
    kBadPortNumber,

    // The collect step's messages ({1} is an item's display name).
    kMissingEntry,
    kInvalidEntry,

    // The validating edit's refusals, also given by qdrset and the profile load.
    kEntryRefusedTitle,
    kRefuseNotDigit,
    kRefuseOutOfRange,
    kRefuseTooLong,
    kAtMostCharacters,  // follows a refusal: {1} the length limit

    // Bitmaps.
    kBitmapUnsupported,
    kBitmapTooLarge,
    kBitmapDamaged,
    kBitmapNotMonochrome,
    kBitmapTooWide,
    kBitmapTooTall,
    kBitmapInvertedPalette,

    // Pictures and their conversion. {1}, {2} sizes; a "ten thousand" count is given twice:
    // as that count ({2}, {4}) and as the whole number ({3}, {5}), for each language's way.
    kPictureNoPixels,
    kPictureBadOptions,  // {1} the widest side in dots
    kPictureTooNarrowTall,
    kPictureResultTooLarge,  // {1} side limit, {2} pixel limit in 10 000s, {3} pixel limit
    kPictureCancelled,
    kPictureResultSize,  // {1} width, {2} height, {3} bytes
    kPictureUnknownFormat,
    kPictureTruncated,
    kPictureDamaged,
    kPictureTooLarge,  // {1} width, {2} height, {3} side limit, {4} pixel limit in 10 000s, {5} pixel limit
    kPictureNoMemoryConvert,
    kPictureCannotConvert,
    kPictureCannotRead,
    kPictureNoMemoryRead,
    kPictureNoCodec,       // {1} the error in hex
    kPictureCannotDecode,  // {1} the error in hex
    kPictureNoImagingCom,
    kPictureNoImaging,  // {1} the error in hex
    kPictureFileTooLarge,
    kFileCannotRead,  // {1} the path
    kFileNoMemory,    // {1} the path

    // The catalogue file.
    kCatalogPathError,
    kCatalogWriteError,  // {1} the path, {2} the system's text

    kCount
};

}  // namespace qdr
