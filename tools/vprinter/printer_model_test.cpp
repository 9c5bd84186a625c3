#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/command.h"
#include "core/hex_text.h"
#include "posix/ansi_iconv.h"
#include "printer_model.h"

namespace vprinter {
namespace {

qdr::SettingCatalog BuiltIn() {
    std::ifstream f(QDR_BUILTIN_CATALOG, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string xml = s.str();
    qdr::SettingCatalog c;
    qdr::ParseCatalogText(xml.data(), xml.size(), c);
    return c;
}

class PrinterModelTest : public ::testing::Test {
protected:
    PrinterModel printer{BuiltIn(), qdr::MakeIconvAnsiCodec("CP936")};

    Reaction Send(std::u16string_view hex) { return printer.Handle(qdr::HexTextToBytes(hex)); }
};

TEST_F(PrinterModelTest, SettingModeAndDecodedValues) {
    EXPECT_EQ(Send(u"1B FD 02").answer, "ERROR");  // setting-mode command outside setting mode
    EXPECT_EQ(Send(u"1B 09").answer, "OK");
    EXPECT_TRUE(printer.InSettingMode());
    const struct {
        std::u16string hex;
        const char* command;
        nlohmann::json value;
    } cases[] = {
        {u"1B FD 02", "设置打印浓度", "3"},
        {u"1B 28 32 30", "设置纸传感器", "20"},
        {u"1B 1B 03 41 42 43", "设置制造商名称", "ABC"},
        {u"1B 1B 04 B4 F2 D3 A1", "设置制造商名称", "打印"},
        {u"1B 23 33",
         "设置串口参数",
         {{"波特率", "9600"},
          {"握手协议", "XON/XOFF"},
          {"字符长度", "8位"},
          {"校验", "无"},
          {"校验方式", "偶校验"},
          {"错误处理方式", "忽略"}}},
        {u"1B FE 01 01 00 02 00 FF 00",
         "下载位图",
         {{"slot", "第二张"}, {"stride", 1}, {"rows", 2}, {"rasterBytes", 2}}},
    };
    for (const auto& c : cases) {
        const Reaction r = Send(c.hex);
        EXPECT_EQ(r.answer, "OK") << c.command;
        EXPECT_EQ(r.log["command"], c.command);
        EXPECT_EQ(nlohmann::json(r.log["value"]), c.value) << r.log.dump();
        EXPECT_EQ(r.log["mode"], "setting");
    }
    EXPECT_EQ(Send(u"1B 15").answer, "OK");
    EXPECT_FALSE(printer.InSettingMode());
    // Commands sent after setting mode.
    EXPECT_EQ(Send(u"1D 28 4C 06 00 33 30 00 00 75 30").log["value"], 30000);
    EXPECT_EQ(Send(u"1D 28 4C 02 00 31 30").log["command"], "清除开机LOGO");
    EXPECT_EQ(Send(u"1D 28 4C 08 00 32 30 31 32 33 34 35 36").log["value"], "123456");
    EXPECT_EQ(Send(u"1B 14 06 30 34 30 36 38 30").log["value"], "打印机类型");
    EXPECT_EQ(printer.Settings()["设置打印浓度"], "3");
    EXPECT_EQ(printer.Settings()["设置碳带长度"], 30000);
}

TEST_F(PrinterModelTest, MalformedAndUnknownMessagesAreRefused) {
    Send(u"1B 09");
    for (std::u16string hex : {u"1B 1B 05 41 42", u"1B FE 00 02 00 01 00 FF", u"1D 28 4C 07 00 33 30 00 00 75 30",
                               u"1B FD 63", u"42 42", u"1B 23"}) {
        const Reaction r = Send(hex);
        EXPECT_EQ(r.answer, "ERROR") << r.log.dump();
    }
    EXPECT_TRUE(printer.Settings().empty());
}

TEST_F(PrinterModelTest, Faults) {
    Fault f;
    ASSERT_TRUE(ParseFault("late:1500", f));
    EXPECT_EQ(f.kind, Fault::kLate);
    EXPECT_EQ(f.delayMs, 1500);
    ASSERT_TRUE(ParseFault("split", f));
    EXPECT_EQ(f.delayMs, 300);
    EXPECT_FALSE(ParseFault("late", f));
    EXPECT_FALSE(ParseFault("loud", f));

    Send(u"1B 09");
    printer.SetFault("设置语言", {Fault::kError, 0});
    printer.SetFault("设置打印速度", {Fault::kSilent, 0});
    EXPECT_EQ(Send(u"1B 16 01").answer, "ERROR");
    const Reaction silent = Send(u"1B 2D 01");
    EXPECT_EQ(silent.answer, "");
    EXPECT_EQ(silent.log["fault"], "silent");
    EXPECT_EQ(printer.Settings().count("设置语言"), 0u);
    printer.Reset();
    EXPECT_FALSE(printer.InSettingMode());
    EXPECT_EQ(Send(u"1B 09").answer, "OK");
    EXPECT_EQ(Send(u"1B 16 01").answer, "OK");
}

}  // namespace
}  // namespace vprinter
