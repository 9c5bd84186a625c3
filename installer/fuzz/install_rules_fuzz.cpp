// The installer's readings of outside text: printer names from the spooler (copy number and
// suffix), device-interface paths (instance part), port numbers (port text) and file lists.
// The input is UTF-8; its first line is the driver name, the others are printer names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/rules.h"
#include "core/wtoi.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::u16string Widen(const uint8_t* data, size_t size) {
    // Bytes as code units: enough to reach every branch of the ASCII-driven rules.
    std::u16string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i] < 0x80 ? data[i] : 0x4E00 + data[i]);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = Widen(data, size);
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n') lines.emplace_back();
        else lines.back() += c;
    }
    const std::u16string driverName = lines[0];
    const std::vector<std::u16string> names(lines.begin() + 1, lines.end());

    // 0 exactly when no name holds the driver's name, and the name it gives is never taken.
    const int copy = hbt::CopyNumberFromNames(names, driverName);
    bool anyHolds = false;
    for (const std::u16string& name : names) anyHolds = anyHolds || name.find(driverName) != std::u16string::npos;
    Check(anyHolds == (copy != 0));
    if (copy > 0) {
        const auto suffixed = hbt::WithCopySuffix(driverName, copy);
        if (suffixed) {
            Check(suffixed->size() < hbt::kNameChars);
            Check(suffixed->compare(0, driverName.size(), driverName) == 0);
            for (const std::u16string& name : names) Check(name != *suffixed);
        }
    }

    for (const std::u16string& line : lines) {
        const auto part = hbt::UsbInstancePart(line);
        if (part) {
            Check(!part->empty());
            Check(part->find(u'#') == std::u16string::npos);
            Check(line.find(*part) != std::u16string::npos);
            Check(hbt::ContainsNoCase(line, *part));
        }
        std::u16string portText;
        for (int i = 0; i < 40; ++i) hbt::AppendPortEntry(portText, common::WToI(line));
        Check(portText.size() < hbt::kPortTextChars);
        if (!portText.empty()) Check(hbt::LeadingNumber(portText) == common::WToI(line));
    }

    if (lines.size() >= 2) {
        const auto files = hbt::SplitDriverFiles(lines[0], lines[1]);
        Check(files.has_value() == (!lines[0].empty() && !lines[1].empty()));
        if (files) {
            const std::u16string& list = files->dependentFiles;
            Check(list.size() >= 2 && list[list.size() - 1] == u'\0' && list[list.size() - 2] == u'\0');
            Check(list.compare(0, 11, std::u16string(u"UNIRES.DLL\0", 11)) == 0);
            Check(list.find(u',') == std::u16string::npos);
        }
    }
    return 0;
}
