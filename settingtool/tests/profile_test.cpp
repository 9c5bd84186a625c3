#include "core/profile.h"

#include <gtest/gtest.h>

#include <map>

#include "bmp_fixture.h"
#include "catalog_fixture.h"
#include "core/text.h"

namespace qdr {
namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// "3:item=value" per line read, "3:item" for a line without "=", or "error 3: reason".
std::string Describe(std::string_view bytes) {
    std::vector<ProfileLine> lines;
    ProfileError error;
    if (!ParseProfile(bytes, lines, error)) return "error " + U8(ProfileErrorText(error));
    std::string out;
    for (const ProfileLine& l : lines) {
        if (!out.empty()) out += " | ";
        out += std::to_string(l.line) + ":" + U8(l.item) + (l.hasValue ? "=" + U8(l.value) : "");
    }
    return out;
}

TEST(Profile, ParseTable) {
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"LF", "设置打印浓度=3\n设置语言=西文\n", "1:设置打印浓度=3 | 2:设置语言=西文"},
        {"CRLF and a byte-order mark", "\xEF\xBB\xBF设置打印浓度=3\r\n设置语言=西文\r\n",
         "1:设置打印浓度=3 | 2:设置语言=西文"},
        {"no newline at the end", "设置打印浓度=3", "1:设置打印浓度=3"},
        {"the version line", "# qdrset profile 1\r\n设置打印浓度=3\r\n", "2:设置打印浓度=3"},
        {"the version line after a byte-order mark", "\xEF\xBB\xBF# qdrset profile 1\n清除开机LOGO\n",
         "2:清除开机LOGO"},
        {"version 2", "# qdrset profile 2\n设置打印浓度=3\n", "2:设置打印浓度=3"},
        {"a newer version", "# qdrset profile 3\n设置打印浓度=3\n",
         "error line 1: the profile is written in format version 3; this program reads versions 1 to 2 only"},
        {"a much newer version", "# qdrset profile 1000\r\n",
         "error line 1: the profile is written in format version 1000; this program reads versions 1 to 2 only"},
        {"no version number", "# qdrset profile x\n", "error line 1: “x” is not a profile format version"},
        {"version 0", "# qdrset profile 0\n", "error line 1: “0” is not a profile format version"},
        {"a version line later is a comment", "设置打印浓度=3\n# qdrset profile 9\n", "1:设置打印浓度=3"},
        {"comments, blanks and line numbers", "# a profile\n\n   \n  # indented\n设置语言=西文\n\t\n设置打印浓度=3\n",
         "5:设置语言=西文 | 7:设置打印浓度=3"},
        {"blanks around the name go, blanks in the value stay", "  设置蓝牙名称 \t= Shop 1 \r\n",
         "1:设置蓝牙名称= Shop 1 "},
        {"no value and an empty value", "清除开机LOGO\n设置蓝牙名称=\n", "1:清除开机LOGO | 2:设置蓝牙名称="},
        {"the value holds '=' and '#'", "设置蓝牙名称=a=b#c\n", "1:设置蓝牙名称=a=b#c"},
        {"a relative bitmap path is kept as written", "设置开机LOGO=logos\\shop.bmp\n",
         "1:设置开机LOGO=logos\\shop.bmp"},
        {"placeholders", "# qdrset profile 2\n设置蓝牙名称=Shop-{n:03}\n设置制造商名称={n}{name}\n",
         "2:设置蓝牙名称=Shop-{n:03} | 3:设置制造商名称={n}{name}"},
        // Version 1 had no brace escapes: its braces stand for themselves, in today's form.
        {"version 1: braces are braces", "# qdrset profile 1\n设置蓝牙密码=a}}b\n设置蓝牙名称={{n:02}}-{n}\n",
         "2:设置蓝牙密码=a}}}}b | 3:设置蓝牙名称={{{n:02}}}-{n}"},
        {"no version line is version 1", "设置制造商名称={n}{name}\n", "1:设置制造商名称={n}{{name}}"},
        {"a malformed placeholder", "# qdrset profile 2\n设置打印浓度=3\n设置蓝牙名称=Shop-{n:3}\n",
         "error line 3: “{n:3}” is not a placeholder: write {n} for the unit number, or {n:0W} for W digits with "
         "leading zeros (W from 1 to 20); write {{ and }} for braces"},
        {"a placeholder too wide", "# qdrset profile 2\n\n设置蓝牙名称={n:021}\n",
         "error line 3: “{n:021}” is not a placeholder: write {n} for the unit number, or {n:0W} for W digits with "
         "leading zeros (W from 1 to 20); write {{ and }} for braces"},
        {"a malformed placeholder in version 1", "设置蓝牙名称={{n:1}}\n",
         "error line 1: “{n:1}” is not a placeholder: write {n} for the unit number, or {n:0W} for W digits with "
         "leading zeros (W from 1 to 20)"},
        {"no name before '='", "设置打印浓度=3\n =3\n", "error line 2: no item name before “=”"},
        {"not UTF-8 (GBK)", "设置打印浓度=3\r\n\xC9\xE8\xD6\xC3=1\r\n",
         "error line 2: the line is not UTF-8 text (save the profile as UTF-8)"},
        {"UTF-16", std::string("\xFF\xFE\x3D\x00", 4),
         "error line 1: the line is not UTF-8 text (save the profile as UTF-8)"},
        {"a NUL character", std::string("设置蓝牙名称=a\0b\n", 21), "error line 1: the line holds a NUL character"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.bytes), c.expected) << c.name;
}

