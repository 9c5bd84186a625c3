#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform.h"
#include "core/rules.h"

namespace hbt {
namespace {

TEST(Platform, ArchitectureGivesThePlatformAndUnknownOnesUseX86) {
    EXPECT_EQ(InstallPlatformFromArchitecture(0), kPlatformX86);
    EXPECT_EQ(InstallPlatformFromArchitecture(9), kPlatformX64);
    EXPECT_EQ(InstallPlatformFromArchitecture(6), kPlatformIa64);
    for (int other : {5, 12, 0xFFFF}) EXPECT_EQ(InstallPlatformFromArchitecture(other), kPlatformOther) << other;

    struct Row {
        int platform;
        std::u16string environment, subFolder, folderName;
        bool is64;
    };
    const Row rows[] = {
        {kPlatformX86, u"Windows NT x86", u"\\x86", u"x86", false},
        {kPlatformX64, u"Windows x64", u"\\amd64", u"amd64", true},
        {kPlatformIa64, u"Windows ia64", u"\\ia64", u"ia64", true},
        {kPlatformOther, u"Windows NT x86", u"\\x86", u"x86", false},
        {7, u"Windows NT x86", u"\\x86", u"x86", false},
    };
    for (const Row& row : rows) {
        const PlatformInfo& info = PlatformOf(row.platform);
        EXPECT_EQ(info.environment, row.environment) << row.platform;
        EXPECT_EQ(info.subFolder, row.subFolder) << row.platform;
        EXPECT_EQ(info.folderName, row.folderName) << row.platform;
        EXPECT_EQ(info.is64Bit, row.is64) << row.platform;
    }
}

TEST(CopyNumber, OneMoreThanTheLargestInUse) {
    struct Case {
        std::vector<std::u16string> names;
        int expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{u"Other"}, 0},
        {{u"P"}, 1},
        {{u"P", u"P(Copy 1)"}, 2},
        {{u"P(Copy 1)", u"P(Copy 2)"}, 3},  // the largest decides, whatever the order
        {{u"P(Copy 2)", u"P(Copy 1)"}, 3},
        {{u"P(Copy 1)", u"P(Copy 5)"}, 6},
        {{u"P(Copy 1)(Copy 4)"}, 5},    // every suffix of a name counts
        {{u"P", u"P(Copy -3)"}, 1},     // never 0 when "P" may be taken
        {{u"P Office"}, 1},             // a name that merely holds the driver name
        {{u"Other(Copy 3)", u"P"}, 1},  // the suffix counts only beside the driver name
        {{u"p"}, 0},                    // case counts
        {{u"P(Copy x)"}, 1},            // no digits read as 0
        {{u"P(Copy 2147483646)"}, 2147483647},
        {{u"P(Copy 2147483646)", u"P(Copy 3)"}, 2147483647},
        {{u"P(Copy 2147483647)"}, -1},  // one more would overflow
        {{u"P(Copy 99999999999)"}, -1},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& n : c.names) label += std::string(n.begin(), n.end()) + ";";
        EXPECT_EQ(CopyNumberFromNames(c.names, u"P"), c.expected) << label;
    }
}

TEST(CopyNumber, SuffixIsAppendedOnlyWhenTheNameStillFits) {
    EXPECT_EQ(WithCopySuffix(u"P", 2), u"P(Copy 2)");
    EXPECT_EQ(WithCopySuffix(u"P", 1234567), u"P(Copy 1234567)");
    const std::u16string name250(250, u'n');
    const auto fits = WithCopySuffix(name250, 1);  // 258 characters
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), 258u);
    EXPECT_TRUE(WithCopySuffix(name250, 10));    // 259 characters
    EXPECT_FALSE(WithCopySuffix(name250, 100));  // 260 characters
    EXPECT_FALSE(WithCopySuffix(std::u16string(252, u'n'), 1));
}

