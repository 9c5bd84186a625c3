// The ids of the dialog program's window texts: captions, buttons, labels, message boxes,
// file dialogs' titles and filters, the picture dialog and the About box. Their texts are in
// texts_window_zh.cpp and texts_window_en.cpp, one row per id in each; the test of the
// tables fails when an id lacks a row in either, or an English text holds a Chinese
// character.
//
// To add a text: add its id here (anywhere before kCount), e.g. `kSetButton,`, then one
// row to each table, e.g. `{Id(WindowText::kSetButton), u"设置"},` in the Chinese one and
// `{Id(WindowText::kSetButton), u"Set"},` in the English one. The code shows it with
// Tr(WindowText::kSetButton), or Format(WindowText::kX, {value, ...}) where the text holds
// "{1}", "{2}", ...
#pragma once

#include <cstdint>

namespace qdr {

enum class WindowText : uint16_t {
    // The main window: its caption, also the title of its message boxes.
    kMainTitle,
    kAboutMenu,
    kSettingsGroup,
    kPortLabel,
    kBaudLabel,
    kSetButton,
    kClearButton,
    kSaveProfileButton,
    kLoadProfileButton,
    kStatusGroup,
    kCopyright,
    // {1} the product version, 1.0.0.9
    kVersionLabel,
    // The port list's first entry: the USB printer.
    kUsbPort,
    // A status line: Set or Save with no item ticked.
    kNoItemChosen,
    kColumnFull,
    // The About box.
    kAboutCaption,
    kOk,
    kCancel,
    // Profiles: the file dialogs' filter, and the messages of a save or load ({1} a path, {2} a line number, {3} a name
    // or the reason).
    kProfileFilter,
    kProfileCannotWrite,
    kProfileCannotLoad,
    kProfileLine,
    kProfileNoSuchItem,
    // The item panel's open-file dialog, and its refusal of a picture ({1} the reason).
    kBitmapFilter,
    kPictureFilter,
    kCannotConvertPicture,
    kPictureFileTooLarge,  // {1} the file: larger than any item takes, so it is not read
    // The picture conversion dialog ({1} an item's display name).
    kPictureCaption,
    kPictureCaptionFor,
    kPictureOriginal,
    kPictureWidth,
    kPictureMethod,
    kPictureThreshold,
    kPictureDarkness,
    kPictureInvert,
    kPictureResult,
    kMethodFloydSteinberg,
    kMethodAtkinson,
    kMethodOrdered,
    kMethodThreshold,
    kPictureReading,
    kPictureConverting,
    // {1} the widest side in dots
    kPictureBadWidth,
    // {1} the file's name, {2} × {3} its size
    kPictureSource,
    // {1} the result's size
    kPictureSize,
    kPictureFits,
    // follows kPictureFits: {1} the width asked, {2} the width made
    kPictureNarrowed,
    // {2} the reason
    kPictureDoesNotFit,
    kSaveBitmapFilter,
    kSaveBitmapTitle,
    kCannotWriteFile,

    // The station window: its caption, header and tiles ({1} the profile's name).
    kStationButton,
    kStationCaption,
    // {1} the profile's name, {2} the first digits of its SHA-256
    kStationProfile,
    kStationFromPanels,
    kStationLog,
    // {1} done, {2} failed, {3} units an hour (kNoRateYet before the first unit has ended)
    kStationCounters,
    kNoRateYet,
    kStationEntryLabel,
    kStartAllIdle,
    kStationHint,
    kStationUsbHint,
    // {1} what was typed, {2} the number of ports
    kStationNotAPort,
    // {1} the units running
    kStationCloseRunningOne,
    kStationCloseRunningMany,
    kStationClosing,
    kStationLogFilter,
    kStationLogTitle,
    // {1} the count: every unit of it has started, so no new one starts
    kStationCountReached,
    // A station on a line's database: {1} the line, {2} the station's name on it
    kStationLine,
    // What the line's database is doing to the station, beside the line's name
    kStationLineUnreachable,
    kStationLineReachedAgain,
    kStationLineWaiting,
    kStationLineGoingOn,
    // The command line: {1} what was wrong
    kStationUsage,
    // A tile: {1} its number, {2} its port
    kTileTitle,
    kTileIdle,
    kTileRunning,
    kTileDone,
    kTileFailed,
    kTileInterrupted,
    kTileAbsent,
    kTileUnit,
    // {1} done, {2} failed
    kTileCounters,
    kTileBusy,
    kTileStart,

    kCount
};

}  // namespace qdr