TEST(Profile, WriteThenParse) {
    const std::vector<ProfileLine> lines = {
        {0, u"清除开机LOGO", false, u""},
        {0, u"设置打印浓度", true, u"3"},
        {0, u"设置蓝牙名称", true, u" Shop {n:03} "},
        {0, u"设置开机LOGO", true, u"logos\\logo.bmp"},
    };
    const std::string text = WriteProfile(lines);
    EXPECT_EQ(text,
              "# qdrset profile 2\r\n清除开机LOGO\r\n设置打印浓度=3\r\n设置蓝牙名称= Shop {n:03} \r\n"
              "设置开机LOGO=logos\\logo.bmp\r\n");
    EXPECT_EQ(Describe(text),
              "2:清除开机LOGO | 3:设置打印浓度=3 | 4:设置蓝牙名称= Shop {n:03}  | 5:设置开机LOGO=logos\\logo.bmp");
}

TEST(Profile, Paths) {
    EXPECT_EQ(ProfileFolder(u"C:\\jobs\\shop.qdrprofile"), u"C:\\jobs\\");
    EXPECT_EQ(ProfileFolder(u"Z:/tmp/a/shop.txt"), u"Z:/tmp/a/");
    EXPECT_EQ(ProfileFolder(u"shop.txt"), u"");
    EXPECT_EQ(ProfileFolder(u"C:shop.txt"), u"C:");

    const struct {
        std::u16string folder, path, resolved;
    } resolve[] = {
        {u"C:\\jobs\\", u"logo.bmp", u"C:\\jobs\\logo.bmp"},
        {u"C:\\jobs\\", u"logos\\logo.bmp", u"C:\\jobs\\logos\\logo.bmp"},
        {u"C:\\jobs\\", u"..\\logo.bmp", u"C:\\jobs\\..\\logo.bmp"},
        {u"C:\\jobs\\", u"D:\\logo.bmp", u"D:\\logo.bmp"},
        {u"C:\\jobs\\", u"\\\\server\\share\\logo.bmp", u"\\\\server\\share\\logo.bmp"},
        {u"C:\\jobs\\", u"/tmp/logo.bmp", u"/tmp/logo.bmp"},
        {u"", u"logo.bmp", u"logo.bmp"},
        {u"C:\\jobs\\", u"", u""},
    };
    for (const auto& c : resolve) EXPECT_EQ(U8(ResolveProfilePath(c.folder, c.path)), U8(c.resolved)) << U8(c.path);

    const struct {
        std::u16string folder, path, written;
    } relative[] = {
        {u"C:\\jobs\\", u"C:\\jobs\\logo.bmp", u"logo.bmp"},
        {u"C:\\jobs\\", u"c:\\JOBS\\logos\\logo.bmp", u"logos\\logo.bmp"},
        {u"Z:/tmp/jobs/", u"Z:\\tmp\\jobs\\logo.bmp", u"logo.bmp"},
        {u"C:\\jobs\\", u"C:\\jobs2\\logo.bmp", u"C:\\jobs2\\logo.bmp"},
        {u"C:\\jobs\\", u"C:\\other\\logo.bmp", u"C:\\other\\logo.bmp"},
        {u"C:\\jobs\\", u"C:\\jobs\\", u"C:\\jobs\\"},
        {u"C:", u"C:\\logo.bmp", u"C:\\logo.bmp"},
        {u"", u"C:\\logo.bmp", u"C:\\logo.bmp"},
    };
    for (const auto& c : relative) {
        const std::u16string written = RelativeProfilePath(c.folder, c.path);
        EXPECT_EQ(U8(written), U8(c.written)) << U8(c.path);
        // What is written resolves to the same file.
        if (written != c.path) {
            EXPECT_EQ(U8(ResolveProfilePath(c.folder, written)), U8(c.folder + written));
        }
    }
}

