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
        {Id(CodeText::kPictureCancelled), u"Canceled"},
        {Id(CodeText::kPictureResultSize), u"{1} × {2} dots, {3} bytes"},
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
        {Id(CodeText::kPictureNoCodec), u"The system lacks the component that reads this kind of picture (error {1})"},
        {Id(CodeText::kPictureCannotDecode), u"Could not decode the picture (error {1})"},
        {Id(CodeText::kPictureNoImagingCom), u"Could not use the system's imaging component (COM did not start)"},
        {Id(CodeText::kPictureNoImaging), u"Could not use the system's imaging component (error {1})"},
        {Id(CodeText::kPictureFileTooLarge), u"The picture file is too large"},
        {Id(CodeText::kFileCannotRead), u"Could not read the file: {1}"},
        {Id(CodeText::kFileNoMemory), u"Not enough memory to read the file: {1}"},

        {Id(CodeText::kCatalogPathError), u"The path of the catalog file is not valid"},
        {Id(CodeText::kCatalogWriteError), u"Could not write the catalog file: {1}\r\n{2}"},

        {Id(CodeText::kNotAnOption), u"{1}: {2} is not an option of {3}; choose one of {4}"},
        {Id(CodeText::kCannotReadBitmap), u"{1}: cannot read {2}"},
        {Id(CodeText::kCannotReadBitmapBecause), u"{1}: cannot read {2}: {3}"},
        {Id(CodeText::kProfileNewerVersion),
         u"the profile is written in format version {1}; this program reads version {2} only"},
        {Id(CodeText::kProfileBadVersion), u"{1} is not a profile format version"},
        {Id(CodeText::kProfileNotUtf8), u"the line is not UTF-8 text (save the profile as UTF-8)"},
        {Id(CodeText::kProfileNul), u"the line holds a NUL character"},
        {Id(CodeText::kProfileNoItemName), u"no item name before “=”"},
        {Id(CodeText::kProfileLineReason), u"line {1}: {2}"},
        {Id(CodeText::kBadPlaceholder),
         u"{1} is not a placeholder: write {n} for the unit number, or {n:0W} for W digits with leading zeros (W from "
         u"1 to {2}); write {{ and }} for braces"},
        {Id(CodeText::kPlaceholderOutsideBatch),
         u"{1} holds a {n} placeholder, which only qdrset set --batch fills in (write {{ and }} for braces)"},
        {Id(CodeText::kTakesNoValue), u"{1} takes no value"},
        {Id(CodeText::kTakesAtMostOptions), u"{1} takes at most {2} options separated by \",\""},
        {Id(CodeText::kMultilineValue), u"{1}: a value of more than one line cannot be written to a profile"},
        {Id(CodeText::kUnknownItem), u"unknown item {1} (qdrset list shows the items)"},
        {Id(CodeText::kCannotReadJob), u"cannot read job file {1}"},
        {Id(CodeText::kCannotReadJobBecause), u"cannot read job file {1}: {2}"},
        {Id(CodeText::kJobLine), u"{1} line {2}"},

        {Id(CodeText::kQdrsetInterrupted), u"qdrset: interrupted"},
        {Id(CodeText::kNotPictureItem), u"qdrset picture: {1} is not a picture item ({2})"},
        {Id(CodeText::kPictureCannotReadIn), u"qdrset picture: cannot read {1}: {2}"},
        {Id(CodeText::kPictureCannotConvertIn), u"qdrset picture: cannot convert {1}: {2}"},
        {Id(CodeText::kPictureCannotWrite), u"qdrset picture: cannot write {1}"},
        {Id(CodeText::kPictureWritten), u"{1}: {2} x {3} dots, {4} bytes"},
        {Id(CodeText::kPictureShrunk), u" (shrunk from {1} dots wide to fit {2})"},
        {Id(CodeText::kPictureFits), u"fits"},
        {Id(CodeText::kPictureDoesNotFit), u"does not fit: {1}"},

        {Id(CodeText::kShowItem), u"item: {1}"},
        {Id(CodeText::kShowEnglishName), u"english name: {1}"},
        {Id(CodeText::kShowContext), u"context: {1}"},
        {Id(CodeText::kShowType), u"type: {1}"},
        {Id(CodeText::kShowSentInSettingMode), u"sent: in setting mode"},
        {Id(CodeText::kShowSentAfterSettingMode), u"sent: after setting mode"},
        {Id(CodeText::kShowHidden), u"hidden: not shown in the tool's tree"},
        {Id(CodeText::kShowList), u"list {1}, default {2}:"},
        {Id(CodeText::kShowNoDefault), u"none"},
        {Id(CodeText::kShowEntryDigits), u"entry {1}: digits"},
        {Id(CodeText::kShowEntryText), u"entry {1}: text"},
        {Id(CodeText::kShowValueRange), u", value {1} to {2}"},
        {Id(CodeText::kShowExactLength), u", exactly {1} characters"},
        {Id(CodeText::kShowLengthRange), u", {1} to {2} characters"},
        {Id(CodeText::kShowBitmap),
         u"bitmap: a 1-bit .BMP file of at most {1} bytes, rows of at most {2} bytes ({3} pixels), at most {4} rows"},
        {Id(CodeText::kShowTip), u"tip: {1}"},
        {Id(CodeText::kShowUsage), u"usage: {1}"},
        {Id(CodeText::kShowSerialUsage), u" (in list order; lists not given keep their default)"},
    };
    return rows;
}

}  // namespace qdr
