// Items and list entries given in English: the same items and bytes as the catalogue's names,
// and English messages for users of English.
#include <gtest/gtest.h>

#include "language_scope.h"
#include "catalog_fixture.h"
#include "core/command.h"
#include "core/text.h"
#include "core/texts.h"
#include "qdrset/core/cli.h"
#include "station/transcript.h"

namespace qdr::cli {
namespace {

using test::LanguageScope;

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// The build line of one argument, or the error.
std::string Build(const std::u16string& arg) {
    std::vector<Collected> out;
    std::u16string error;
    if (!CollectArguments(test::BuiltIn(), {arg}, nullptr, out, error)) return "error: " + U8(error);
    return U8(BuildLine(out[0].name, BuildMessage(out[0].item)));
}

TEST(EnglishInput, SameItemsAndBytesAsTheCatalogueNames) {
    const struct {
        std::u16string catalogue, english;
    } cases[] = {
        {u"设置打印浓度=3", u"Set print density=3"},
        {u"设置打印浓度=15", u"set PRINT density=15"},
        {u"设置语言=简体中文", u"Set language=Simplified Chinese"},
        {u"设置语言=日文汉字", u"set language=japanese KANJI"},
        {u"设置串口参数=9600,XON/XOFF,8位,无,偶校验,忽略",
         u"Set serial parameters=9600,XON/XOFF,8 bits,None,Even,Ignore"},
        {u"设置串口参数=115200,RTS/CTS,7位,有,奇校验,打印“？”",
         u"Set serial parameters=115200,RTS/CTS,7 bits,On,Odd,Print “?”"},
        {u"设置串口参数=19200,RTS/CTS,7位", u"设置串口参数=19200,rts/cts,7 bits"},  // mixed, and lists left out
        {u"设置关机时间=20分钟后自动关机", u"Set auto power-off=After 20 minutes"},
        {u"设置默认代码页=CP866 斯拉夫2", u"Set default code page=CP866 [Cyrillic 2]"},
        {u"设置默认代码页=Cp874", u"Set default code page=Cp874"},
        {u"设置黑标模式=标签纸", u"Set black mark mode=Label paper"},
        {u"设置蓝牙类型=打印机类型", u"Set Bluetooth type=Printer"},
        {u"清除开机LOGO", u"Clear power-on logo"},
        {u"进入设置模式", u"enter setting mode"},
        {u"设置NFC校验密码=a1b2c3", u"Set NFC password=a1b2c3"},
        {u"设置碳带长度=30000", u"Set ribbon length=30000"},
        {u"设置制造商名称=ABC", u"Set manufacturer name=ABC"},
        {u"打印位图=第八张", u"Print bitmap=Bitmap 8"},
    };
    for (const auto& c : cases) {
        const std::string expected = Build(c.catalogue);
        ASSERT_EQ(expected.find("error"), std::string::npos) << expected;
        EXPECT_EQ(Build(c.english), expected) << U8(c.english);
    }
}

TEST(EnglishInput, ProfilesTakeEnglishNamesToo) {
    std::vector<JobEntry> chinese, english;
    std::u16string error;
    ASSERT_TRUE(ProfileJobEntries(u"zh.txt", "设置打印浓度=3\n设置语言=简体中文\n清除开机LOGO\n", chinese, error));
    ASSERT_TRUE(ProfileJobEntries(
        u"en.txt", "Set print density=3\nset language=Simplified Chinese\nClear power-on logo\n", english, error));
    std::vector<Collected> a, b;
    ASSERT_TRUE(CollectJob(test::BuiltIn(), chinese, nullptr, a, error)) << U8(error);
    ASSERT_TRUE(CollectJob(test::BuiltIn(), english, nullptr, b, error)) << U8(error);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].name, a[i].name) << "the catalogue's name is the item's identity";
        EXPECT_EQ(BuildMessage(b[i].item), BuildMessage(a[i].item)) << U8(a[i].name);
    }
}

// What scripts read keeps the catalogue's names in every language.
TEST(EnglishInput, ScriptOutputKeepsTheCatalogueNames) {
    std::string zhList, enList, enBuild;
    {
        LanguageScope zh(Language::kChinese);
        zhList = U8(ListText(test::BuiltIn()));
    }
    LanguageScope en(Language::kEnglish);
    enList = U8(ListText(test::BuiltIn()));
    EXPECT_EQ(enList, zhList);
    EXPECT_EQ(Build(u"Set print density=3"), U8(u"设置打印浓度\t1B FD 02"));
}

TEST(EnglishMessages, RefusalsNameItemsAndEntriesInEnglish) {
    const struct {
        std::u16string arg;
        std::string chinese, english;
    } cases[] = {
        {u"Set print density=16", U8(u"设置打印浓度: “16” is not an option of “浓度”; choose one of “1”, “2”, “3”, "),
         "Set print density: “16” is not an option of “Print density”; choose one of “1”, “2”, “3”, "},
        {u"设置语言=Klingon", U8(u"设置语言: “Klingon” is not an option of “语言”; choose one of “西文”, “简体中文”"),
         "Set language: “Klingon” is not an option of “Language”; choose one of “Western”, “Simplified Chinese”"},
        {u"Set manufacturer name=", U8(u"“设置制造商名称”中还未填写！"),
         "“Set manufacturer name” has not been filled in."},
        {u"Set paper sensor=34", U8(u"设置纸传感器: 输入失败: 超过限制数值大小"),
         "Set paper sensor: Entry refused: The value is larger than the limit."},
        {u"Set printer model=" + std::u16string(33, u'x'),
         U8(u"设置打印机型号: 输入失败: 超过限制长度（最多 32 个字符）"),
         "Set printer model: Entry refused: The text is longer than the limit. (at most 32 characters)"},
        {u"Clear power-on logo=1", U8(u"清除开机LOGO takes no value"), "Clear power-on logo takes no value"},
        {u"Set print speed", "", ""},
        {u"Set print densities=3", U8(u"unknown item “Set print densities” (qdrset list shows the items)"),
         "unknown item “Set print densities” (qdrset list shows the items)"},
    };
    for (const auto& c : cases) {
        for (const Language language : {Language::kChinese, Language::kEnglish}) {
            LanguageScope scope(language);
            const std::string& expected = language == Language::kChinese ? c.chinese : c.english;
            const std::string got = Build(c.arg);
            if (expected.empty()) {
                EXPECT_EQ(got.find("error"), std::string::npos) << got;
            } else {
                EXPECT_EQ(got.substr(0, 7 + expected.size()), "error: " + expected) << U8(c.arg);
            }
        }
    }
}