TEST(Profile, PlaceholdersAndBraces) {
    const struct {
        std::u16string value;
        int64_t unit;
        std::u16string expanded;
    } cases[] = {
        {u"Shop-{n:03}", 1, u"Shop-001"},
        {u"Shop-{n:03}", 42, u"Shop-042"},
        {u"Shop-{n:03}", 1000, u"Shop-1000"},  // wider numbers keep every digit
        {u"{n}", 7, u"7"},
        {u"{n}{n:02}-{n}", 7, u"707-7"},
        {u"{name} {n", 3, u"{name} {n"},
        // Doubled braces are braces: a value can hold "{n}" as text.
        {u"{{n}}", 5, u"{n}"},
        {u"GUI-{{n:02}}", 5, u"GUI-{n:02}"},
        {u"{{{n}}}", 5, u"{5}"},
        {u"a}}b{{", 5, u"a}b{"},
        {u"no placeholder", 9, u"no placeholder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(ExpandPlaceholders(c.value, c.unit)), U8(c.expanded)) << U8(c.value);
        std::u16string error;
        EXPECT_TRUE(CheckPlaceholders(c.value, error)) << U8(error);
    }
    EXPECT_TRUE(HasPlaceholder(u"a{n}"));
    EXPECT_TRUE(HasPlaceholder(u"{n:01}"));
    EXPECT_FALSE(HasPlaceholder(u"{name}"));
    EXPECT_FALSE(HasPlaceholder(u"{{n}}"));
    EXPECT_FALSE(HasPlaceholder(u"{n:1}")) << "malformed, not a placeholder";
    for (const char16_t* bad : {u"{n:}", u"{n:0}", u"{n:3}", u"{n:0x}", u"{n:03", u"{n:021}", u"Shop{n:1}"}) {
        std::u16string error;
        EXPECT_FALSE(CheckPlaceholders(bad, error)) << U8(bad);
    }
    // A malformed placeholder is refused by the check; unchecked, the expansions keep it and
    // every character after it.
    EXPECT_EQ(U8(LiteralValue(u"Shop{n:1}-A")), "Shop{n:1}-A");
    EXPECT_EQ(U8(ExpandPlaceholders(u"Shop{n:1}-A", 3)), "Shop{n:1}-A");
    EXPECT_EQ(U8(ExpandPlaceholders(u"{n:0x}{n}-{n:02}", 3)), "{n:0x}3-03");
    EXPECT_EQ(U8(LiteralValue(u"a{n:03")), "a{n:03");
    // Any text written escaped reads back as itself, outside a batch and in every unit.
    for (const char16_t* text : {u"GUI-{n:02}", u"Shop{n:1}", u"{", u"}}{{", u"{n}", u"plain"}) {
        const std::u16string written = EscapeBraces(text);
        std::u16string error;
        EXPECT_TRUE(CheckPlaceholders(written, error)) << U8(written);
        EXPECT_FALSE(HasPlaceholder(written)) << U8(written);
        EXPECT_EQ(U8(LiteralValue(written)), U8(text));
        EXPECT_EQ(U8(ExpandPlaceholders(written, 12)), U8(text));
    }
}

TEST(Profile, Secrets) {
    EXPECT_TRUE(IsSecretItem(u"设置蓝牙密码"));
    EXPECT_TRUE(IsSecretItem(u"设置NFC校验密码"));
    EXPECT_FALSE(IsSecretItem(u"设置蓝牙名称"));
}

// A panel filled from a profile value and written back gives the same value, and the
// message of the value is the one the console tool builds.
TEST(Profile, PanelValuesRoundTrip) {
    std::map<std::u16string, std::vector<uint8_t>> files = {
        {u"C:\\jobs\\logo.bmp", test::MakeBmp({128, 48})},
        {u"C:\\jobs\\pic.bmp", test::MakeBmp({8, 1, 1, 0x0F})},
    };
    const FileReader read = [&](const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string&) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
    };
    const struct {
        std::u16string item;
        bool hasValue;
        std::u16string value;
    } cases[] = {
        {u"清除开机LOGO", false, u""},
        {u"设置打印浓度", true, u"3"},
        {u"设置默认代码页", true, u"CP858 [多种语言拉丁语 1+欧元符] "},
        {u"设置串口参数", true, u"115200,RTS/CTS,8位,有,奇校验,打印“？”"},
        {u"下载位图", true, u"第二张,pic.bmp"},
        {u"设置开机LOGO", true, u"logo.bmp"},
        {u"设置纸传感器", true, u"20"},
        {u"设置蓝牙名称", true, u"Shop 1"},
        {u"设置NFC校验密码", true, u"a1b2c3"},
        {u"设置碳带长度", true, u"30000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.item));
        const SettingItem item = test::Item(c.item);
        PanelState panel;
        std::u16string error;
        ASSERT_TRUE(PanelStateFromValue(c.item, item, c.hasValue, c.value, u"C:\\jobs\\", read, panel, error))
            << U8(error);
        const std::u16string written =
            panel.hasBitmap ? RelativeProfilePath(u"C:\\jobs\\", panel.bitmapPath) : std::u16string();
        bool hasValue = false;
        std::u16string value;
        ASSERT_TRUE(ValueFromEntry(c.item, item, panel.Entry(), written, hasValue, value, error)) << U8(error);
        EXPECT_EQ(hasValue, c.hasValue);
        EXPECT_EQ(U8(value), U8(c.value));
        SettingItem collected = item;
        EXPECT_EQ(CollectValue(collected, panel.Entry()), CollectResult::Ok);
    }
    // A serial-parameter value that names fewer lists is written back with all six.
    const SettingItem serial = test::Item(u"设置串口参数");
    PanelState panel;
    std::u16string error, value;
    bool hasValue;
    ASSERT_TRUE(PanelStateFromValue(u"设置串口参数", serial, true, u"19200", u"", read, panel, error));
    ASSERT_TRUE(ValueFromEntry(u"设置串口参数", serial, panel.Entry(), u"", hasValue, value, error));
    EXPECT_EQ(U8(value), U8(u"19200,XON/XOFF,7位,无,偶校验,忽略"));
    // An entry on two lines cannot be written.
    PanelEntry twoLines;
    twoLines.editText = u"Shop\r\n1";
    EXPECT_FALSE(ValueFromEntry(u"设置蓝牙名称", test::Item(u"设置蓝牙名称"), twoLines, u"", hasValue, value, error));
    EXPECT_EQ(U8(error), U8(u"设置蓝牙名称: a value of more than one line cannot be written to a profile"));
}

}  // namespace
}  // namespace qdr
