// The reading of config.ini from its bytes, as the system's profile functions read it.
#include <gtest/gtest.h>

#include <string>

#include "core/profile_text.h"
#include "core/utf8.h"
#include "narrow.h"
#include "profile_cases.h"

namespace hbt {
namespace {

using test::Narrow;

// Stand-ins for the Windows layer's conversions: ANSI as Latin-1, UTF-8 with every byte of an
// invalid sequence replaced.
ProfileDecoders TestDecoders() {
    ProfileDecoders decoders;
    decoders.ansi = [](std::string_view bytes) {
        std::u16string text;
        for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
        return text;
    };
    decoders.utf8 = [](std::string_view bytes) {
        if (const auto whole = common::StrictUtf8ToUtf16(bytes)) return *whole;
        std::u16string text;
        for (size_t i = 0; i < bytes.size();) {
            size_t length = 1;
            while (length <= 4 && i + length <= bytes.size()) {
                if (const auto one = common::StrictUtf8ToUtf16(bytes.substr(i, length))) {
                    text += *one;
                    break;
                }
                ++length;
            }
            if (length > 4 || i + length > bytes.size()) {
                text += u'\uFFFD';
                length = 1;
            }
            i += length;
        }
        return text;
    };
    return decoders;
}

std::u16string DriverName(const std::string& bytes, size_t bufferChars = 260) {
    return ProfileString(DecodeProfileText(bytes, TestDecoders()), u"Company", u"Name", u"0", bufferChars);
}

TEST(ProfileText, DriverNameOfEachForm) {
    for (const test::ProfileCase& c : test::ProfileCases())
        EXPECT_EQ(DriverName(c.bytes), c.expected) << c.name << ": " << Narrow(DriverName(c.bytes));
}

TEST(ProfileText, TheSameTextInEveryEncodingGivesTheSameName) {
    const std::string text = "; made by hand\r\n[Paper]\r\nName=roll\r\n[company]\r\n  NAME = \"QDR Printer\" \r\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char c : text) {
        le += {c, '\0'};
        be += {'\0', c};
    }
    for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, le, be})
        EXPECT_EQ(DriverName(bytes), u"QDR Printer") << bytes.size() << " bytes";
}

TEST(ProfileText, OtherSectionsAndKeysAndTheFallback) {
    const std::u16string text = u"[Company]\nName=QDR\n[Paper]\nWidth=58\nName=roll\n";
    EXPECT_EQ(ProfileString(text, u"Paper", u"Name", u"0", 260), u"roll");
    EXPECT_EQ(ProfileString(text, u"Paper", u"Width", u"0", 260), u"58");
    EXPECT_EQ(ProfileString(text, u"Paper", u"Height", u"none", 260), u"none");
    EXPECT_EQ(ProfileString(text, u"Missing", u"Name", u"0", 260), u"0");
    // The fallback loses the spaces at its end, but not its first character, and its quotes.
    EXPECT_EQ(ProfileString(text, u"Missing", u"Name", u"x  ", 260), u"x");
    EXPECT_EQ(ProfileString(text, u"Missing", u"Name", u"  ", 260), u" ");
    EXPECT_EQ(ProfileString(text, u"Missing", u"Name", u"'q'", 260), u"q");
}

TEST(ProfileText, SmallBuffersNeverHoldMoreThanTheyCan) {
    struct Case {
        std::string value;
        size_t bufferChars;
        std::u16string expected;
    };
    const Case cases[] = {
        {"QDR", 0, u""},
        {"QDR", 1, u""},
        {"QDR", 2, u"Q"},
        {"QDR", 4, u"QDR"},
        {"\"QDR\"", 1, u""},
        {"\"QDR\"", 3, u"QD"},
        // The closing quote does not fit: the last character kept goes in its place.
        {"\"QDR\"", 4, u"QD"},
        {"\"QDR\"", 5, u"QDR"},
    };
    for (const Case& c : cases) {
        const std::u16string name = DriverName("[Company]\r\nName=" + c.value + "\r\n", c.bufferChars);
        EXPECT_EQ(name, c.expected) << c.value << " into " << c.bufferChars;
        EXPECT_LT(name.size(), c.bufferChars == 0 ? 1 : c.bufferChars);
    }
}

}  // namespace
}  // namespace hbt
