#include <gtest/gtest.h>

#include "core/log_line.h"

namespace hbt {
namespace {

const LogTime kTime = {2026, 1, 5, 9, 7, 3, 42};

TEST(LogLine, FourTabSeparatedFieldsOnOneLine) {
    EXPECT_EQ(FormatLogTime(kTime), u"2026-01-05 09:07:03.042");
    EXPECT_EQ(LogLine(kTime, u"CopyFileW", u"C:\\a -> D:\\a", u"ok"),
              u"2026-01-05 09:07:03.042\tCopyFileW\tC:\\a -> D:\\a\tok");
    // A name from outside with a tab or a line break cannot start another field or line.
    EXPECT_EQ(LogLine(kTime, u"AddPrinterW", u"name=P\tQ\r\nR", u"ok"),
              u"2026-01-05 09:07:03.042\tAddPrinterW\tname=P Q  R\tok");
}

TEST(LogLine, ResultsAndTheHeader) {
    EXPECT_EQ(LogResult(true, 5, u"ignored"), u"ok");
    EXPECT_EQ(LogResult(false, 5, u"拒绝访问。"), u"error 5: 拒绝访问。");
    EXPECT_EQ(LogResult(false, 3006, u""), u"error 3006");
    // A hash's NTSTATUS as such, in hexadecimal, with the text of its own table.
    EXPECT_EQ(LogResult(common::Failed(u"BCryptHashData", 0xC0000008ul, common::ErrorKind::kNtStatus), u"无效的句柄。"),
              u"NTSTATUS 0xC0000008: 无效的句柄。");
    EXPECT_EQ(LogResult(common::Succeeded(u"BCryptHashData"), u""), u"ok");
    EXPECT_EQ(LogHeader(kTime, u"1.0.0.1", u"\"C:\\pkg\\HBTInstaller.exe\" /quiet", 0x0804, true),
              u"2026-01-05 09:07:03.042\tHBTInstaller 1.0.0.1\t\"C:\\pkg\\HBTInstaller.exe\" /quiet\tlanguage 0x0804, "
              u"Chinese texts");
}

}  // namespace
}  // namespace hbt
