#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "catalog_fixture.h"
#include "core/ansi.h"
#include "core/command.h"
#include "core/text.h"

namespace qdr {
namespace {

using test::Control;
using test::Item;

Bytes Hex(std::u16string_view text) { return HexTextToBytes(text); }

PanelEntry Entry(std::u16string edit, std::vector<std::u16string> choices = {}, const MonoBitmap* bitmap = nullptr) {
    return PanelEntry{std::move(edit), std::move(choices), bitmap};
}
PanelEntry Choose(std::vector<std::u16string> choices, const MonoBitmap* bitmap = nullptr) {
    return Entry(u"", std::move(choices), bitmap);
}

MonoBitmap Picture(int32_t width, int32_t height) {
    MonoBitmap b;
    const auto file = test::MakeBmp({width, height, 1, 0x00});
    EXPECT_EQ(ConvertBitmapFile(file.data(), file.size(), kDownloadBitmapLimits, b), kBitmapOk);
    return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every worked example: item, what was entered, the message bytes.
TEST(CommandBuilder, WorkedExamples) {
    const MonoBitmap download = Picture(384, 100);
    const MonoBitmap logo = Picture(200, 40);
    ASSERT_EQ(download.stride, 48);
    ASSERT_EQ(logo.stride, 28);
    const struct {
        std::u16string item;
        PanelEntry entry;
        Bytes expected;
    } cases[] = {
        {u"进入设置模式", Entry(u""), Hex(u"1B 09")},
        {u"设置打印浓度", Choose({u"3"}), Hex(u"1B FD 02")},
        {u"设置蓝牙类型", Choose({u"打印机类型"}), Hex(u"1B 14 06 30 34 30 36 38 30")},
        {u"设置纸传感器", Entry(u"20"), Hex(u"1B 28 32 30")},
        {u"设置纸传感器", Entry(u"007"), Hex(u"1B 28 30 30 37")},
        {u"设置制造商名称", Entry(u"ABC"), Hex(u"1B 1B 03 41 42 43")},
        {u"设置串口参数", Choose({u"9600", u"XON/XOFF", u"8位", u"无", u"偶校验", u"忽略"}), Hex(u"1B 23 33")},
        {u"设置串口参数", Choose({u"9600", u"XON/XOFF", u"7位", u"无", u"偶校验", u"忽略"}), Hex(u"1B 23 23")},
        {u"设置串口参数", Choose({u"1200", u"XON/XOFF", u"7位", u"有", u"偶校验", u"忽略"}), Hex(u"1B 23 00")},
        {u"设置串口参数", Choose({u"115200", u"RTS/CTS", u"8位", u"有", u"奇校验", u"打印“？”"}), Hex(u"1B 23 DF")},
        {u"下载位图", Choose({u"第二张"}, &download), Concat(Hex(u"1B FE 01 30 00 64 00"), Bytes(4800, 0xFF))},
        {u"下载位图", Choose({u"第九张"}, &download),  // the tab after the slot code is skipped
         Concat(Hex(u"1B FE 08 30 00 64 00"), Bytes(4800, 0xFF))},
        {u"设置开机LOGO", Choose({}, &logo), Concat(Hex(u"1D 28 4C 64 04 30 30 1C 28"), logo.raster)},
        {u"清除开机LOGO", Entry(u""), Hex(u"1D 28 4C 02 00 31 30")},
        {u"设置NFC校验密码", Entry(u"a1b2c3"), Hex(u"1D 28 4C 08 00 32 30 61 31 62 32 63 33")},
        {u"设置碳带长度", Entry(u"30000"), Hex(u"1D 28 4C 06 00 33 30 00 00 75 30")},
        {u"设置碳带长度", Entry(u"1"), Hex(u"1D 28 4C 06 00 33 30 00 00 00 01")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.item));
        SettingItem item = Item(c.item);
        ASSERT_EQ(CollectValue(item, c.entry), CollectResult::Ok);
        EXPECT_EQ(BuildMessage(item), c.expected);
    }
}

TEST(CommandBuilder, LogoLengthPrefixAtTheLimit) {
    const MonoBitmap logo = Picture(1024, 48);
    SettingItem item = Item(u"设置开机LOGO");
    ASSERT_EQ(CollectValue(item, Choose({}, &logo)), CollectResult::Ok);
    const Bytes msg = BuildMessage(item);
    ASSERT_EQ(msg.size(), 3u + 2 + 6148 - 0);
    EXPECT_EQ(msg[3], 0x04);  // n = 4 + 6144 = 6148
    EXPECT_EQ(msg[4], 0x18);
    EXPECT_EQ(msg[7], 128);  // xL; only the low bytes are sent
    EXPECT_EQ(msg[8], 48);
}

TEST(CommandBuilder, CollectResults) {
    const struct {
        std::u16string item;
        PanelEntry entry;
        CollectResult result;
    } cases[] = {
        {u"设置打印浓度", Choose({u""}), CollectResult::Missing},
        {u"设置打印浓度", Choose({}), CollectResult::Missing},
        {u"设置纸传感器", Entry(u""), CollectResult::Missing},
        {u"设置纸传感器", Entry(u"34"), CollectResult::Invalid},
        {u"设置纸传感器", Entry(u"33"), CollectResult::Ok},
        {u"设置纸传感器", Entry(u"0"), CollectResult::Ok},
        {u"设置纸传感器", Entry(u"-1"), CollectResult::Invalid},
        {u"设置蓝牙密码", Entry(u"abc"), CollectResult::Invalid},
        {u"设置蓝牙密码", Entry(u"abcd"), CollectResult::Ok},
        {u"设置制造商名称", Entry(std::u16string(32, u'x')), CollectResult::Ok},
        {u"设置制造商名称", Entry(std::u16string(33, u'x')), CollectResult::Invalid},
        {u"设置蓝牙名称", Entry(std::u16string(255, u'x')), CollectResult::Ok},
        {u"设置蓝牙名称", Entry(std::u16string(256, u'x')), CollectResult::Invalid},   // one length byte
        {u"设置蓝牙名称", Entry(std::u16string(128, u'设')), CollectResult::Invalid},  // 256 ANSI bytes
        {u"设置串口参数", Choose({u"9600", u"", u"8位", u"无", u"偶校验", u"忽略"}), CollectResult::Invalid},
        {u"下载位图", Choose({u"第一张"}), CollectResult::Missing},
        {u"设置开机LOGO", Entry(u""), CollectResult::Missing},
        {u"清除开机LOGO", Entry(u""), CollectResult::Ok},
        {u"设置NFC校验密码", Entry(u"12345"), CollectResult::Invalid},
        {u"设置NFC校验密码", Entry(u"设置密码设置"), CollectResult::Ok},
        {u"设置NFC校验密码", Entry(u""), CollectResult::Missing},
        {u"设置碳带长度", Entry(u"0"), CollectResult::Invalid},
        {u"设置碳带长度", Entry(u"30001"), CollectResult::Invalid},
        {u"设置碳带长度", Entry(u"abc"), CollectResult::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.item + u" / " + c.entry.editText));
        SettingItem item = Item(c.item);
        item.value = u"before";
        EXPECT_EQ(CollectValue(item, c.entry), c.result);
        if (c.result != CollectResult::Ok) {
            EXPECT_EQ(item.value, u"before");
        }
    }
}

TEST(CommandBuilder, DownloadBitmapNeedsASlotCode) {
    const MonoBitmap b = Picture(8, 1);
    SettingItem item = Item(u"下载位图");
    item.controls[0].cmd.clear();  // the first slot has no code
    EXPECT_EQ(CollectValue(item, Choose({u"第一张"}, &b)), CollectResult::Missing);
    EXPECT_EQ(CollectValue(item, Choose({u"第十张"}, &b)), CollectResult::Missing);
}

TEST(CommandBuilder, ChoiceTakesTheLastControlOfThatName) {
    SettingItem item;
    item.type = Choice;
    item.cmd = u"1B 01";
    item.controls = {Control(u"combohead", u"a", u"01"), Control(u"combo", u"b", u"02"), Control(u"tip", u"a", u"03")};
    ASSERT_EQ(CollectValue(item, Choose({u"a"})), CollectResult::Ok);
    EXPECT_EQ(BuildMessage(item), Hex(u"1B 01 03"));
}

TEST(CommandBuilder, NumberCheckAppliesToTextWithLimits) {
    SettingItem item;
    item.type = Text;
    item.cmd = u"01";
    item.controls = {Control(u"edit")};
    item.controls[0].max = 5;
    EXPECT_EQ(CollectValue(item, Entry(u"6a")), CollectResult::Invalid);
    EXPECT_EQ(CollectValue(item, Entry(u"5a")), CollectResult::Ok);
    // Only minlength: every non-empty text is too long.
    item.controls = {Control(u"edit")};
    item.controls[0].minlength = 2;
    EXPECT_EQ(CollectValue(item, Entry(u"abc")), CollectResult::Invalid);
    // The last edit control holds the limits.
    item.controls = {Control(u"edit"), Control(u"edit")};
    item.controls[0].length = 2;
    EXPECT_EQ(CollectValue(item, Entry(u"abc")), CollectResult::Ok);
}

TEST(CommandBuilder, OddDigitsPairAcrossCmdAndValue) {
    SettingItem item;
    item.cmd = u"1B 0";
    item.value = u"9AB";
    const struct {
        int type;
        Bytes expected;
    } cases[] = {
        {BareCommand, Hex(u"1B")},
        {Choice, Hex(u"1B 09 AB")},
        {ClearLogo, Hex(u"1B 09 AB")},
        {Number, Hex(u"1B 39 41 42")},
        {Text, Hex(u"1B 03 39 41 42")},
        {SerialParams, Hex(u"1B 39")},
        {10, Bytes{}},
        {-1, Bytes{}},
    };
    for (const auto& c : cases) {
        item.type = c.type;
        EXPECT_EQ(BuildMessage(item), c.expected) << c.type;
    }
}

TEST(CommandBuilder, TextLengthCountsAnsiBytes) {
    SettingItem item = Item(u"设置制造商名称");
    ASSERT_EQ(CollectValue(item, Entry(u"打印A")), CollectResult::Ok);
    EXPECT_EQ(BuildMessage(item), Hex(u"1B 1B 05 B4 F2 D3 A1 41"));  // CP936
}

TEST(CommandBuilder, SerialByteIsSentUnconverted) {
    SettingItem item = Item(u"设置串口参数");
    ASSERT_EQ(CollectValue(item, Choose({u"1200", u"XON/XOFF", u"7位", u"有", u"偶校验", u"打印“？”"})),
              CollectResult::Ok);
    EXPECT_EQ(item.value, std::u16string(1, char16_t{0x80}));
    EXPECT_EQ(BuildMessage(item), Hex(u"1B 23 80"));
}

TEST(CommandBuilder, Messages) {
    EXPECT_EQ(MissingMessage(u"设置语言"), u"“设置语言”中还未填写！");
    EXPECT_EQ(InvalidMessage(u"设置语言"), u"“设置语言”项目中填写的参数不对！");
}

}  // namespace
}  // namespace qdr
