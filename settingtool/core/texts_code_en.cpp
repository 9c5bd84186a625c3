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

        {Id(CodeText::kLedgerUnexpectedAnswer), u"the line's database gave an answer this program does not understand"},
        {Id(CodeText::kLedgerNotConnected), u"not connected to the line's database"},
        {Id(CodeText::kLedgerNoTables),
         u"the database has no tables of a line yet: qdrset ledger init CONNECTION makes them"},
        {Id(CodeText::kLedgerSchemaNewer),
         u"the database's tables are of schema version {1}, newer than this program knows ({2}): use a newer qdrset"},
        {Id(CodeText::kLedgerSchemaOlder),
         u"the database's tables are of schema version {1}, older than this program's ({2}), which cannot upgrade "
         u"them"},
        {Id(CodeText::kLedgerNoLine),
         u"there is no line “{1}” in the database: qdrset ledger init CONNECTION --line {1} adds it"},
        {Id(CodeText::kLedgerNotPostgres),
         u"the data source is a {1} database; a line's database is PostgreSQL (12 or later)"},
        {Id(CodeText::kLedgerBadName),
         u"“{1}” is not a name of a line or station: 1 to {2} characters, no control characters, no blank at either "
         u"end"},
        {Id(CodeText::kLedgerStateBadLine), u"line {1} is not a record of a station's ledger"},
        {Id(CodeText::kLedgerStateOtherLine),
         u"{1} is the log of station “{2}” on line “{3}”: give another --log for station “{4}” on line “{5}”"},
        {Id(CodeText::kLedgerStateOtherLog),
         u"{1} does not belong to {2} (the log holds fewer rows than it counts): give the log it belongs to, or move "
         u"it away"},
        {Id(CodeText::kLedgerStateWriteError), u"cannot write {1}: no new unit starts"},
        {Id(CodeText::kLedgerRefusedStation), u"the line's database refused the station: {1}; no new unit starts"},
        {Id(CodeText::kLedgerUnreachable),
         u"cannot reach the line's database ({1}): units go on within their lease, and their rows are uploaded later"},
        {Id(CodeText::kLedgerReachedAgain), u"the line's database can be reached again"},
        {Id(CodeText::kLedgerWaiting),
         u"no unit number left: waiting for a lease from the line's database ({1}); trying again every {2} s"},
        {Id(CodeText::kLedgerWaitingForLease), u"no lease taken yet"},
        {Id(CodeText::kLedgerGoingOn), u"unit numbers from the line's database again: new units start"},
        {Id(CodeText::kLedgerNotUploaded),
         u"{1} rows of the log are not uploaded yet: the next run with {2} uploads them first"},
        {Id(CodeText::kLedgerCannotReach), u"cannot reach the line's database: {1}"},
        {Id(CodeText::kLedgerRefused), u"the line's database refused: {1}"},
        {Id(CodeText::kLedgerInitCreated), u"Created the tables of the line's database (schema version {1})."},
        {Id(CodeText::kLedgerInitThere), u"The tables of the line's database are there (schema version {1})."},
        {Id(CodeText::kLedgerLineAdded), u"Added line “{1}”: its first unit number is {2}."},
        {Id(CodeText::kLedgerLineThere), u"Line “{1}” is there: its next unit number is {2}."},
        {Id(CodeText::kLedgerStatusLine), u"Line “{1}”: next unit number {2}, {3} stations"},
        {Id(CodeText::kLedgerStatusHeader),
         u"station\tunits\tok\tfailed\tinterrupted\trunning\tvoid\theld\tleases\tnumbers leased\trows\trows pending "
         u"upload\tlast contact\tversion"},
    };
    return rows;
}

}  // namespace qdr
