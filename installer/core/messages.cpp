#include "core/messages.h"

#include <string>

#include "core/decimal.h"
#include "core/rules.h"

namespace hbt {
MessageText InstalledMessage(bool chinese, std::u16string_view printerName) {
    if (chinese) return {u"恭喜，打印机安装成功，打印机名称为: " + std::u16string(printerName), u"提示"};
    return {
        u"Congratulations, the printer is installed successfully, the printer name is: " + std::u16string(printerName),
        u"prompt"};
}

MessageText RemovedMessage(bool chinese) {
    if (chinese) return {u"恭喜，打印机删除成功", u"提示"};
    return {u"Congratulations, printer deleted successfully", u"prompt"};
}

MessageText FailedMessage(bool chinese, std::u16string_view step, unsigned long error, std::u16string_view file) {
    // "%d" of the error code: codes above 0x7FFFFFFF read as negative numbers.
    const std::u16string number = common::Decimal(static_cast<int>(error));
    MessageText message = chinese ? MessageText{std::u16string(step) + u", 错误号:" + number, u"错误"}
                                  : MessageText{std::u16string(step) + u", error no:" + number, u"error"};
    if (!file.empty()) message.text += (chinese ? u"\r\n文件: " : u"\r\nfile: ") + std::u16string(file);
    return message;
}

std::u16string RestartNeededLines(bool chinese, const std::vector<std::u16string>& files) {
    std::u16string lines = chinese ? u"以下文件正在使用，重新启动 Windows 后安装才完成:"
                                   : u"These files are in use: restart Windows to finish the installation:";
    for (const std::u16string& file : files) lines += u"\r\n" + file;
    return lines;
}

MessageText NoPrinterMessage(bool chinese) {
    if (chinese) return {u"请插入打印机", u"错误"};
    return {u"Please insert the printer", u"error"};
}

MessageText NothingToRemoveMessage(bool chinese) {
    if (chinese) return {u"没有可删除的该驱动打印机", u"提示"};
    return {u"no printer of the driver to remove", u"prompt"};
}

MessageText RepairedMessage(bool chinese, std::u16string_view portName) {
    if (chinese) return {u"恭喜，打印机修复成功，端口为: " + std::u16string(portName), u"提示"};
    return {u"Congratulations, the printer is repaired successfully, the port is: " + std::u16string(portName),
            u"prompt"};
}

MessageText NothingToRepairMessage(bool chinese) {
    if (chinese) return {u"没有需要修复的该驱动打印机", u"提示"};
    return {u"no printer of the driver to repair", u"prompt"};
}

MessageText PackageRefusedMessage(bool chinese, const PackageVerdict& verdict) {
    const std::u16string& file = verdict.file;
    const std::u16string number = common::Decimal(static_cast<int>(verdict.error));
    std::u16string text;
    switch (verdict.state) {
    case PackageFileState::kMissing:
        text = chinese ? u"安装包中缺少文件: " + file : u"The package lacks the file " + file;
        break;
    case PackageFileState::kChanged:
        text = chinese ? u"安装包文件已被改动: " + file : u"The package file " + file + u" has been changed";
        break;
    case PackageFileState::kUnreadable:
        text = chinese ? u"无法读取安装包文件: " + file + u", 错误号:" + number
                       : u"Cannot read the package file " + file + u", error no:" + number;
        break;
    case PackageFileState::kUnlisted:
        text = chinese ? u"安装程序的文件清单中没有: " + file : u"The installer's list of files lacks " + file;
        break;
    case PackageFileState::kListDamaged:
        text = chinese ? u"安装程序的文件清单已损坏: " + file : u"The installer's list of files is damaged: " + file;
        break;
    case PackageFileState::kMatches:
        break;
    }
    text += chinese ? u"\r\n未做任何更改。请重新下载并解压安装包。"
                    : u"\r\nNothing was changed. Download and unpack the package again.";
    return {text, chinese ? u"错误" : u"error"};
}

MessageText LeftOverMessage(bool chinese, const std::u16string& lines) { return {lines, chinese ? u"错误" : u"error"}; }

MessageText RemovedMessageWith(bool chinese, const std::u16string& lines) {
    MessageText message = RemovedMessage(chinese);
    if (!lines.empty()) message.text += u"\r\n" + lines;
    return message;
}

std::u16string PrinterItem(bool chinese, std::u16string_view name) {
    return (chinese ? u"打印机 \"" : u"printer \"") + std::u16string(name) + u"\"";
}

std::u16string DriverItem(bool chinese, std::u16string_view name) {
    return (chinese ? u"驱动 \"" : u"driver \"") + std::u16string(name) + u"\"";
}

std::u16string MonitorItem(bool chinese, std::u16string_view name) {
    return (chinese ? u"端口监视器 \"" : u"port monitor \"") + std::u16string(name) + u"\"";
}

std::u16string FileItem(bool chinese, std::u16string_view path) {
    return (chinese ? u"文件 " : u"file ") + std::u16string(path);
}

std::u16string NotRemovedLine(bool chinese, std::u16string_view item, unsigned long error) {
    const std::u16string number = common::Decimal(static_cast<int>(error));
    std::u16string reason;
    switch (FailureKindOf(error)) {
    case FailureKind::kInUse:
        reason = chinese ? u"正在使用" : u"in use";
        break;
    case FailureKind::kAccessDenied:
        reason = chinese ? u"拒绝访问" : u"access denied";
        break;
    case FailureKind::kOther:
        reason = chinese ? u"失败" : u"failed";
        break;
    }
    if (chinese) return u"未能删除" + std::u16string(item) + u": " + reason + u", 错误号:" + number;
    return std::u16string(item) + u" not removed: " + reason + u", error no:" + number;
}

std::u16string MonitorKeptLine(bool chinese, std::u16string_view monitor, std::u16string_view printer) {
    if (chinese) return u"保留" + MonitorItem(true, monitor) + u": " + PrinterItem(true, printer) + u" 在使用它";
    return MonitorItem(false, monitor) + u" kept: " + PrinterItem(false, printer) + u" uses it";
}

std::u16string PromptText(int count) {
    return u"提示: 当前系统已经安装 " + common::Decimal(count) + u" 个打印机，是否删除，还是要继续安装?";
}

}  // namespace hbt
