// The status page's reading of the printer's answers and the texts it shows, in Chinese and
// English. The answers are the print monitor's text for one printer-data value each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lpui {

// The two decimal numbers of a "QDR_B" or "QDR_E" answer: the first read from the start, the
// second from behind the first comma (0 without a comma).
struct AnswerNumbers {
    int32_t first;
    int32_t second;
};
AnswerNumbers ParseAnswerNumbers(std::u16string_view answer);

// The page's query buttons and the value each reads.
enum StatusButton : int {
    kBtnRibbon = 1048,
    kBtnQueryId = 1049,
    kBtnBattery = 1051,
    kBtnWireless = 1052,
    kBtnState = 1053,
};
// The value name a button reads ("QDR_B" .. "QDR_E"); null for other ids.
const char16_t* StatusValueName(int button);
// The message box's text and title for a button's answer.
std::u16string StatusMessage(int button, std::u16string_view answer, bool chinese);
std::u16string StatusTitle(int button, bool chinese);

// The state text of a "QDR_E" answer.
std::u16string StateText(std::u16string_view answer, bool chinese);

// A link of the "QDR_D" answer is up when its character is '1'.
bool LinkIsUp(char16_t state);

// The device query dialog: six items, each read from "QDR_A<index>".
constexpr int kQueryItemCount = 6;
const char16_t* QueryItemText(int index, bool chinese);
std::u16string QueryValueName(int index);
std::u16string QueryResultText(bool succeeded, std::u16string_view answer, bool chinese);

}  // namespace lpui
