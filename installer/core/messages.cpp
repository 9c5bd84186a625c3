#include "core/messages.h"

#include <string>

namespace hbt {
namespace {

std::u16string Decimal(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool UseChineseFor(unsigned languageId) {
    switch (languageId) {
    case 0x0404:  // Chinese (Taiwan)
    case 0x0804:  // Chinese (PRC)
    case 0x0C04:  // Chinese (Hong Kong)
    case 0x1004:  // Chinese (Singapore)
        return true;
    default:
        return false;
    }
}

MessageText InstalledMessage(bool chinese, std::u16string_view printerName) {
    if (chinese) return {u"恭喜，打印机安装成功，打印机名称为: " + std::u16string(printerName), u"提示"};
    return {u"Congratulations, the printer is installed successfully, the printer name is: " + std::u16string(printerName),
            u"prompt"};
}

MessageText RemovedMessage(bool chinese) {
    if (chinese) return {u"恭喜，打印机删除成功", u"提示"};
    return {u"Congratulations, printer deleted successfully", u"prompt"};
}

MessageText FailedMessage(bool chinese, std::u16string_view step, unsigned long error) {
    // "%d" of the error code: codes above 0x7FFFFFFF read as negative numbers.
    const std::u16string number = Decimal(static_cast<int>(error));
    if (chinese) return {std::u16string(step) + u", 错误号:" + number, u"错误"};
    return {std::u16string(step) + u", error no:" + number, u"error"};
}

MessageText NoPrinterMessage(bool chinese) {
    if (chinese) return {u"请插入打印机", u"错误"};
    return {u"Please insert the printer", u"error"};
}

std::u16string PromptText(int count) {
    return u"提示: 当前系统已经安装 " + Decimal(count) + u" 个打印机，是否删除，还是要继续安装?";
}

}  // namespace hbt
