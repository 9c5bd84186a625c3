// Every text the installer shows, in Chinese and English, and the choice between them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/package_list.h"

namespace hbt {

struct MessageText {
    std::u16string text;
    std::u16string caption;
};

MessageText InstalledMessage(bool chinese, std::u16string_view printerName);
MessageText RemovedMessage(bool chinese);
// `step` is one of the step descriptions below (English in both languages), or empty. A `file`
// (the one a failed copy could not read or write) goes on a line of its own.
MessageText FailedMessage(bool chinese, std::u16string_view step, unsigned long error, std::u16string_view file = {});
// Installed files that something holds open: the new ones wait beside them, and a restart of
// Windows finishes the installation. One line saying so, then each file on a line of its own.
std::u16string RestartNeededLines(bool chinese, const std::vector<std::u16string>& files);
MessageText NoPrinterMessage(bool chinese);
MessageText NothingToRemoveMessage(bool chinese);
MessageText RepairedMessage(bool chinese, std::u16string_view portName);
MessageText NothingToRepairMessage(bool chinese);

// The package is not as the list built into the installer gives it (the verdict is not ok):
// the file and what is wrong with it. The run changes nothing.
MessageText PackageRefusedMessage(bool chinese, const PackageVerdict& verdict);

// What /remove could not remove: one line per item (made by NotRemovedLine), in an error box.
MessageText LeftOverMessage(bool chinese, const std::u16string& lines);
// The removed message followed by `lines` (such as MonitorKeptLine).
MessageText RemovedMessageWith(bool chinese, const std::u16string& lines);

// The items of a removal, named in the user's language.
std::u16string PrinterItem(bool chinese, std::u16string_view name);
std::u16string DriverItem(bool chinese, std::u16string_view name);
std::u16string MonitorItem(bool chinese, std::u16string_view name);
std::u16string FileItem(bool chinese, std::u16string_view path);
// "<item> not removed: in use, error no:3001", with the reason the error code gives.
std::u16string NotRemovedLine(bool chinese, std::u16string_view item, unsigned long error);
// The port monitor stays because a printer of another driver uses it.
std::u16string MonitorKeptLine(bool chinese, std::u16string_view monitor, std::u16string_view printer);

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
constexpr std::u16string_view kEnumPrintersFailure = u"Enum printers failure";
constexpr std::u16string_view kSetDefaultFailure = u"Set default printer failure";
constexpr std::u16string_view kSetPortFailure = u"Set printer port failure";

}  // namespace hbt