TEST(EnglishMessages, ShowGivesEachEntryInBothLanguages) {
    const SettingItem serial = test::Item(u"设置串口参数");
    std::string zh, en;
    {
        LanguageScope scope(Language::kChinese);
        zh = U8(ShowText(u"设置串口参数", serial));
    }
    {
        LanguageScope scope(Language::kEnglish);
        en = U8(ShowText(u"设置串口参数", serial));
    }
    for (const std::u16string part : {u"item: 设置串口参数\n", u"english name: Set serial parameters\n",
                                      u"list “字符长度”, default “7位”:\n  “7位” (“7 bits”) = 0\n", u"  “1200” = 000\n",
                                      u"context: 打印机设置\n", u"usage: 设置串口参数=OPTION[,OPTION...]"})
        EXPECT_NE(zh.find(U8(part)), std::string::npos) << U8(part) << "\n" << zh;
    for (const std::u16string part :
         {u"item: 设置串口参数\n", u"english name: Set serial parameters\n",
          u"list “Data bits”, default “7 bits”:\n  “7 bits” (“7位”) = 0\n", u"  “1200” = 000\n", u"context: Printer\n",
          u"usage: \"Set serial parameters=OPTION[,OPTION...]\" (in list order"})
        EXPECT_NE(en.find(U8(part)), std::string::npos) << U8(part) << "\n" << en;

    LanguageScope scope(Language::kEnglish);
    const std::string sensor = U8(ShowText(u"设置纸传感器", test::Item(u"设置纸传感器")));
    EXPECT_NE(sensor.find("entry “Paper sensor value”: digits, value 0 to 33\n"), std::string::npos) << sensor;
    EXPECT_NE(sensor.find("tip: Note: the value is from 0 to 33.\n"), std::string::npos) << sensor;
}

// In the pseudo-translation every line of show is marked: none comes from outside the tables.
TEST(EnglishMessages, ShowHasNoTextOutsideTheTables) {
    LanguageScope scope(Language::kPseudo);
    for (const auto& [name, item] : test::BuiltIn()) {
        const std::u16string text = ShowText(name, item);
        size_t start = 0;
        for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
            const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
            EXPECT_NE(line.find(u'['), std::u16string_view::npos) << U8(name) << ": " << U8(line);
            EXPECT_NE(line.find(u']'), std::u16string_view::npos) << U8(name) << ": " << U8(line);
        }
    }
}

// Every kind of transcript line, pseudo-translated, is marked.
TEST(EnglishMessages, TranscriptHasNoTextOutsideTheTables) {
    class Scripted final : public PrinterChannel {
    public:
        common::Status Open(const PrinterPort&) override { return common::Failed(u"CreateFileW", 2); }
        Transfer WriteChunked(const uint8_t*, int32_t length, uint32_t, int32_t) override {
            ++writes;
            if (writes == 1) return Transfer{length, 0, {}};
            if (writes == 2) return Transfer{0, length, {}};
            return Transfer{1, 0, common::Failed(u"WriteFile", 5)};
        }
        Transfer Read(uint8_t* buffer, int32_t, uint32_t) override {
            ++reads;
            if (reads == 1) {
                buffer[0] = 'O', buffer[1] = 'K';
                return Transfer{2, 0, {}};
            }
            if (reads == 2) return Transfer{};
            return Transfer{0, 0, common::Failed(u"ReadFile", 995)};
        }
        void Close() override {}
        std::vector<common::Status> TakeLateWrites() override {
            return {common::Succeeded(), common::Failed(u"GetOverlappedResult", 31)};
        }
        int writes = 0, reads = 0;
    } inner;
    LanguageScope scope(Language::kPseudo);
    std::vector<std::u16string> lines;
    station::TranscriptChannel transcript(inner, [&](const std::u16string& line) { lines.push_back(line); });
    const uint8_t bytes[] = {0x1B, 0x16, 0x00};
    uint8_t answer[8] = {};
    transcript.Open(PrinterPort{kPortCom, 9600, 3});
    transcript.Open(PrinterPort{kPortUsb, 9600, 0});
    for (int i = 0; i < 3; ++i) {
        transcript.WriteChunked(bytes, 3, 1000, 0);
        transcript.Read(answer, 8, 1000);
    }
    transcript.TakeLateWrites();
    transcript.Close();
    ASSERT_EQ(lines.size(), 11u);
    for (const std::u16string& line : lines) {
        EXPECT_EQ(line.substr(0, 3), u"  [") << U8(line);
        EXPECT_EQ(line.back(), u']') << U8(line);
    }
}

}  // namespace
}  // namespace qdr::cli
