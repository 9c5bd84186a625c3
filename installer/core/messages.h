// Every text the installer shows, in Chinese and English, and the choice between them.
#pragma once

#include <string>
#include <string_view>

namespace hbt {

// Chinese texts for the user default languages 0x0404, 0x0804, 0x0C04 and 0x1004.
bool UseChineseFor(unsigned languageId);

struct MessageText {
    std::u16string text;
    std::u16string caption;
};

MessageText InstalledMessage(bool chinese, std::u16string_view printerName);
MessageText RemovedMessage(bool chinese);
// `step` is one of the step descriptions below (English in both languages), or empty.
MessageText FailedMessage(bool chinese, std::u16string_view step, unsigned long error);
MessageText NoPrinterMessage(bool chinese);

// The duplicate-printer prompt's text (Chinese whatever the language).
std::u16string PromptText(int count);
// The caption of the box that shows a system error text.
constexpr std::u16string_view kSystemErrorCaption = u"ERROR";

// Step descriptions of the failed message.
constexpr std::u16string_view kCopyDriverFileError = u"copy driver file error";
constexpr std::u16string_view kCopySystemFileError = u"copy system32 file error";
constexpr std::u16string_view kCopyConfigFileError = u"copy config file error";
constexpr std::u16string_view kMonitorFailure = u"Install local monoitor failure";
constexpr std::u16string_view kAddDriverFailure = u"Add print driver failure";
constexpr std::u16string_view kAddPrinterFailure = u"Add printer failure";

}  // namespace hbt
