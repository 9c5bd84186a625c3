// Decisions of the installer that need no system call: the copy number of a new printer,
// the driver's file lists, the USB port name and the reading of the port text, the
// device-path tests, and the limits every name and path is held to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hbt {

// A path, with its terminator, must fit in MAX_PATH; longer ones fail the step that builds
// them with kErrorFilenameTooLong instead of being cut.
constexpr size_t kMaxPathChars = 260;
// The driver name, and the printer name made from it, live in a buffer of this many
// characters, terminator included.
constexpr size_t kNameChars = 260;
// The port text of the USB lookup holds at most this many characters, terminator included.
constexpr size_t kPortTextChars = 260;

// System error codes the installer produces or tests for.
constexpr unsigned long kErrorAccessDenied = 5;
constexpr unsigned long kErrorSharingViolation = 32;
constexpr unsigned long kErrorFilenameTooLong = 206;           // ERROR_FILENAME_EXCED_RANGE
constexpr unsigned long kErrorInvalidPrinterName = 1801;       // ERROR_INVALID_PRINTER_NAME
constexpr unsigned long kErrorMonitorAlreadyInstalled = 3006;  // ERROR_PRINT_MONITOR_ALREADY_INSTALLED

// Why something could not be removed, as the system's error code tells it.
enum class FailureKind { kInUse, kAccessDenied, kOther };
FailureKind FailureKindOf(unsigned long error);

// The printer's USB identification in a device-interface path, compared case-sensitively.
constexpr std::u16string_view kPrinterUsbId = u"vid_0483&pid_5720";

// The copy number for a new printer of `driverName`, from the names of the installed
// printers: 0 when no name holds `driverName`; else one more than the largest number written
// after "(Copy " in a name holding `driverName`, and at least 1. So "driverName(Copy k)" is
// never a name that is taken. -1 when that number cannot be formed (it would overflow).
int CopyNumberFromNames(const std::vector<std::u16string>& printerNames, std::u16string_view driverName);

// `name` + "(Copy k)", or nothing when the result would not fit in kNameChars.
std::optional<std::u16string> WithCopySuffix(std::u16string_view name, int copyNumber);

// The files of a driver registration, from a comma-separated data list (the token holding
// "gpd" or "GPD" is the data file, the last such one if several; the others are dependent
// files) and a comma-separated plug-in list (all dependent files). The dependent files
// begin with UNIRES.DLL and form a sequence of NUL-terminated names ended by an empty one.
struct DriverFiles {
    std::u16string dataFile;
    std::u16string dependentFiles;
};
// Nothing when either list is empty.
std::optional<DriverFiles> SplitDriverFiles(std::u16string_view dataList, std::u16string_view pluginList);

// "USB%03d": 3 gives USB003, 1234 gives USB1234.
std::u16string UsbPortName(int portNumber);

// The leading decimal number of the USB lookup's port text ("3,5," gives 3).
int LeadingNumber(std::u16string_view portText);

// Whether a device-interface path is the printer's (case-sensitive, as system paths are
// lower case).
bool IsPrinterDevicePath(std::u16string_view path);

// The device's instance part of its interface path: the text between the "#" after "PID_"
// and the next "#" (or the end), both searched case-insensitively. Nothing when there is no
// such "#" or the part is empty, since an empty part would match every printer key.
std::optional<std::u16string> UsbInstancePart(std::u16string_view path);

// Substring test that ignores the case of ASCII letters (registry key names).
bool ContainsNoCase(std::u16string_view text, std::u16string_view part);

// Appends "%d," for one more printer; false (text unchanged) when the entry would not fit
// in kPortTextChars.
bool AppendPortEntry(std::u16string& portText, int32_t portNumber);

// Whether a path fits in kMaxPathChars with its terminator: the one check of that limit, for
// the core's paths and the Windows layer's alike.
inline bool PathFits(std::u16string_view path) { return path.size() < kMaxPathChars; }
inline bool PathFits(std::wstring_view path) { return path.size() < kMaxPathChars; }

}  // namespace hbt