TEST(DriverFiles, DataFileAndDependentFilesFromTheLists) {
    const auto files = SplitDriverFiles(u"QDRPrinter.gpd,QDRPrinter.ini", u"QDRDriverUI.dll,QDRDriverUNI.dll");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->dataFile, u"QDRPrinter.gpd");
    const char16_t list[] = u"UNIRES.DLL\0QDRPrinter.ini\0QDRDriverUI.dll\0QDRDriverUNI.dll\0";
    const std::u16string expected(list, sizeof list / sizeof list[0]);  // with the closing NUL
    EXPECT_EQ(files->dependentFiles, expected);

    const auto several = SplitDriverFiles(u"A.GPD,,b.ini,c.gpd,D.Gpd", u"x.dll");
    ASSERT_TRUE(several);
    EXPECT_EQ(several->dataFile, u"c.gpd") << "the last token holding gpd or GPD";
    EXPECT_EQ(several->dependentFiles, std::u16string(u"UNIRES.DLL\0b.ini\0D.Gpd\0x.dll\0\0", 30));

    EXPECT_FALSE(SplitDriverFiles(u"", u"x.dll"));
    EXPECT_FALSE(SplitDriverFiles(u"a.gpd", u""));
}

TEST(UsbPort, NameAndLeadingNumberOfThePortText) {
    EXPECT_EQ(UsbPortName(3), u"USB003");
    EXPECT_EQ(UsbPortName(12), u"USB012");
    EXPECT_EQ(UsbPortName(1234), u"USB1234");
    EXPECT_EQ(UsbPortName(0), u"USB000");
    EXPECT_EQ(UsbPortName(-1), u"USB-01");

    EXPECT_EQ(LeadingNumber(u"3,5,"), 3);
    EXPECT_EQ(LeadingNumber(u"12,"), 12);
    EXPECT_EQ(LeadingNumber(u""), 0);
    EXPECT_EQ(LeadingNumber(u"99999999999,"), 2147483647);
}

TEST(UsbPath, PrinterMatchIsCaseSensitiveAndTheInstancePartSitsAfterPid) {
    const std::u16string lower = u"\\\\?\\usb#vid_0483&pid_5720#serial1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    EXPECT_TRUE(IsPrinterDevicePath(lower));
    EXPECT_FALSE(IsPrinterDevicePath(u"\\\\?\\USB#VID_0483&PID_5720#SERIAL1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}"));
    EXPECT_FALSE(IsPrinterDevicePath(u"\\\\?\\usb#vid_0483&pid_5721#serial1#{a5dcbf10}"));

    EXPECT_EQ(UsbInstancePart(lower), u"serial1");
    EXPECT_EQ(UsbInstancePart(u"\\\\?\\USB#VID_0483&PID_5720#AB&1#{x}"), u"AB&1");
    EXPECT_EQ(UsbInstancePart(u"\\\\?\\usb#vid_0483&pid_5720#tail"), u"tail") << "to the end without a second #";
    EXPECT_FALSE(UsbInstancePart(u"\\\\?\\usb#vid_0483&pid_5720")) << "no # after PID_";
    EXPECT_FALSE(UsbInstancePart(u"\\\\?\\usb#vid_0483&pid_5720##{x}")) << "an empty part would match every key";
    EXPECT_FALSE(UsbInstancePart(u"\\\\?\\usb#vid_0483#x#{x}"));

    EXPECT_TRUE(ContainsNoCase(u"##?#USB#VID_0483&PID_5720#SERIAL1#{28D78FAD}", u"serial1"));
    EXPECT_FALSE(ContainsNoCase(u"##?#usb#serial2", u"serial1"));
}

TEST(UsbPort, PortTextNeverOutgrowsItsBuffer) {
    std::u16string text;
    EXPECT_TRUE(AppendPortEntry(text, 3));
    EXPECT_TRUE(AppendPortEntry(text, 5));
    EXPECT_EQ(text, u"3,5,");
    int appended = 2;
    while (AppendPortEntry(text, -2147483647 - 1)) ++appended;
    EXPECT_LT(text.size(), kPortTextChars);
    EXPECT_GT(text.size(), kPortTextChars - 13) << "filled as far as whole entries go";
    EXPECT_EQ(appended, 2 + (259 - 4) / 12);
}

}  // namespace
}  // namespace hbt
