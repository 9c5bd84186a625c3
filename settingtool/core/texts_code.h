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
    kPictureResultSize,      // {1} width, {2} height, {3} bytes
    kPictureCancelled,
    kPictureUnknownFormat,
    kPictureTruncated,
    kPictureDamaged,
    kPictureTooLarge,  // {1} width, {2} height, {3} side limit, {4} pixel limit in 10 000s, {5} pixel limit
    kPictureNoMemoryConvert,
    kPictureCannotConvert,
    kPictureCannotRead,
    kPictureNoMemoryRead,
    kPictureNoMemoryReadSized,  // {1} width, {2} height
    kPictureNoCodec,            // {1} the error in hex
    kPictureCannotDecode,       // {1} the error in hex
    kPictureNoImagingCom,
    kPictureNoImaging,  // {1} the error in hex
    kPictureFileTooLarge,
    kFileCannotRead,  // {1} the path
    kFileNoMemory,    // {1} the path

    // The catalogue file.
    kCatalogPathError,
    kCatalogWriteError,  // {1} the path, {2} the system's text

    // The line's database: qdrset ledger, and a station's client of it.
    kLedgerUnexpectedAnswer,
    kLedgerNotConnected,
    kLedgerNoTables,
    kLedgerSchemaNewer,  // {1} the database's version, {2} this program's
    kLedgerSchemaOlder,
    kLedgerNoLine,           // {1} the line
    kLedgerNotPostgres,      // {1} the DBMS that answered
    kLedgerBadName,          // {1} the name, {2} the longest
    kLedgerStateBadLine,     // {1} the line
    kLedgerStateOtherLine,   // {1} the log, {2} {3} its station and line, {4} {5} those given
    kLedgerStateOtherLog,    // {1} the state, {2} the log
    kLedgerStateWriteError,  // {1} the state
    kLedgerRefusedStation,   // {1} why
    kLedgerUnreachable,      // {1} why
    kLedgerReachedAgain,
    kLedgerWaiting,  // {1} why, {2} seconds
    kLedgerWaitingForLease,
    kLedgerGoingOn,
    kLedgerNotUploaded,  // {1} rows, {2} the log
    kLedgerCannotReach,  // {1} why
    kLedgerRefused,      // {1} why
    kLedgerInitCreated,  // {1} the schema's version
    kLedgerInitThere,
    kLedgerLineAdded,  // {1} the line, {2} its next number
    kLedgerLineThere,
    kLedgerStatusLine,    // {1} the line, {2} its next number, {3} stations
    kLedgerStatusHeader,  // tab-separated

    // Profiles and qdrset: these were English in every language, and stay so in Chinese; the
    // English ones name items and entries in English.
    kNotAnOption,              // {1} item, {2} the value, {3} the list, {4} its options
    kCannotReadBitmap,         // {1} item, {2} path
    kCannotReadBitmapBecause,  // {1} item, {2} path, {3} reason
    kProfileNewerVersion,
    kProfileBadVersion,
    kProfileNotUtf8,
    kProfileNul,
    kProfileNoItemName,
    kProfileLineReason,
    kBadPlaceholder,           // {1} the piece, {2} the widest width
    kBadPlaceholderV1,         // the same in a version-1 profile, which has no brace escapes
    kPlaceholderOutsideBatch,  // {1} the item
    kTakesNoValue,
    kTakesAtMostOptions,
    kMultilineValue,
    kUnknownItem,
    kCannotReadJob,
    kCannotReadJobBecause,
    kJobLine,  // where an entry of a profile stands: {1} the file, {2} the line

    kNotPictureItem,  // {1} the item given, {2} the picture items
    kPictureCannotReadIn,
    kPictureCannotConvertIn,
    kPictureCannotConvertSized,  // {1} the file, {2} width, {3} height, {4} why
    kPictureCannotWrite,
    kPictureWritten,
    kPictureShrunk,
    kPictureFits,
    kPictureDoesNotFit,

    kShowItem,  // qdrset show, line by line
    kShowEnglishName,
    kShowContext,
    kShowType,
    kShowSentInSettingMode,
    kShowSentAfterSettingMode,
    kShowHidden,
    kShowList,
    kShowNoDefault,
    kShowEntryDigits,
    kShowEntryText,
    kShowValueRange,
    kShowExactLength,
    kShowLengthRange,
    kShowBitmap,
    kShowTip,
    kShowUsage,
    kShowSerialUsage,

    kBatchUnitError,  // qdrset set --batch
    kBatchUnitHeading,
    kBatchLogWriteError,
    kBatchWaitDisconnect,
    kBatchWaitNext,
    kBatchWaitFirst,
    kBatchUnitDone,
    kBatchUnitFailed,
    kBatchUnitFailedGoingOn,
    kBatchNextComPrompt,
    kBatchEndedOne,
    kBatchEndedMany,
    kBatchNoneFailed,
    kBatchEndedFullStop,
    kBatchFailedOne,
    kBatchFailedMany,
    kUnitCutShort,
    kStationNotAPort,       // {1} what was typed, {2} the number of ports
    kStationUnitPrefix,     // {1} the port, {2} the unit
    kStationPortSummary,    // {1} the port, {2} done, {3} failed
    kStationPortMean,       // {1} seconds
    kStationLogWriteError,  // {1} the log
    kStationUnitDone,
    kStationUnitCutShort,
    kStationUnitFailed,
    kStationLegend,  // {1} the ports, numbered
    kStationPrompt,
    kStationBusy,          // {1} the number, {2} the port
    kStationCountStarted,  // {1} the count
    kStationUsbWaiting,
    kStationUsbFull,     // {1} the most
    kStationWaitingOne,  // {1} units running
    kStationWaitingMany,
    kStationEndedOne,  // {1} units
    kStationEndedMany,
    kStoppedAfterUnit,
    kCtrlCStopAfterUnit,  // what a press of Ctrl+C says
    kCtrlCStopAfterUnits,
    kCtrlCStopAtOnce,
    kSetInterrupted,
    kUnitCallFailed,         // {1} the call, {2} its code as its kind tells it
    kUnitCallFailedBecause,  // the same, {3} the system's text
    kUnitItemFailed,         // {1} the item's display name
    kUnitItemAnswered,       // {1} the item's display name, {2} the printer's answer
    kUnitNotRecorded,
    kUnitOutOfMemory,
    kUnitNoThread,
    kUnitProgramFault,
    kAuditNotALog,  // the audit log
    kAuditBadRow,
    kAuditFieldCount,
    kAuditUnitNotNumber,
    kAuditBadResult,
    kAuditCannotOpen,
    kAuditCannotRead,
    kAuditCannotWrite,
    kAuditTornRow,
    kAuditUnitAtPort,   // {1} the unit, {2} its port
    kListSeparator,     // between the units of a list
    kAuditInterrupted,  // {1} the log, {2} the units
    kTranscriptOpen,    // qdrset set --transcript
    kTranscriptOpenAt,
    kTranscriptOk,
    kTranscriptOpenFailed,
    kTranscriptMs,
    kTranscriptSent,
    kTranscriptSentFailed,
    kTranscriptUnconfirmed,
    kTranscriptResult,
    kTranscriptReadFailed,
    kTranscriptReceived,
    kTranscriptReceivedNothing,
    kTranscriptLateEnded,
    kTranscriptLateFailed,
    kTranscriptClosed,
    kFailedCall,  // a failed system call: {1} the call, {2} its code as its kind tells it

    // qdrset's help and its usage errors.
    kHelpValues,
    kHelpPicture,
    kHelpPictureIn,
    kHelpPictureOut,
    kHelpWidth,
    kHelpFor,
    kHelpThreshold,
    kHelpDarkness,
    kHelpInvert,
    kThresholdWithoutNone,
    kHelpQdrset,
    kHelpLang,
    kHelpFooter,
    kHelpList,
    kHelpShow,
    kHelpShowItem,
    kHelpPorts,
    kHelpJob,
    kHelpItems,
    kHelpBuild,
    kHelpSet,
    kHelpPort,
    kHelpStationPorts,
    kPortsRefused,  // {1} the text given
    kPortsTwice,    // {1} the port
    kPortsTooMany,  // {1} the most, {2} how many were given
    kHelpPortRefused,
    kHelpBaud,
    kHelpTranscript,
    kHelpBatch,
    kHelpCount,
    kHelpStart,
    kHelpLog,
    kUsageError,
    kNoItems,
    kHelpLedger,
    kHelpLedgerInit,
    kHelpLedgerStatus,
    kHelpLedgerExport,
    kHelpConnection,
    kHelpLedgerLine,
    kHelpLedgerFirst,
    kHelpSetLedger,
    kHelpSetLine,
    kHelpSetStation,
    kHelpSetLease,
    kLedgerStartRefused,
    kLedgerNeedsLog,

    kCount
};

}  // namespace qdr
