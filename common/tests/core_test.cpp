#include <gtest/gtest.h>

#include <string>

#include "core/language.h"
#include "core/path_text.h"
#include "core/sha256.h"
#include "core/split.h"
#include "core/status.h"
#include "core/wtoi.h"

namespace common {
namespace {

TEST(Sha256, DigestsAsSha256sumPrintsThem) {
    // FIPS 180-4's examples, and lengths about the 55/56/64-byte padding boundaries.
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.bytes), c.hex) << c.bytes.size() << " bytes";
    // Added in pieces of any size, the same digest.
    Sha256 pieces;
    const std::string text(1000, 'x');
    for (size_t i = 0; i < text.size(); i += 7) pieces.Add(text.substr(i, 7));
    Sha256 whole;
    whole.Add(text);
    EXPECT_EQ(pieces.Finish(), whole.Finish());
}

TEST(WToI, ReadsLikeTheCRuntime) {
    const struct {
        std::u16string text;
        int32_t value;
        bool inRange;
    } cases[] = {
        {u"30000", 30000, true},
        {u" 1", 1, true},
        {u"1x", 1, true},
        {u"x1", 0, true},
        {u"", 0, true},
        {u"-", 0, true},
        {u"\t\r\n 7", 7, true},
        {u"  -12abc", -12, true},
        {u"+5", 5, true},
        {u"- 5", 0, true},
        {u"007", 7, true},
        {u"3.5", 3, true},
        {u"2147483647", 2147483647, true},
        {u"-2147483648", -2147483647 - 1, true},
        {u"2147483648", 2147483647, false},
        {u"-2147483649", -2147483647 - 1, false},
        {u"99999999999", 2147483647, false},
        {u"-99999999999", -2147483647 - 1, false},
    };
    for (const auto& c : cases) {
        const std::string narrow(c.text.begin(), c.text.end());
        bool inRange = !c.inRange;
        EXPECT_EQ(WToI(c.text, &inRange), c.value) << narrow;
        EXPECT_EQ(inRange, c.inRange) << narrow;
        EXPECT_EQ(WToI(std::string_view(narrow)), c.value) << narrow;
    }
    // Only ASCII digits count, in 8-bit text as in UTF-16.
    EXPECT_EQ(WToI(u"1\uFF12"), 1);
    EXPECT_EQ(WToI(std::string_view("1\xEF\xBC\x92")), 1);
}

TEST(Language, ChineseForTaiwanThePrcHongKongAndSingapore) {
    for (uint32_t id : {0x0404u, 0x0804u, 0x0C04u, 0x1004u}) EXPECT_TRUE(IsChineseLanguage(id)) << id;
    for (uint32_t id : {0x0409u, 0x0411u, 0x1404u, 0x7C04u, 0x0004u, 0u}) EXPECT_FALSE(IsChineseLanguage(id)) << id;
}

TEST(SplitList, DropsOrKeepsEmptyItems) {
    const struct {
        std::u16string list;
        EmptyItems empty;
        std::vector<std::u16string> items;
    } cases[] = {
        {u"a,b", EmptyItems::kDrop, {u"a", u"b"}},
        {u",a,,b,", EmptyItems::kDrop, {u"a", u"b"}},
        {u"", EmptyItems::kDrop, {}},
        {u",", EmptyItems::kDrop, {}},
        {u"a,,b,", EmptyItems::kKeep, {u"a", u"", u"b", u""}},
        {u"", EmptyItems::kKeep, {u""}},
        {u"a", EmptyItems::kKeep, {u"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitList<char16_t>(c.list, u',', c.empty), c.items) << std::string(c.list.begin(), c.list.end());
}

TEST(Status, AFailureKeepsItsCallAndErrorThroughAResult) {
    const Result<int> read = Failed(u"ReadFile", 5);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.status().call, u"ReadFile");
    EXPECT_EQ(read.status().error, 5u);
    EXPECT_EQ(read.value_or(-1), -1);
    const Result<int> had = 3;
    ASSERT_TRUE(had);
    EXPECT_EQ(*had, 3);
    EXPECT_TRUE(had.status());
    // A result made of a status that claims success is still a failure: it holds no value.
    EXPECT_FALSE(Result<int>(Succeeded(u"CopyFileW")));
}

TEST(PathText, NamesAndComparisonsTakeBothSlashesAndIgnoreTheCaseOfLetters) {
    EXPECT_EQ(NameAfterLastSlash(std::wstring_view(L"C:\\jobs\\shop.qdrprofile")), L"shop.qdrprofile");
    EXPECT_EQ(NameAfterLastSlash(std::u16string_view(u"Z:/tmp/a.png")), u"a.png");
    EXPECT_EQ(NameAfterLastSlash(std::u16string_view(u"a\\b/c")), u"c");
    EXPECT_EQ(NameAfterLastSlash(std::u16string_view(u"plain")), u"plain");
    EXPECT_EQ(NameAfterLastSlash(std::u16string_view(u"C:\\jobs\\")), u"");
    EXPECT_TRUE(SamePath(u"C:\\Jobs/Logo.BMP", u"c:/jobs\\logo.bmp"));
    EXPECT_FALSE(SamePath(u"C:\\jobs\\logo.bmp", u"C:\\jobs\\logo.bm"));
    EXPECT_FALSE(SamePath(u"C:\\jobs\\logo1.bmp", u"C:\\jobs\\logo2.bmp"));
    EXPECT_TRUE(PathStartsWith(u"C:\\JOBS\\logos\\a.bmp", u"c:/jobs/"));
    EXPECT_FALSE(PathStartsWith(u"C:\\jo", u"C:\\jobs"));
}

// Each kind of code is written its own way: NTSTATUS and HRESULT values in hexadecimal (as
// their documentation lists them), never as a (negative) decimal.
TEST(Status, ACodeIsWrittenAsItsKindIs) {
    const struct {
        Status status;
        std::u16string text;
    } cases[] = {
        {Failed(u"CreateFileW", 5), u"error 5"},
        {Failed(u"BCryptHashData", 0xC0000022ul, ErrorKind::kNtStatus), u"NTSTATUS 0xC0000022"},
        {Failed(u"BCryptOpenAlgorithmProvider", 0x1, ErrorKind::kNtStatus), u"NTSTATUS 0x00000001"},
        {Failed(u"CoCreateInstance", 0x80070005ul, ErrorKind::kHResult), u"HRESULT 0x80070005"},
        {Failed(u"CM_Locate_DevNodeW", 13, ErrorKind::kConfigRet), u"CONFIGRET 13"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorCodeText(c.status), c.text);
    EXPECT_EQ(Failed(u"x", 1).kind, ErrorKind::kWin32) << "a code is a Win32 error unless told";
}

}  // namespace
}  // namespace common
