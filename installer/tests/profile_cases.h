// Test-only: config.ini files in the forms people and tools write them, with the driver name
// ([Company] Name, fallback "0", a buffer of 260 characters) each one gives. The native test
// checks the expected names (with its own stand-ins for the ANSI and UTF-8 conversions); the test
// under wine checks every file against GetPrivateProfileStringW itself.
#pragma once

#include <string>
#include <vector>

namespace hbt::test {

struct ProfileCase {
    const char* name;
    std::string bytes;
    std::u16string expected;  // with the native test's conversions (ANSI as Latin-1)
    // The system reads past the end of a UTF-16 file of an odd length: no fixed result there.
    bool systemDefined = true;
};

// UTF-16LE with its byte-order mark, of ASCII text with "\x01" standing for a NUL.
inline std::string Utf16Le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c == '\x01' ? '\0' : c;
        bytes += '\0';
    }
    return bytes;
}
inline std::string Utf16Be(const std::string& ascii) {
    std::string bytes = "\xFE\xFF";
    for (char c : ascii) {
        bytes += '\0';
        bytes += c;
    }
    return bytes;
}

inline const std::vector<ProfileCase>& ProfileCases() {
    static const std::vector<ProfileCase> cases = {
        {"plain", "[Company]\r\nName=QDR Printer\r\n", u"QDR Printer"},
        {"LF line ends, no end at the end", "[Company]\nName=end", u"end"},
        {"a CR alone ends a line", "[Company]\rName=A\rB\r\n", u"A"},
        {"blank lines and blanks around", "\r\n\r\n \t[Company]\t \r\n\r\n  Name \t=\t QDR \x1A\r\n", u"QDR"},
        {"VT and FF are blanks", "[Company]\r\n\vName\f=\fv\v\r\n", u"v"},
        {"blanks inside the brackets", "[ \tCompany\x1A ]\r\nName=X\r\n", u"X"},
        {"text after the bracket", "[Company] junk\r\nName=X\r\n", u"X"},
        {"the last bracket closes", "[Company]]\r\nName=X\r\n", u"0"},
        {"a blank inside the name", "[Com pany]\r\nName=X\r\n", u"0"},
        {"a bracket never closed", "[Company\r\nName=nc\r\n", u"0"},
        {"case of the names", "[COMPANY]\r\nnAmE=Up\r\n", u"Up"},
        {"double quotes", "[Company]\r\nName=\"Q D\"\r\n", u"Q D"},
        {"single quotes, blanks outside", "[Company]\r\nName= 'x' \r\n", u"x"},
        {"blanks inside quotes stay", "[Company]\r\nName=\" x \"\r\n", u" x "},
        {"empty quotes", "[Company]\r\nName=\"\"\r\n", u""},
        {"a quote alone", "[Company]\r\nName=\"\r\n", u"\""},
        {"quotes that differ", "[Company]\r\nName='Q\"\r\n", u"'Q\""},
        {"an opening quote only", "[Company]\r\nName=\"a\r\n", u"\"a"},
        {"a closing quote only", "[Company]\r\nName=a\"\r\n", u"a\""},
        {"no equals sign", "[Company]\r\nName\r\nName=later\r\n", u"0"},
        {"an empty value", "[Company]\r\nName=\r\n", u""},
        {"equals signs in the value", "[Company]\r\nName = a = b \r\n", u"a = b"},
        {"brackets in the value", "[Company]\r\nName=[x]\r\n", u"[x]"},
        {"a [ key line", "[Company]\r\n[Name=x\r\nName=y\r\n", u"y"},
        {"a blank inside the key", "[Company]\r\nNa me=v\r\n", u"0"},
        {"a control character before the key", "[Company]\r\n\x01Name=x\r\n", u"0"},
        {"the first section of the name only", "[Company]\r\nOther=1\r\n[Company]\r\nName=Second\r\n", u"0"},
        {"the first key of the name", "[Company]\r\nName=First\r\nName=Second\r\n", u"First"},
        {"another section first", "[Paper]\r\nName=paper\r\n[Company]\r\nName=ok\r\n", u"ok"},
        {"an empty section first", "[]\r\nName=e\r\n[Company]\r\nName=ok\r\n", u"ok"},
        {"the key in the next section", "[Company]\r\n[Other]\r\nName=other\r\n", u"0"},
        {"a key before any section", "Name=top\r\n[Company]\r\n", u"0"},
        {"a semicolon starts no comment", "[Company]\r\n;Name=C\r\nName=D\r\n", u"D"},
        {"a lone [ line", "[\r\n[Company]\r\nName=ok\r\n", u"ok"},
        {"an empty file", "", u"0"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Company]\r\nName=\xE4\xB8\xAD\xE6\x96\x87\r\n", u"\u4E2D\u6587"},
        {"UTF-8 with invalid bytes",
         "\xEF\xBB\xBF[Company]\r\nName=a\xFF\x80"
         "b\r\n",
         u"a\uFFFD\uFFFDb"},
        {"two UTF-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF[Company]\r\nName=x\r\n", u"0"},
        {"a UTF-8 mark further on", "[Company]\r\n\xEF\xBB\xBFName=x\r\n", u"0"},
        {"UTF-16LE", Utf16Le("[Company]\r\nName=LE\r\n"), u"LE"},
        {"UTF-16BE", Utf16Be("[Company]\r\nName=BE\r\n"), u"BE"},
        {"UTF-16 mark only", "\xFF\xFE", u"0"},
        {"UTF-16 ideographic spaces are no blanks",
         Utf16Le("[Company]\r\nName=") + std::string("\x00\x30v\0\x00\x30\r\0\n\0", 10), u"\u3000v\u3000"},
        {"a NUL in the value",
         Utf16Le("[Company]\r\nName=a\x01"
                 "b\r\n"),
         u"a"},
        {"a NUL in the section", Utf16Le("[Company\x01x]\r\nName=z\r\n"), u"z"},
        {"a NUL in the key", Utf16Le("[Company]\r\nName\x01q=z\r\n"), u"z"},
        {"a NUL after blanks in the section", Utf16Le("[ Company \x01x ]\r\nName=z\r\n"), u"0"},
        {"a UTF-16 length that is odd", Utf16Le("[Company]\nName=o") + "k", u"ok", false},
        {"ANSI", "[Company]\r\nName=\xD6\xD0\xCE\xC4\r\n", u"\u00D6\u00D0\u00CE\u00C4"},
        {"a long name is cut to the buffer", "[Company]\r\nName=" + std::string(300, 'n') + "\r\n",
         std::u16string(259, u'n')},
        {"a long quoted name keeps its cut end", "[Company]\r\nName=\"" + std::string(300, 'q') + "\"\r\n",
         std::u16string(259, u'q')},
        {"258 characters in quotes", "[Company]\r\nName=\"" + std::string(258, 'q') + "\"\r\n",
         std::u16string(258, u'q')},
        // The closing quote is cut off and the last character kept goes in its place.
        {"259 characters in quotes", "[Company]\r\nName=\"" + std::string(259, 'q') + "\"\r\n",
         std::u16string(258, u'q')},
    };
    return cases;
}

}  // namespace hbt::test
