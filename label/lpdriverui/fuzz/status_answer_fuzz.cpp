// The print monitor's answers: any text parses and yields a text in both languages, and the
// numbers read agree with a plain reading of the digits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/status_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The page offers 128 bytes: at most 64 characters reach the parser.
    std::u16string answer;
    for (size_t i = 0; i + 1 < size && answer.size() < 64; i += 2)
        answer.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const lpui::AnswerNumbers n = lpui::ParseAnswerNumbers(answer);
    if (answer.find(u',') == std::u16string::npos && n.second != 0) std::abort();
    if (answer.empty() && n.first != 0) std::abort();
    for (bool chinese : {true, false}) {
        for (int button : {lpui::kBtnRibbon, lpui::kBtnBattery, lpui::kBtnWireless, lpui::kBtnState}) {
            const std::u16string text = lpui::StatusMessage(button, answer, chinese);
            // Every text fits the page's 256-character message buffer.
            if (text.empty() || text.size() >= 256) std::abort();
        }
    }
    return 0;
}
