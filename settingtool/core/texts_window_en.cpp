// The English texts of texts_window.h (see there how to add one).
#include "texts.h"

namespace qdr {

namespace {
constexpr uint16_t Id(WindowText id) { return static_cast<uint16_t>(id); }
}  // namespace

const std::vector<TextRow>& WindowTextsEnglish() {
    static const std::vector<TextRow> rows = {
        // One row per id of texts_window.h, in its order.
        {Id(WindowText::kMainTitle), u"Orvanta Printer Settings Tool"},
        {Id(WindowText::kAboutMenu), u"About Orvanta Settings Tool"},
        {Id(WindowText::kSettingsGroup), u"Settings"},
        {Id(WindowText::kPortLabel), u"Port:"},
        {Id(WindowText::kBaudLabel), u"Baud rate:"},
        {Id(WindowText::kSetButton), u"Set"},
        {Id(WindowText::kClearButton), u"Clear status"},
        {Id(WindowText::kSaveProfileButton), u"Save profile…"},
        {Id(WindowText::kLoadProfileButton), u"Load profile…"},
        {Id(WindowText::kStatusGroup), u"Status"},
        {Id(WindowText::kCopyright), u"© 2026 Orvanta. All rights reserved."},
        {Id(WindowText::kVersionLabel), u"Version {1}"},
        {Id(WindowText::kUsbPort), u"USB"},
        {Id(WindowText::kNoItemChosen), u"Choose at least one setting."},
        {Id(WindowText::kColumnFull), u"There is no room for another panel. Close another item first."},
        {Id(WindowText::kAboutCaption), u"About Orvanta Settings Tool"},
        {Id(WindowText::kOk), u"OK"},
        {Id(WindowText::kCancel), u"Cancel"},
        {Id(WindowText::kProfileFilter), u"Profiles (*.qdrprofile;*.txt)"},
        {Id(WindowText::kProfileCannotWrite), u"Could not write the profile: {1}"},
        {Id(WindowText::kProfileCannotLoad), u"Could not load the profile: {1}"},
        {Id(WindowText::kProfileLine), u"Line {1}: "},
        {Id(WindowText::kProfileNoSuchItem), u"There is no setting “{1}”"},
        {Id(WindowText::kBitmapFilter), u"Bitmap files (*.BMP)"},
        {Id(WindowText::kPictureFilter), u"Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff)"},
        {Id(WindowText::kCannotConvertPicture), u"Could not convert this picture: {1}"},
        {Id(WindowText::kPictureFileTooLarge), u"The picture file is too large: {1}"},
        {Id(WindowText::kPictureCaption), u"Convert picture"},
        {Id(WindowText::kPictureCaptionFor), u"Convert picture for “{1}”"},
        {Id(WindowText::kPictureOriginal), u"Original"},
        {Id(WindowText::kPictureWidth), u"Width (dots):"},
        {Id(WindowText::kPictureMethod), u"Method:"},
        {Id(WindowText::kPictureThreshold), u"Threshold:"},
        {Id(WindowText::kPictureDarkness), u"Darkness:"},
        {Id(WindowText::kPictureInvert), u"Invert"},
        {Id(WindowText::kPictureResult), u"Printed result (one dot per pixel)"},
        {Id(WindowText::kMethodFloydSteinberg), u"Floyd-Steinberg dither"},
        {Id(WindowText::kMethodAtkinson), u"Atkinson dither"},
        {Id(WindowText::kMethodOrdered), u"Ordered dither (Bayer 8×8)"},
        {Id(WindowText::kMethodThreshold), u"Threshold (no dither)"},
        {Id(WindowText::kPictureReading), u"Reading the picture…"},
        {Id(WindowText::kPictureConverting), u"Converting…"},
        {Id(WindowText::kPictureBadWidth), u"The width must be a whole number of dots from 1 to {1}"},
        {Id(WindowText::kPictureSource), u"{1}: {2} × {3} pixels"},
        {Id(WindowText::kPictureSize), u"Size: {1}"},
        {Id(WindowText::kPictureFits), u"Fits “{1}”"},
        {Id(WindowText::kPictureNarrowed), u" (narrowed from {1} to {2} dots for it)"},
        {Id(WindowText::kPictureDoesNotFit), u"Does not fit “{1}”: {2}"},
        {Id(WindowText::kSaveBitmapFilter), u"Monochrome bitmaps (*.bmp)"},
        {Id(WindowText::kSaveBitmapTitle), u"Save monochrome bitmap"},
        {Id(WindowText::kCannotWriteFile), u"Could not write the file: {1}"},
    };
    return rows;
}

}  // namespace qdr
