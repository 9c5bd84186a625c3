#include <gtest/gtest.h>

#include "core/messages.h"

namespace hbt {
namespace {

TEST(Messages, LanguageChoiceByUserDefaultLanguage) {
    for (unsigned chinese : {0x0404u, 0x0804u, 0x0C04u, 0x1004u}) EXPECT_TRUE(UseChineseFor(chinese)) << chinese;
    for (unsigned other : {0x0409u, 0x0411u, 0x1404u, 0x0004u, 0u}) EXPECT_FALSE(UseChineseFor(other)) << other;
}

TEST(Messages, TextsAndCaptionsInBothLanguages) {
    struct Case {
        MessageText actual;
        std::u16string text, caption;
    };
    const Case cases[] = {
        {InstalledMessage(true, u"P(Copy 1)"), u"恭喜，打印机安装成功，打印机名称为: P(Copy 1)", u"提示"},
        {InstalledMessage(false, u"P"), u"Congratulations, the printer is installed successfully, the printer name is: P",
         u"prompt"},
        {RemovedMessage(true), u"恭喜，打印机删除成功", u"提示"},
        {RemovedMessage(false), u"Congratulations, printer deleted successfully", u"prompt"},
        {FailedMessage(true, kAddPrinterFailure, 1797), u"Add printer failure, 错误号:1797", u"错误"},
        {FailedMessage(false, kCopyDriverFileError, 3), u"copy driver file error, error no:3", u"error"},
        {FailedMessage(true, u"", 5), u", 错误号:5", u"错误"},
        {FailedMessage(false, kMonitorFailure, 0x80070005), u"Install local monoitor failure, error no:-2147024891",
         u"error"},
        {NoPrinterMessage(true), u"请插入打印机", u"错误"},
        {NoPrinterMessage(false), u"Please insert the printer", u"error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual.text, c.text);
        EXPECT_EQ(c.actual.caption, c.caption);
    }
    EXPECT_EQ(PromptText(2), u"提示: 当前系统已经安装 2 个打印机，是否删除，还是要继续安装?");
}

}  // namespace
}  // namespace hbt
