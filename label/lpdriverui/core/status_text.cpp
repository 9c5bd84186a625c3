#include "core/status_text.h"

#include "core/decimal.h"
#include "core/wtoi.h"

namespace lpui {

namespace {

std::u16string ErrorText(int32_t errors, bool chinese) {
    if (errors & 0x20) return chinese ? u"机头过热" : u"Print header overheat";
    if (errors & 0x10) return chinese ? u"机芯异常" : u"Print header abnormal";
    if (errors & 0x08) return chinese ? u"上盖打开" : u"Cover open";
    if (errors & 0x04) return chinese ? u"打印机缺纸" : u"Lack paper";
    return chinese ? u"其它错误" : u"Other error";
}

const char16_t* LinkText(char16_t state, bool chinese) {
    if (LinkIsUp(state)) return chinese ? u"已连接" : u"Connect";
    return chinese ? u"未连接" : u"DisConnect";
}

}  // namespace

AnswerNumbers ParseAnswerNumbers(std::u16string_view answer) {
    AnswerNumbers n{common::WToI(answer), 0};
    const size_t comma = answer.find(u',');
    if (comma != std::u16string_view::npos) n.second = common::WToI(answer.substr(comma + 1));
    return n;
}

bool LinkIsUp(char16_t state) { return state == u'1'; }

const char16_t* StatusValueName(int button) {
    switch (button) {
    case kBtnRibbon:
        return u"QDR_B";
    case kBtnBattery:
        return u"QDR_C";
    case kBtnWireless:
        return u"QDR_D";
    case kBtnState:
        return u"QDR_E";
    default:
        return nullptr;
    }
}

std::u16string StateText(std::u16string_view answer, bool chinese) {
    const AnswerNumbers n = ParseAnswerNumbers(answer);
    if (n.first & 0x10) return (chinese ? u"错误状态:" : u"Error status:") + ErrorText(n.second, chinese);
    if (n.first & 0x20) return u"当前状态处于暂停状态";  // the same text in both languages
    if (n.first & 0x08) return chinese ? u"标签内容已经打印完毕" : u"The label content has been printed";
    if (n.first & 0x04) return chinese ? u"打印机正在打印" : u"The printer is printing";
    return chinese ? u"打印机空闲，状态正常" : u"The printer is idle and in normal condition";
}

std::u16string StatusMessage(int button, std::u16string_view answer, bool chinese) {
    switch (button) {
    case kBtnRibbon: {
        const AnswerNumbers n = ParseAnswerNumbers(answer);
        if (chinese)
            return u"当前已使用色带长度为" + common::Decimal(n.first) + u"mm, 未使用色带长度为" +
                   common::Decimal(n.second) + u"mm\r\n";
        return u"The length of the currently used ribbon is " + common::Decimal(n.first) +
               u"mm and the length of the unused ribbon is " + common::Decimal(n.second) + u"mm";
    }
    case kBtnBattery:
        return (chinese ? u"当前打印机电压" : u"Current printer voltage") + std::u16string(answer) + u"V\r\n";
    case kBtnWireless: {
        const char16_t bt = answer.size() > 0 ? answer[0] : u'\0';
        const char16_t wifi = answer.size() > 2 ? answer[2] : u'\0';
        // The English text keeps the full-width comma of the Chinese one.
        return (chinese ? u"蓝牙:" : u"BT:") + std::u16string(LinkText(bt, chinese)) + u"，WIFI:" +
               LinkText(wifi, chinese) + u"\r\n";
    }
    case kBtnState:
        return StateText(answer, chinese);
    default:
        return {};
    }
}

std::u16string StatusTitle(int button, bool chinese) {
    if (chinese) return u"查询结果";
    return button == kBtnState ? u"Query result" : u"The query results";
}

const char16_t* QueryItemText(int index, bool chinese) {
    static const char16_t* const kChinese[kQueryItemCount] = {u"Firmware版本ID", u"厂商",         u"打印机名称",
                                                              u"打印机序列号",   u"支持汉字类型", u"蓝牙MAC地址"};
    static const char16_t* const kEnglish[kQueryItemCount] = {
        u"Firmware ver ID", u"Vendor", u"Printer Name", u"No.", u"Supported Chinese character types", u"Bluetooth MAC"};
    if (index < 0 || index >= kQueryItemCount) return nullptr;
    return chinese ? kChinese[index] : kEnglish[index];
}

std::u16string QueryValueName(int index) { return u"QDR_A" + common::Decimal(index); }

std::u16string QueryResultText(bool succeeded, std::u16string_view answer, bool chinese) {
    if (!succeeded) return u"Query failure";
    return (chinese ? u"查询结果成功，返回值为:"
                    : u"The result of the query was successful, and the return value is:") +
           std::u16string(answer);
}

}  // namespace lpui
