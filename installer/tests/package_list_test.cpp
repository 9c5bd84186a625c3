// The list of the package's files built into a release's installer: what a list may hold, and
// the check of a package against it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/package_list.h"
#include "core/platform.h"
#include "narrow.h"

namespace hbt {
namespace {

using test::Narrow;

const std::string kHashA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256("abc")
const std::string kHashB = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";  // of nothing

Sha256 Digest(const std::string& hex) {
    Sha256 digest{};
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return digest;
}

// The check of a package against the list's text; a list that cannot be parsed is kListDamaged,
// as the Windows layer makes it.
PackageVerdict CheckPackage(const std::string& listText, int platform,
                            const std::function<PackageFileRead(const std::u16string&)>& read) {
    std::u16string error;
    const std::optional<PackageList> list = ParsePackageList(listText, error);
    return list ? hbt::CheckPackage(*list, platform, read) : DamagedListVerdict(std::move(error));
}

// The files every package of the installer needs on x64, each with kHashA.
std::string CompleteList() {
    std::string list;
    for (const char* path :
         {"data/config.ini", "data/QDRPrinter.gpd", "data/QDRPrinter.ini", "driver/depends/UNIDRV.DLL",
          "driver/depends/UNIDRVUI.DLL", "driver/depends/UNIDRV.HLP", "driver/depends/UNIRES.DLL",
          "driver/amd64/QDRDriverUI.dll", "driver/amd64/QDRDriverUNI.dll", "driver/amd64/QDRPJLMON.dll"})
        list += kHashA + "  " + path + "\n";
    return list;
}

TEST(PackageList, ReadsSha256sumLines) {
    std::u16string error;
    const std::optional<PackageList> list =
        ParsePackageList(kHashA + "  data/config.ini\r\n\n" + kHashB + " *driver\\amd64\\中文.dll\n", error);
    ASSERT_TRUE(list) << Narrow(error);
    ASSERT_EQ(list->files.size(), 2u);
    EXPECT_EQ(list->files[0].path, u"data\\config.ini");
    EXPECT_EQ(list->files[0].sha256, Digest(kHashA));
    EXPECT_EQ(list->files[1].path, u"driver\\amd64\\中文.dll");
    EXPECT_EQ(list->files[1].sha256, Digest(kHashB));
    EXPECT_TRUE(list->Holds(u"DATA/Config.INI")) << "as Windows compares names";
    EXPECT_TRUE(list->Holds(u"driver\\amd64\\中文.dll"));
    EXPECT_FALSE(list->Holds(u"data"));
    EXPECT_FALSE(list->Holds(u"config.ini"));
}

TEST(PackageList, FilesInAFolderAreItsOwnNotThoseOfItsSubFolders) {
    std::u16string error;
    std::string text;
    for (const char* path : {"data/config.ini", "driver/amd64/a.dll", "driver/amd64/sub/b.dll", "driver/amd64x/c.dll",
                             "driver/AMD64/d.dll", "driver/e.dll"})
        text += kHashA + "  " + path + "\n";
    const std::optional<PackageList> list = ParsePackageList(text, error);
    ASSERT_TRUE(list) << Narrow(error);
    EXPECT_EQ(list->FilesIn(u"driver\\amd64"), (std::vector<size_t>{1, 4}));
    EXPECT_EQ(list->FilesIn(u"Driver\\Amd64"), (std::vector<size_t>{1, 4})) << "as Windows compares names";
    EXPECT_EQ(list->FilesIn(u"driver"), (std::vector<size_t>{5}));
    EXPECT_EQ(list->FilesIn(u"driver\\depends"), (std::vector<size_t>{}));
    EXPECT_EQ(list->FilesIn(u"data"), (std::vector<size_t>{0}));
}

TEST(PackageList, RefusesWhatCannotNameAFileOfThePackage) {
    const std::string a = kHashA + "  ";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "no files"},
        {"\r\n\n", "no files"},
        {kHashA.substr(1) + "  data/config.ini\n", "line 1: not \"SHA-256  PATH\""},
        {"x" + kHashA.substr(1) + "  data/config.ini\n", "line 1: not \"SHA-256  PATH\""},
        {kHashA + " data/config.ini\n", "line 1: not \"SHA-256  PATH\""},
        {a + "\n", "line 1: not \"SHA-256  PATH\""},
        {a + "/data/config.ini\n", "line 1: an absolute path"},
        {a + "\\\\server\\share\\x\n", "line 1: an absolute path"},
        {a + "C:x.dll\n", "line 1: a drive or a stream"},
        {a + "data/config.ini:hidden\n", "line 1: a drive or a stream"},
        {a + "data/../../x.dll\n", "line 1: an empty, \".\" or \"..\" part"},
        {a + "./data/config.ini\n", "line 1: an empty, \".\" or \"..\" part"},
        {a + "data//config.ini\n", "line 1: an empty, \".\" or \"..\" part"},
        {a + "data/\n", "line 1: an empty, \".\" or \"..\" part"},
        {a + "data/con\tfig.ini\n", "line 1: a control character"},
        {a + "data/\xC0\xAF.ini\n", "line 1: the path is not UTF-8"},  // an overlong "/"
        {a + "data/\xE4\xB8\n", "line 1: the path is not UTF-8"},      // cut short
        {a + "data/\xED\xA0\x80\n", "line 1: the path is not UTF-8"},  // a surrogate
        {a + "data/config.ini\n" + a + "DATA\\CONFIG.INI\n", "line 2: DATA\\CONFIG.INI comes twice"},
    };
    for (const Case& c : cases) {
        std::u16string error;
        EXPECT_FALSE(ParsePackageList(c.text, error)) << c.text;
        EXPECT_EQ(Narrow(error), c.error) << c.text;
    }
}

