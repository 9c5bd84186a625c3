// The English texts of texts_code.h. Windows' style: sentence case, no exclamation marks, a
// full stop after a sentence, the terms of GLOSSARY.md.
#include "texts.h"

namespace qdr {

namespace {
constexpr uint16_t Id(CodeText id) { return static_cast<uint16_t>(id); }
}  // namespace

const std::vector<TextRow>& CodeTextsEnglish() {
    static const std::vector<TextRow> rows = {
        {Id(CodeText::kRunStarted), u"Setting started."},
        {Id(CodeText::kRunFinished), u"Setting finished."},
        {Id(CodeText::kNotConnected), u"The printer is not connected."},
        {Id(CodeText::kLineError), u"Serial communication error. Check the baud rate and the serial parameters."},
        {Id(CodeText::kSettingModeEntered), u"Setting mode entered."},
        {Id(CodeText::kSettingModeEnterFailed), u"Could not enter setting mode."},
        {Id(CodeText::kSettingModeExited), u"Setting mode exited."},
        {Id(CodeText::kSettingModeExitFailed), u"Could not exit setting mode."},
        {Id(CodeText::kItemDone), u"{1}: done."},
        {Id(CodeText::kItemFailed), u"{1}: failed."},
        {Id(CodeText::kBadPortNumber), u"The COM port number is not valid."},

        {Id(CodeText::kMissingEntry), u"“{1}” has not been filled in."},
        {Id(CodeText::kInvalidEntry), u"The value entered for “{1}” is not valid."},

        {Id(CodeText::kEntryRefusedTitle), u"Entry refused"},
        {Id(CodeText::kRefuseNotDigit), u"Only digits can be entered here."},
        {Id(CodeText::kRefuseOutOfRange), u"The value is larger than the limit."},
        {Id(CodeText::kRefuseTooLong), u"The text is longer than the limit."},
        {Id(CodeText::kAtMostCharacters), u" (at most {1} characters)"},

        {Id(CodeText::kBitmapUnsupported), u"This type of bitmap is not supported."},
        {Id(CodeText::kBitmapTooLarge), u"The bitmap file is larger than the limit."},
        {Id(CodeText::kBitmapDamaged), u"The bitmap is damaged."},
        {Id(CodeText::kBitmapNotMonochrome), u"Only monochrome bitmaps can be used here."},
        {Id(CodeText::kBitmapTooWide), u"The bitmap is wider than the limit."},
        {Id(CodeText::kBitmapTooTall), u"The bitmap is taller than the limit."},
        {Id(CodeText::kBitmapInvertedPalette),
         u"Note: the colors of this bitmap's palette are in the opposite order to the printer's, so it prints "
         u"with black and white swapped compared with the preview."},

        {Id(CodeText::kPictureNoPixels), u"The picture has no pixels"},
        {Id(CodeText::kPictureBadOptions),
         u"A conversion setting is out of range: width 1 to {1} dots, threshold 0 to 255, darkness −50 to +50"},
        {Id(CodeText::kPictureTooNarrowTall),
         u"The picture is too narrow and tall: even 1 dot wide it exceeds the item's limits"},
        {Id(CodeText::kPictureResultTooLarge), u"The result is too large: at most {1} dots a side, {3} dots in all"},
        {Id(CodeText::kPictureResultSize), u"{1} × {2} dots, {3} bytes"},
        {Id(CodeText::kPictureCancelled), u"Canceled"},
        {Id(CodeText::kPictureUnknownFormat),
         u"Unrecognized picture format (PNG, JPEG, GIF, BMP, TIFF and ICO pictures can be read)"},
        {Id(CodeText::kPictureTruncated),
         u"The picture file is incomplete (it may not have been fully downloaded or copied)"},
        {Id(CodeText::kPictureDamaged), u"The picture file is damaged"},
        {Id(CodeText::kPictureTooLarge),
         u"The picture is too large: {1} × {2} pixels (at most {3} pixels a side, {5} pixels in all)"},
        {Id(CodeText::kPictureNoMemoryConvert), u"Not enough memory to convert this picture"},
        {Id(CodeText::kPictureCannotConvert), u"Could not convert this picture"},
        {Id(CodeText::kPictureCannotRead), u"Could not read the picture"},
        {Id(CodeText::kPictureNoMemoryRead), u"Not enough memory to read this picture"},
        {Id(CodeText::kPictureNoMemoryReadSized), u"Not enough memory to read this picture ({1} x {2} pixels)"},
        {Id(CodeText::kPictureNoCodec), u"The system lacks the component that reads this kind of picture (error {1})"},
        {Id(CodeText::kPictureCannotDecode), u"Could not decode the picture (error {1})"},
        {Id(CodeText::kPictureNoImagingCom), u"Could not use the system's imaging component (COM did not start)"},
        {Id(CodeText::kPictureNoImaging), u"Could not use the system's imaging component (error {1})"},
        {Id(CodeText::kPictureFileTooLarge), u"The picture file is too large"},
        {Id(CodeText::kFileCannotRead), u"Could not read the file: {1}"},
        {Id(CodeText::kFileNoMemory), u"Not enough memory to read the file: {1}"},

        {Id(CodeText::kCatalogPathError), u"The path of the catalog file is not valid"},
        {Id(CodeText::kCatalogWriteError), u"Could not write the catalog file: {1}\r\n{2}"},
    };
    return rows;
}

}  // namespace qdr
