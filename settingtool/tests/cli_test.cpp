#include <gtest/gtest.h>

#include <map>

#include "bmp_fixture.h"
#include "catalog_fixture.h"
#include "core/command.h"
#include "core/text.h"
#include "qdrset/core/cli.h"
#include "station/transcript.h"

namespace qdr::cli {
namespace {

class CliTest : public ::testing::Test {
protected:
    std::map<std::u16string, std::vector<uint8_t>> files;
    FileReader reader = [this](const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string& reason) {
        auto it = files.find(path);
        if (it == files.end()) {
            reason = u"not found";
            return false;
        }
        bytes = it->second;
        return true;
    };

    // The build line, or the error when collecting fails.
    std::u16string Build(const std::u16string& arg) {
        std::vector<Collected> out;
        std::u16string error;
        if (!CollectArguments(test::BuiltIn(), {arg}, reader, out, error)) return u"error: " + error;
        return BuildLine(out[0].name, BuildMessage(out[0].item));
    }
};

TEST_F(CliTest, BuildsWhatSetWouldSend) {
    files[u"logo.bmp"] = test::MakeBmp({200, 40});
    files[u"pic.bmp"] = test::MakeBmp({8, 1, 1, 0x0F});
    const struct {
        std::u16string arg, line;
    } cases[] = {
        {u"进入设置模式", u"进入设置模式\t1B 09"},
        {u"设置打印浓度=3", u"设置打印浓度\t1B FD 02"},
        {u"设置打印浓度", u"设置打印浓度\t1B FD 00"},  // the list's default
        {u"设置蓝牙类型=打印机类型", u"设置蓝牙类型\t1B 14 06 30 34 30 36 38 30"},
        {u"设置纸传感器=20", u"设置纸传感器\t1B 28 32 30"},
        {u"设置制造商名称=ABC", u"设置制造商名称\t1B 1B 03 41 42 43"},
        {u"设置串口参数=9600,XON/XOFF,8位", u"设置串口参数\t1B 23 33"},
        {u"设置串口参数", u"设置串口参数\t1B 23 23"},
        {u"下载位图=第二张,pic.bmp", u"下载位图\t1B FE 01 04 00 01 00 F0 0F 0F 0F"},
        {u"清除开机LOGO", u"清除开机LOGO\t1D 28 4C 02 00 31 30"},
        {u"设置NFC校验密码=123456", u"设置NFC校验密码\t1D 28 4C 08 00 32 30 31 32 33 34 35 36"},
        {u"设置碳带长度=30000", u"设置碳带长度\t1D 28 4C 06 00 33 30 00 00 75 30"},
        // Refusals: Set's messages, the balloon's text, the conversion's text.
        {u"设置纸传感器", u"error: “设置纸传感器”中还未填写！"},
        {u"设置蓝牙密码=abc", u"error: “设置蓝牙密码”项目中填写的参数不对！"},
        {u"设置纸传感器=40", u"error: 设置纸传感器: 输入失败: 超过限制数值大小"},
        {u"设置碳带长度=12a", u"error: 设置碳带长度: 输入失败: 只能输入数字"},
        {u"设置NFC校验密码=1234567", u"error: 设置NFC校验密码: 输入失败: 超过限制长度（最多 6 个字符）"},
        {u"下载位图=第二张", u"error: “下载位图”中还未填写！"},
        {u"设置开机LOGO=missing.bmp", u"error: 设置开机LOGO: cannot read missing.bmp: not found"},
        {u"设置开机LOGO", u"error: “设置开机LOGO”中还未填写！"},
        {u"清除开机LOGO=1", u"error: 清除开机LOGO takes no value"},
        {u"设置打印浓度=16",
         u"error: 设置打印浓度: “16” is not an option of “浓度”; choose one of “1”, “2”, “3”, “4”, "
         u"“5”, “6”, “7”, “8”, “9”, “10”, “11”, “12”, “13”, “14”, “15”"},
        {u"设置串口参数=1,2,3,4,5,6,7", u"error: 设置串口参数 takes at most 6 options separated by \",\""},
        {u"no such item=1", u"error: unknown item “no such item” (qdrset list shows the items)"},
        // Checked as a profile's line is, not sent cut at the malformed piece ("Shop{n:1}").
        {u"设置蓝牙名称=Shop{n:1}-A",
         u"error: 设置蓝牙名称: “{n:1}” is not a placeholder: write {n} for the unit number, or {n:0W} for W digits "
         u"with leading zeros (W from 1 to 20); write {{ and }} for braces"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(Build(c.arg)), Utf16ToUtf8(c.line));

    const std::u16string logo = Build(u"设置开机LOGO=logo.bmp");
    EXPECT_EQ(logo.substr(0, 35), u"设置开机LOGO\t1D 28 4C 64 04 30 30 1C 28");
}

TEST_F(CliTest, BitmapRefusalIsTheConversionText) {
    files[u"wide.bmp"] = test::MakeBmp({1025, 8});
    files[u"deep.bmp"] = test::MakeBmp({8, 1, 24});
    EXPECT_EQ(Build(u"设置开机LOGO=wide.bmp"), u"error: 位图宽度超过限制！");
    EXPECT_EQ(Build(u"下载位图=第一张,deep.bmp"), u"error: 该功能仅支持单色位图！");
}

TEST_F(CliTest, FirstFailureStops) {
    std::vector<Collected> out;
    std::u16string error;
    EXPECT_FALSE(
        CollectArguments(test::BuiltIn(), {u"设置打印浓度=3", u"设置纸传感器", u"nothing"}, reader, out, error));
    EXPECT_EQ(error, u"“设置纸传感器”中还未填写！");
}

TEST(JobFile, LinesCommentsAndBom) {
    std::vector<JobEntry> job;
    std::u16string error;
    ASSERT_TRUE(ProfileJobEntries(
        u"job.txt", "\xEF\xBB\xBF# profile\r\n设置打印浓度=3\r\n\r\n   \n  # indented comment\n设置语言=西文", job,
        error));
    ASSERT_EQ(job.size(), 2u);
    EXPECT_EQ(job[0].arg.item, u"设置打印浓度");
    EXPECT_EQ(job[0].arg.value, u"3");
    EXPECT_EQ(job[0].origin, u"job.txt line 2");
    EXPECT_EQ(job[1].arg.item, u"设置语言");
    EXPECT_EQ(job[1].origin, u"job.txt line 6");
    job.clear();
    EXPECT_TRUE(ProfileJobEntries(u"job.txt", "", job, error));
    EXPECT_TRUE(job.empty());
}

// A profile's lines: refusals name the file and the line; bitmaps are found beside it.
TEST_F(CliTest, ProfileLines) {
    files[u"C:\\jobs\\logo.bmp"] = test::MakeBmp({200, 40});
    auto collect = [&](const std::string& text) -> std::u16string {
        std::vector<JobEntry> job;
        std::u16string error;
        if (!ProfileJobEntries(u"C:\\jobs\\shop.qdrprofile", text, job, error)) return u"error: " + error;
        std::vector<Collected> out;
        if (!CollectJob(test::BuiltIn(), job, reader, out, error)) return u"error: " + error;
        std::u16string lines;
        for (const Collected& c : out) lines += BuildLine(c.name, BuildMessage(c.item)).substr(0, 40) + u"|";
        return lines;
    };
    EXPECT_EQ(Utf16ToUtf8(collect("# qdrset profile 1\n设置打印浓度=3\n设置开机LOGO=logo.bmp\n")),
              Utf16ToUtf8(u"设置打印浓度\t1B FD 02|设置开机LOGO\t1D 28 4C 64 04 30 30 1C 28 FF F|"));
    const struct {
        std::string text;
        std::u16string error;
    } refusals[] = {
        {"# qdrset profile 3\n",
         u"error: C:\\jobs\\shop.qdrprofile line 1: the profile is written in format version 3; "
         u"this program reads versions 1 to 2 only"},
        {"设置打印浓度=3\n\n设置纸传感器\n", u"error: C:\\jobs\\shop.qdrprofile line 3: “设置纸传感器”中还未填写！"},
        {"设置打印浓度=3\n没有这项=1\n",
         u"error: C:\\jobs\\shop.qdrprofile line 2: unknown item “没有这项” (qdrset list shows the items)"},
        {"设置开机LOGO=other.bmp\n",
         u"error: C:\\jobs\\shop.qdrprofile line 1: 设置开机LOGO: cannot read C:\\jobs\\other.bmp: not found"},
    };
    for (const auto& r : refusals) EXPECT_EQ(Utf16ToUtf8(collect(r.text)), Utf16ToUtf8(r.error));
}

// Arguments and profiles in the order given; the first profile that cannot be read or is
// refused stops the job.
TEST_F(CliTest, JobFromArgumentsAndProfiles) {
    auto bytes = [](std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    files[u"C:\\jobs\\a.qdrprofile"] = bytes("a=1\nb\n");
    files[u"C:\\jobs\\new.qdrprofile"] = bytes("# qdrset profile 9\n");
    auto read = [&](std::vector<JobSource> sources) -> std::string {
        std::vector<JobEntry> job;
        std::u16string error;
        if (!ReadJob(sources, reader, job, error)) return "error: " + Utf16ToUtf8(error);
        std::string out;
        for (const JobEntry& e : job)
            out += Utf16ToUtf8(e.arg.item) + (e.arg.hasValue ? "=" + Utf16ToUtf8(e.arg.value) : "") + " (" +
                   Utf16ToUtf8(e.origin) + ";" + Utf16ToUtf8(e.folder) + ") ";
        return out;
    };
    const struct {
        std::vector<JobSource> sources;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{{false, u"x=1=2"}, {false, u"y"}}, "x=1=2 (;) y (;) "},
        {{{false, u"x"}, {true, u"C:\\jobs\\a.qdrprofile"}, {false, u"z="}},
         "x (;) a=1 (C:\\jobs\\a.qdrprofile line 1;C:\\jobs\\) b (C:\\jobs\\a.qdrprofile line 2;C:\\jobs\\) z= (;) "},
        {{{false, u"x"}, {true, u"C:\\jobs\\gone.qdrprofile"}},
         "error: cannot read job file C:\\jobs\\gone.qdrprofile: not found"},
        // A batch's arguments are checked too, before any unit.
        {{{false, u"x=1"}, {false, u"设置蓝牙名称=Shop{n:1}-A"}},
         "error: 设置蓝牙名称: “{n:1}” is not a placeholder: write {n} for the unit number, or {n:0W} for W digits "
         "with leading zeros (W from 1 to 20); write {{ and }} for braces"},
        {{{true, u"C:\\jobs\\new.qdrprofile"}, {true, u"C:\\jobs\\gone.qdrprofile"}},
         "error: C:\\jobs\\new.qdrprofile line 1: the profile is written in format version 9; this program reads "
         "versions 1 to 2 only"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.sources), c.expected);
}

TEST(JobPlaceholders, FilledPerUnitRefusedOutsideABatch) {
    std::vector<JobEntry> job, literal;
    std::u16string error;
    ASSERT_TRUE(ProfileJobEntries(
        u"p.txt", "# qdrset profile 2\n设置打印浓度=3\n设置蓝牙名称=Shop-{n:03}\n设置制造商名称=A{{n}}\n", job, error));
    EXPECT_FALSE(LiteralJob(job, literal, error));
    EXPECT_EQ(Utf16ToUtf8(error),
              Utf16ToUtf8(u"p.txt line 3: “设置蓝牙名称” holds a {n} placeholder, which only qdrset "
                          u"set --batch fills in (write {{ and }} for braces)"));
    const std::vector<JobEntry> unit7 = ExpandJob(job, 7);
    EXPECT_EQ(unit7[1].arg.value, u"Shop-007");
    EXPECT_EQ(unit7[2].arg.value, u"A{n}") << "escaped braces are text";

    job.erase(job.begin() + 1);
    ASSERT_TRUE(LiteralJob(job, literal, error));
    EXPECT_EQ(literal[1].arg.value, u"A{n}");
}

TEST(CliText, ListAndShow) {
    const std::u16string list = ListText(test::BuiltIn());
    // Five columns as scripts read them, then the English name.
    EXPECT_EQ(list.substr(0, list.find(u'\n')), u"打印机设置\t下载位图\t5\t1\t\tDownload bitmap");
    EXPECT_NE(list.find(u"蓝牙设置\t退出设置模式\t0\t0\t1\tExit setting mode\n"), std::u16string::npos);

    const std::u16string show = ShowText(u"设置串口参数", test::Item(u"设置串口参数"));
    EXPECT_NE(show.find(u"list “波特率”, default “9600”:\n  “1200” = 000\n"), std::u16string::npos)
        << Utf16ToUtf8(show);
    EXPECT_NE(show.find(u"sent: in setting mode"), std::u16string::npos);
    const std::u16string sensor = ShowText(u"设置纸传感器", test::Item(u"设置纸传感器"));
    EXPECT_NE(sensor.find(u"entry “纸传感器值”: digits, value 0 to 33\n"), std::u16string::npos) << Utf16ToUtf8(sensor);
    EXPECT_NE(sensor.find(u"tip: 注：设置数值大小范围在0-33之间。\n"), std::u16string::npos);
}

}  // namespace
}  // namespace qdr::cli

namespace qdr::cli {
namespace {

class NullChannel final : public PrinterChannel {
public:
    common::Status Open(const PrinterPort&) override { return common::Succeeded(); }
    Transfer WriteChunked(const uint8_t*, int32_t length, uint32_t, int32_t) override {
        return Transfer{length, 0, {}};
    }
    Transfer Read(uint8_t*, int32_t, uint32_t) override { return Transfer{}; }
    void Close() override {}
};

// Passwords never reach the transcript: the command code shows, the rest is "****".
TEST(Transcript, SecretsAreMasked) {
    NullChannel inner;
    std::vector<std::u16string> lines;
    station::TranscriptChannel transcript(inner, [&](const std::u16string& line) { lines.push_back(line); });
    std::vector<Collected> job;
    std::u16string error;
    ASSERT_TRUE(CollectArguments(
        test::BuiltIn(), {u"设置蓝牙密码=abcd", u"设置NFC校验密码=a1b2c3", u"设置蓝牙名称=abcd"}, nullptr, job, error));
    for (const Collected& c : job) transcript.HideSecretOf(c.name, c.item);
    for (const Collected& c : job) {
        const Bytes message = BuildMessage(c.item);
        transcript.WriteChunked(message.data(), static_cast<int32_t>(message.size()), 1000, 0);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Utf16ToUtf8(lines[0].substr(0, lines[0].find(u" ("))), "  sent 7 bytes: 1B 10 ****");
    EXPECT_EQ(Utf16ToUtf8(lines[1].substr(0, lines[1].find(u" ("))), "  sent 13 bytes: 1D 28 4C ****");
    EXPECT_EQ(Utf16ToUtf8(lines[2].substr(0, lines[2].find(u" ("))), "  sent 7 bytes: 1B 13 04 61 62 63 64");
}

}  // namespace
}  // namespace qdr::cli