TEST(PackageList, CheckStopsAtTheFirstFileNotAsListed) {
    // What the Windows layer read of each file; every file not named here reads with kHashA.
    std::map<std::u16string, PackageFileRead> reads;
    std::vector<std::u16string> asked;
    auto read = [&](const std::u16string& path) {
        asked.push_back(path);
        const auto found = reads.find(path);
        if (found != reads.end()) return found->second;
        PackageFileRead ok;
        ok.sha256 = Digest(kHashA);
        return ok;
    };

    PackageVerdict verdict = CheckPackage(CompleteList(), kPlatformX64, read);
    EXPECT_TRUE(verdict.ok());
    EXPECT_EQ(verdict.filesChecked, 10u);
    EXPECT_EQ(asked.size(), 10u);

    struct Case {
        std::u16string file;
        PackageFileRead read;
        PackageFileState state;
        unsigned long error;
    };
    PackageFileRead changed;
    changed.sha256 = Digest(kHashB);
    const Case cases[] = {
        {u"data\\QDRPrinter.ini", changed, PackageFileState::kChanged, 0},
        {u"driver\\depends\\UNIRES.DLL", {PackageFileState::kMissing, {}, 2}, PackageFileState::kMissing, 2},
        {u"driver\\amd64\\QDRPJLMON.dll", {PackageFileState::kUnreadable, {}, 32}, PackageFileState::kUnreadable, 32},
    };
    for (const Case& c : cases) {
        reads = {{c.file, c.read}};
        asked.clear();
        verdict = CheckPackage(CompleteList(), kPlatformX64, read);
        EXPECT_EQ(verdict.state, c.state) << Narrow(c.file);
        EXPECT_EQ(verdict.file, c.file);
        EXPECT_EQ(verdict.error, c.error);
        EXPECT_EQ(asked.back(), c.file) << "nothing is read after it";
    }
    // Two files changed: the first in the list's order is named.
    reads = {{u"driver\\amd64\\QDRPJLMON.dll", changed}, {u"data\\config.ini", changed}};
    EXPECT_EQ(CheckPackage(CompleteList(), kPlatformX64, read).file, u"data\\config.ini");
}

TEST(PackageList, EveryFileTheInstallerNeedsMustBeListed) {
    auto read = [](const std::u16string&) {
        PackageFileRead ok;
        ok.sha256 = Digest(kHashA);
        return ok;
    };
    // The monitor goes into the system folder unchecked if the list leaves it out.
    std::string list = CompleteList();
    const std::string monitor = kHashA + "  driver/amd64/QDRPJLMON.dll\n";
    list.erase(list.find(monitor), monitor.size());
    PackageVerdict verdict = CheckPackage(list, kPlatformX64, read);
    EXPECT_EQ(verdict.state, PackageFileState::kUnlisted);
    EXPECT_EQ(verdict.file, u"driver\\amd64\\QDRPJLMON.dll");
    // An x86 system needs the x86 folder, which this list lacks.
    verdict = CheckPackage(CompleteList(), kPlatformX86, read);
    EXPECT_EQ(verdict.state, PackageFileState::kUnlisted);
    EXPECT_EQ(verdict.file, u"driver\\x86\\QDRDriverUI.dll");
    // A list that cannot be read stops the run too.
    verdict = CheckPackage(std::string("not a list\n"), kPlatformX64, read);
    EXPECT_EQ(verdict.state, PackageFileState::kListDamaged);
    EXPECT_EQ(Narrow(verdict.file), "line 1: not \"SHA-256  PATH\"");
}

}  // namespace
}  // namespace hbt
