#include <gtest/gtest.h>

#include "core/messages.h"

namespace hbt {
namespace {

TEST(Messages, TextsAndCaptionsInBothLanguages) {
    struct Case {
        MessageText actual;
        std::u16string text, caption;
    };
    const Case cases[] = {
        {InstalledMessage(true, u"P(Copy 1)"), u"恭喜，打印机安装成功，打印机名称为: P(Copy 1)", u"提示"},
        {InstalledMessage(false, u"P"),
         u"Congratulations, the printer is installed successfully, the printer name is: P", u"prompt"},
        {RemovedMessage(true), u"恭喜，打印机删除成功", u"提示"},
        {RemovedMessage(false), u"Congratulations, printer deleted successfully", u"prompt"},
        {FailedMessage(true, kAddPrinterFailure, 1797), u"Add printer failure, 错误号:1797", u"错误"},
        {FailedMessage(false, kCopyDriverFileError, 3), u"copy driver file error, error no:3", u"error"},
        {FailedMessage(true, u"", 5), u", 错误号:5", u"错误"},
        {FailedMessage(false, kMonitorFailure, 0x80070005), u"Install local monoitor failure, error no:-2147024891",
         u"error"},
        // A failed copy names its file on a line of its own.
        {FailedMessage(true, kCopySystemFileError, 112, u"C:\\Windows\\system32\\QDRPJLMON.dll"),
         u"copy system32 file error, 错误号:112\r\n文件: C:\\Windows\\system32\\QDRPJLMON.dll", u"错误"},
        {NoPrinterMessage(true), u"请插入打印机", u"错误"},
        {NoPrinterMessage(false), u"Please insert the printer", u"error"},
        {NothingToRemoveMessage(true), u"没有可删除的该驱动打印机", u"提示"},
        {NothingToRemoveMessage(false), u"no printer of the driver to remove", u"prompt"},
        {RepairedMessage(true, u"USB005"), u"恭喜，打印机修复成功，端口为: USB005", u"提示"},
        {RepairedMessage(false, u"USB005"),
         u"Congratulations, the printer is repaired successfully, the port is: USB005", u"prompt"},
        {NothingToRepairMessage(true), u"没有需要修复的该驱动打印机", u"提示"},
        {NothingToRepairMessage(false), u"no printer of the driver to repair", u"prompt"},
        {LeftOverMessage(true, u"x"), u"x", u"错误"},
        {RemovedMessageWith(false, u"note"), u"Congratulations, printer deleted successfully\r\nnote", u"prompt"},
        {RemovedMessageWith(true, u""), u"恭喜，打印机删除成功", u"提示"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual.text, c.text);
        EXPECT_EQ(c.actual.caption, c.caption);
    }
    EXPECT_EQ(PromptText(2), u"提示: 当前系统已经安装 2 个打印机，是否删除，还是要继续安装?");
    EXPECT_EQ(RestartNeededLines(true, {u"a.dll", u"b.dll"}),
              u"以下文件正在使用，重新启动 Windows 后安装才完成:\r\na.dll\r\nb.dll");
    EXPECT_EQ(RestartNeededLines(false, {u"a.dll"}),
              u"These files are in use: restart Windows to finish the installation:\r\na.dll");
}

TEST(Messages, ARefusedPackageNamesTheFileAndWhatIsWrong) {
    auto verdict = [](PackageFileState state, std::u16string file, unsigned long error = 0) {
        PackageVerdict v;
        v.state = state;
        v.file = std::move(file);
        v.error = error;
        return v;
    };
    const std::u16string zhEnd = u"\r\n未做任何更改。请重新下载并解压安装包。";
    const std::u16string enEnd = u"\r\nNothing was changed. Download and unpack the package again.";
    struct Case {
        PackageVerdict verdict;
        bool chinese;
        std::u16string text;
    };
    const Case cases[] = {
        {verdict(PackageFileState::kChanged, u"driver\\amd64\\QDRPJLMON.dll"), true,
         u"安装包文件已被改动: driver\\amd64\\QDRPJLMON.dll" + zhEnd},
        {verdict(PackageFileState::kChanged, u"data\\config.ini"), false,
         u"The package file data\\config.ini has been changed" + enEnd},
        {verdict(PackageFileState::kMissing, u"data\\QDRPrinter.gpd", 2), true,
         u"安装包中缺少文件: data\\QDRPrinter.gpd" + zhEnd},
        {verdict(PackageFileState::kMissing, u"data\\QDRPrinter.gpd", 2), false,
         u"The package lacks the file data\\QDRPrinter.gpd" + enEnd},
        {verdict(PackageFileState::kUnreadable, u"data\\config.ini", 32), true,
         u"无法读取安装包文件: data\\config.ini, 错误号:32" + zhEnd},
        {verdict(PackageFileState::kUnreadable, u"data\\config.ini", 32), false,
         u"Cannot read the package file data\\config.ini, error no:32" + enEnd},
        {verdict(PackageFileState::kUnlisted, u"driver\\amd64\\QDRPJLMON.dll"), false,
         u"The installer's list of files lacks driver\\amd64\\QDRPJLMON.dll" + enEnd},
        {verdict(PackageFileState::kListDamaged, u"line 3: comes twice"), true,
         u"安装程序的文件清单已损坏: line 3: comes twice" + zhEnd},
    };
    for (const Case& c : cases) {
        const MessageText message = PackageRefusedMessage(c.chinese, c.verdict);
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(message.caption, c.chinese ? u"错误" : u"error");
    }
}

TEST(Messages, WhatARemovalLeavesIsNamedWithItsReason) {
    struct Case {
        std::u16string actual, expected;
    };
    const Case cases[] = {
        {NotRemovedLine(false, PrinterItem(false, u"P"), 5), u"printer \"P\" not removed: access denied, error no:5"},
        {NotRemovedLine(true, PrinterItem(true, u"P"), 5), u"未能删除打印机 \"P\": 拒绝访问, 错误号:5"},
        {NotRemovedLine(false, DriverItem(false, u"P"), 3001), u"driver \"P\" not removed: in use, error no:3001"},
        {NotRemovedLine(true, MonitorItem(true, u"M"), 3008), u"未能删除端口监视器 \"M\": 正在使用, 错误号:3008"},
        {NotRemovedLine(false, FileItem(false, u"C:\\x.dll"), 32), u"file C:\\x.dll not removed: in use, error no:32"},
        {NotRemovedLine(false, FileItem(false, u"C:\\x.dll"), 2), u"file C:\\x.dll not removed: failed, error no:2"},
        {MonitorKeptLine(false, u"M", u"Office"), u"port monitor \"M\" kept: printer \"Office\" uses it"},
        {MonitorKeptLine(true, u"M", u"Office"), u"保留端口监视器 \"M\": 打印机 \"Office\" 在使用它"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
}  // namespace hbt
