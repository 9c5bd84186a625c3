#include "core/rules.h"

#include <limits>

#include "core/decimal.h"
#include "core/split.h"
#include "core/wtoi.h"

namespace hbt {
namespace {

constexpr std::u16string_view kCopyMark = u"(Copy ";

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

size_t FindNoCase(std::u16string_view text, std::u16string_view part, size_t from = 0) {
    if (part.size() > text.size()) return std::u16string_view::npos;
    for (size_t at = from; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && FoldAscii(text[at + i]) == FoldAscii(part[i])) ++i;
        if (i == part.size()) return at;
    }
    return std::u16string_view::npos;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

}  // namespace

FailureKind FailureKindOf(unsigned long error) {
    switch (error) {
    case kErrorAccessDenied:
        return FailureKind::kAccessDenied;
    case kErrorSharingViolation:
    case 170:   // ERROR_BUSY
    case 2404:  // ERROR_DEVICE_IN_USE
    case 3001:  // ERROR_PRINTER_DRIVER_IN_USE
    case 3008:  // ERROR_PRINT_MONITOR_IN_USE
    case 3009:  // ERROR_PRINTER_HAS_JOBS_QUEUED
        return FailureKind::kInUse;
    default:
        return FailureKind::kOther;
    }
}

int CopyNumberFromNames(const std::vector<std::u16string>& printerNames, std::u16string_view driverName) {
    bool anyHolds = false;
    int64_t largest = 0;  // the largest number written after "(Copy " beside the driver name
    for (const std::u16string& name : printerNames) {
        if (!Contains(name, driverName)) continue;
        anyHolds = true;
        for (size_t mark = name.find(kCopyMark); mark != std::u16string::npos; mark = name.find(kCopyMark, mark + 1)) {
            bool inRange = true;
            const int32_t written = common::WToI(std::u16string_view(name).substr(mark + kCopyMark.size()), &inRange);
            if (!inRange || written == std::numeric_limits<int32_t>::max()) return -1;
            if (written > largest) largest = written;
        }
    }
    // One more than every number in use, so no name that is taken comes out; at least 1, since
    // a name holding the driver's name may be the driver's name itself.
    return anyHolds ? static_cast<int>(largest + 1) : 0;
}

std::optional<std::u16string> WithCopySuffix(std::u16string_view name, int copyNumber) {
    std::u16string result(name);
    result += kCopyMark;
    result += common::Decimal(copyNumber);
    result += u')';
    if (result.size() >= kNameChars) return std::nullopt;
    return result;
}

std::optional<DriverFiles> SplitDriverFiles(std::u16string_view dataList, std::u16string_view pluginList) {
    if (dataList.empty() || pluginList.empty()) return std::nullopt;
    DriverFiles files;
    std::u16string dependents = u"UNIRES.DLL,";
    // Cut like wcstok: empty tokens between adjacent commas are skipped.
    for (const std::u16string& token : common::SplitList(dataList, u',')) {
        if (Contains(token, u"gpd") || Contains(token, u"GPD")) {
            files.dataFile = token;
        } else {
            dependents += token + u',';
        }
    }
    for (const std::u16string& token : common::SplitList(pluginList, u',')) dependents += token + u',';
    for (char16_t& c : dependents)
        if (c == u',') c = u'\0';
    // Every name already ends with its NUL; one more ends the sequence.
    dependents += u'\0';
    files.dependentFiles = std::move(dependents);
    return files;
}

std::u16string UsbPortName(int portNumber) {
    const bool negative = portNumber < 0;
    std::u16string digits = common::Decimal(negative ? -int64_t{portNumber} : int64_t{portNumber});
    const size_t width = negative ? 2 : 3;  // "%03d" counts the sign in the width
    if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
    return negative ? u"USB-" + digits : u"USB" + digits;
}

int LeadingNumber(std::u16string_view portText) { return common::WToI(portText); }

bool IsPrinterDevicePath(std::u16string_view path) { return Contains(path, kPrinterUsbId); }

std::optional<std::u16string> UsbInstancePart(std::u16string_view path) {
    const size_t pid = FindNoCase(path, u"PID_");
    if (pid == std::u16string_view::npos) return std::nullopt;
    const size_t first = path.find(u'#', pid);
    if (first == std::u16string_view::npos) return std::nullopt;
    size_t second = path.find(u'#', first + 1);
    if (second == std::u16string_view::npos) second = path.size();
    if (second == first + 1) return std::nullopt;
    return std::u16string(path.substr(first + 1, second - first - 1));
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view part) {
    return FindNoCase(text, part) != std::u16string_view::npos;
}

bool AppendPortEntry(std::u16string& portText, int32_t portNumber) {
    const std::u16string entry = common::Decimal(portNumber) + u",";
    if (portText.size() + entry.size() >= kPortTextChars) return false;
    portText += entry;
    return true;
}

}  // namespace hbt
