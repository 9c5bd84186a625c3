#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/ansi.h"
#include "core/hex_text.h"
#include "core/text.h"

namespace qdr {
namespace {

Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

TEST(HexText, SkipsEverythingButDigitPairs) {
    const struct {
        std::u16string text;
        Bytes bytes;
    } cases[] = {
        {u"1b 09", B({0x1B, 0x09})},
        {u"1B09", B({0x1B, 0x09})},
        {u"1B-09", B({0x1B, 0x09})},
        {u"07\t", B({0x07})},
        {u"1 B", B({0x1B})},                          // a pending digit survives skipped characters
        {u"1B 2/ some words\r\nD", B({0x1B, 0x2D})},  // ... and comments
        {u"1B/09", B({0x1B})},                        // no CR LF after the slash: the rest is ignored
        {u"1B/09\n0A", B({0x1B})},                    // a lone LF does not end a comment
        {u"1B/x\r\n/y\r\n0A", B({0x1B, 0x0A})},       // comment after comment
        {u"abc", B({0xAB})},                          // a single digit at the end is dropped
        {u"", B({})},
        {u"ＡＢ１２", B({})},  // full-width forms are not digits
        {u"0g0", B({0x00})},
    };
    for (const auto& c : cases) EXPECT_EQ(HexTextToBytes(c.text), c.bytes) << std::string(c.text.begin(), c.text.end());
}

TEST(HexText, LongRunsOfDigits) {
    // Runs long enough for the sixteen-at-a-time path, entered with and without a pending
    // digit, and broken by other characters at every position of a block.
    std::u16string digits;
    Bytes expected;
    for (int i = 0; i < 40; ++i) {
        digits += (i % 3 == 0) ? u"aB" : u"0f";
        expected.push_back(i % 3 == 0 ? 0xAB : 0x0F);
    }
    EXPECT_EQ(HexTextToBytes(digits), expected);
    EXPECT_EQ(HexTextToBytes(u"1" + digits + u"2").size(), expected.size() + 1);
    for (size_t at = 0; at < 34; ++at) {
        std::u16string broken = digits;
        broken.insert(at, u" ");
        EXPECT_EQ(HexTextToBytes(broken), expected) << at;
        broken[at] = u'/';
        broken.insert(at + 1, u"x\r\n");
        EXPECT_EQ(HexTextToBytes(broken), expected) << at;
        broken.insert(at, u"\u0130");  // low byte "0", but no digit
        EXPECT_EQ(HexTextToBytes(broken), expected) << at;
    }
}

TEST(HexText, BytesToTextAndNumbers) {
    EXPECT_EQ(BytesToHexText(B({0x00, 0x1b, 0xff})), u"001BFF");
    EXPECT_EQ(BytesToHexText(B({})), u"");
    EXPECT_EQ(NumberToHexText(4, 2), u"04");
    EXPECT_EQ(NumberToHexText(255, 2), u"ff");
    EXPECT_EQ(NumberToHexText(256, 2), u"100");
    EXPECT_EQ(NumberToHexText(30000, 8), u"00007530");
    EXPECT_EQ(NumberToHexText(0, 0), u"0");  // plain %x
    EXPECT_EQ(NumberToHexText(26, -1), u"1a");
    EXPECT_EQ(NumberToHexText(-1, 2), u"ffffffff");
}

TEST(HexText, BitStrings) {
    uint8_t b = 0xEE;
    EXPECT_TRUE(BitStringToByte(u"00110011", b));
    EXPECT_EQ(b, 0x33);
    EXPECT_TRUE(BitStringToByte(u"1xxxxxx1", b));
    EXPECT_EQ(b, 0x81);
    EXPECT_FALSE(BitStringToByte(u"0011001", b));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(BitStringToByte(u"001100110", b));
}

TEST(Text, Utf8RoundTripAndBadInput) {
    const std::u16string s = u"设置A\t😀";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE8\xAE"), u"\uFFFD");  // cut short
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"
                          "x"),
              u"\uFFFDx");  // overlong
}

TEST(Ansi, SystemCodePageRoundTrip) {
    // The default code page of these tests is 936, natively and in the zh_CN wine prefix.
    const std::string gbk = ToAnsiBytes(u"设置A");
    EXPECT_EQ(gbk,
              "\xC9\xE8\xD6\xC3"
              "A");
    EXPECT_EQ(FromAnsiBytes(reinterpret_cast<const uint8_t*>(gbk.data()), gbk.size()), u"设置A");
    EXPECT_EQ(ToAnsiBytes(u""), "");
}

// Runs on several ports at once convert their texts at the same time.
TEST(Ansi, ConversionsOnSeveralThreadsAtOnce) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::u16string text = u"设置蓝牙名称Shop-" + std::u16string(static_cast<size_t>(t + 1) * 40, u'设');
            const std::string expected = ToAnsiBytes(text);
            for (int i = 0; i < 400; ++i) {
                const std::string bytes = ToAnsiBytes(text);
                if (bytes != expected ||
                    FromAnsiBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != text)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qdr
