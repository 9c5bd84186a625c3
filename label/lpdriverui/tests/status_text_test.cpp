// The status page's answers and texts, the language rule and the option-hiding rule.
#include <gtest/gtest.h>

#include "core/option_hide.h"
#include "core/status_text.h"

namespace lpui {
namespace {

struct Case {
    int button;
    const char16_t* answer;
    bool chinese;
    const char16_t* text;
};

const Case kCases[] = {
    {kBtnRibbon, u"120,880", true, u"当前已使用色带长度为120mm, 未使用色带长度为880mm\r\n"},
    {kBtnRibbon, u"120,880", false,
     u"The length of the currently used ribbon is 120mm and the length of the unused ribbon is 880mm"},
    {kBtnRibbon, u"120", true, u"当前已使用色带长度为120mm, 未使用色带长度为0mm\r\n"},
    {kBtnRibbon, u"", false,
     u"The length of the currently used ribbon is 0mm and the length of the unused ribbon is 0mm"},
    {kBtnRibbon, u" -5,abc", true, u"当前已使用色带长度为-5mm, 未使用色带长度为0mm\r\n"},
    {kBtnBattery, u"7.4", true, u"当前打印机电压7.4V\r\n"},
    {kBtnBattery, u"7.4", false, u"Current printer voltage7.4V\r\n"},
    {kBtnWireless, u"1,0", true, u"蓝牙:已连接，WIFI:未连接\r\n"},
    {kBtnWireless, u"0,1", false, u"BT:DisConnect，WIFI:Connect\r\n"},
    {kBtnWireless, u"1", false, u"BT:Connect，WIFI:DisConnect\r\n"},
    {kBtnWireless, u"", true, u"蓝牙:未连接，WIFI:未连接\r\n"},
    {kBtnState, u"16,8", true, u"错误状态:上盖打开"},
    {kBtnState, u"16,8", false, u"Error status:Cover open"},
    {kBtnState, u"16,48", true, u"错误状态:机头过热"},
    {kBtnState, u"16,16", false, u"Error status:Print header abnormal"},
    {kBtnState, u"16,4", true, u"错误状态:打印机缺纸"},
    {kBtnState, u"48,0", false, u"Error status:Other error"},
    {kBtnState, u"16", true, u"错误状态:其它错误"},
    {kBtnState, u"32", false, u"当前状态处于暂停状态"},
    {kBtnState, u"32", true, u"当前状态处于暂停状态"},
    {kBtnState, u"12,0", true, u"标签内容已经打印完毕"},
    {kBtnState, u"12,0", false, u"The label content has been printed"},
    {kBtnState, u"4", false, u"The printer is printing"},
    {kBtnState, u"4", true, u"打印机正在打印"},
    {kBtnState, u"0", true, u"打印机空闲，状态正常"},
    {kBtnState, u"0", false, u"The printer is idle and in normal condition"},
};

TEST(StatusTextTest, AnswersAndTexts) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer)));
        EXPECT_EQ(StatusMessage(c.button, c.answer, c.chinese), c.text);
    }
}

TEST(StatusTextTest, ValueNamesAndTitles) {
    EXPECT_EQ(std::u16string(StatusValueName(kBtnRibbon)), u"QDR_B");
    EXPECT_EQ(std::u16string(StatusValueName(kBtnBattery)), u"QDR_C");
    EXPECT_EQ(std::u16string(StatusValueName(kBtnWireless)), u"QDR_D");
    EXPECT_EQ(std::u16string(StatusValueName(kBtnState)), u"QDR_E");
    EXPECT_EQ(StatusValueName(kBtnQueryId), nullptr);
    for (int button : {kBtnRibbon, kBtnBattery, kBtnWireless, kBtnState})
        EXPECT_EQ(StatusTitle(button, true), u"查询结果");
    EXPECT_EQ(StatusTitle(kBtnRibbon, false), u"The query results");
    EXPECT_EQ(StatusTitle(kBtnWireless, false), u"The query results");
    EXPECT_EQ(StatusTitle(kBtnState, false), u"Query result");
}

TEST(StatusTextTest, QueryDialog) {
    EXPECT_EQ(QueryValueName(3), u"QDR_A3");
    EXPECT_EQ(std::u16string(QueryItemText(0, true)), u"Firmware版本ID");
    EXPECT_EQ(std::u16string(QueryItemText(3, false)), u"No.");
    EXPECT_EQ(std::u16string(QueryItemText(5, true)), u"蓝牙MAC地址");
    EXPECT_EQ(QueryItemText(6, true), nullptr);
    EXPECT_EQ(QueryResultText(true, u"V1.2", true), u"查询结果成功，返回值为:V1.2");
    EXPECT_EQ(QueryResultText(true, u"V1.2", false),
              u"The result of the query was successful, and the return value is:V1.2");
    EXPECT_EQ(QueryResultText(false, u"V1.2", true), u"Query failure");
    EXPECT_EQ(QueryResultText(false, u"", false), u"Query failure");
}

TEST(OptionHideTest, HiddenDocumentOptions) {
    // DMPubIDs 1, 0, 9, 0: the second and third are hidden, the first and the last stay.
    const uint8_t ids[] = {1, 0, 9, 0};
    bool hidden[4];
    for (int i = 0; i < 4; ++i) hidden[i] = HidesOption(ids[i], i == 3);
    EXPECT_FALSE(hidden[0]);
    EXPECT_TRUE(hidden[1]);
    EXPECT_TRUE(hidden[2]);
    EXPECT_FALSE(hidden[3]);

    for (uint8_t id : {3, 4, 9, 10, 11, 16, 17, 97}) EXPECT_TRUE(HidesOption(id, true)) << int(id);
    for (uint8_t id : {1, 2, 5, 6, 7, 8, 12, 15, 18, 96, 98, 255}) EXPECT_FALSE(HidesOption(id, false)) << int(id);
}

}  // namespace
}  // namespace lpui
