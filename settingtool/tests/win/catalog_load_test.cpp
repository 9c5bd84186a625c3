// CatalogLoad in a real (wine) user profile: the built-in resource of this test program is
// written to Documents\QDR\ToolConfing.xml and parsed from there.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win/catalog_load.h"
#include "winkit/handles.h"

namespace qdr {
namespace {

std::vector<std::wstring> gMessages;
void Record(const std::wstring& text) { gMessages.push_back(text); }

std::string ReadFile(const std::wstring& path) {
    std::ifstream f(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream f(path.c_str(), std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Keeps the file readable but not writable by anyone else. (The read-only attribute does not
// stop a root user under wine, whose files are plain Unix files.)
winkit::UniqueFile LockAgainstWriting(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    return winkit::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
}

class CatalogLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMessages.clear();
        path = CatalogFilePath();
        ASSERT_FALSE(path.empty());
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    void TearDown() override { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); }

    std::wstring path;
};

TEST_F(CatalogLoadTest, WritesTheBuiltInCatalogueAndLoadsIt) {
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());

    const SettingCatalog catalog = CatalogLoad(Record);
    EXPECT_TRUE(gMessages.empty());
    ASSERT_EQ(catalog.size(), 27u);
    EXPECT_EQ(catalog.begin()->first, u"下载位图");
    EXPECT_EQ(catalog.Find(u"设置串口参数")->controls.size(), 18u);
    EXPECT_EQ(ReadFile(path), ReadFile(QDR_BUILTIN_CATALOG));
    EXPECT_EQ(path.substr(path.size() - 20), L"\\QDR\\ToolConfing.xml");
}

TEST_F(CatalogLoadTest, EditedFileIsOverwritten) {
    WriteFile(path, "<root><context name='x'><item name='edited'/></context></root>");
    const SettingCatalog catalog = CatalogLoad(Record);
    EXPECT_EQ(catalog.size(), 27u);
    EXPECT_EQ(catalog.Find(u"edited"), nullptr);
}

TEST_F(CatalogLoadTest, ReadOnlyFileIsLoadedAsEdited) {
    WriteFile(path, "<root><context name='x'><item name='edited' type='2'/></context></root>");
    const auto lock = LockAgainstWriting(path);
    ASSERT_TRUE(lock);
    const SettingCatalog catalog = CatalogLoad(Record);
    EXPECT_TRUE(gMessages.empty());
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(catalog.Find(u"edited")->type, 2);
}

TEST_F(CatalogLoadTest, MalformedFileReportsThePathError) {
    WriteFile(path, "<root><context name='x'>");
    const auto lock = LockAgainstWriting(path);
    ASSERT_TRUE(lock);
    const SettingCatalog catalog = CatalogLoad(Record);
    EXPECT_TRUE(catalog.empty());
    EXPECT_EQ(gMessages, std::vector<std::wstring>{L"配置文件路径错误"});

    gMessages.clear();
    SettingCatalog other;
    EXPECT_FALSE(CatalogParse(path + L".missing", other, Record));
    EXPECT_EQ(gMessages, std::vector<std::wstring>{L"配置文件路径错误"});
}

// A Documents folder whose name the ANSI code page cannot hold still loads: the paths stay
// wide from the shell to the file.
TEST_F(CatalogLoadTest, DocumentsOutsideTheAnsiCodePage) {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    winkit::UniqueHKey hkey;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, hkey.put()), ERROR_SUCCESS);
    wchar_t saved[MAX_PATH] = {};
    DWORD savedBytes = sizeof saved;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(hkey.get(), L"Personal", nullptr, &type, reinterpret_cast<BYTE*>(saved), &savedBytes),
              ERROR_SUCCESS);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring docs = std::wstring(temp) + L"Doc \u2603\u0416\u00e9";  // snowman, Zhe, e-acute
    CreateDirectoryW(docs.c_str(), nullptr);
    const DWORD bytes = static_cast<DWORD>((docs.size() + 1) * sizeof(wchar_t));
    ASSERT_EQ(
        RegSetValueExW(hkey.get(), L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(docs.c_str()), bytes),
        ERROR_SUCCESS);

    const std::wstring moved = CatalogFilePath();
    const SettingCatalog catalog = CatalogLoad(Record);

    RegSetValueExW(hkey.get(), L"Personal", 0, type, reinterpret_cast<const BYTE*>(saved), savedBytes);
    EXPECT_EQ(moved, docs + L"\\QDR\\ToolConfing.xml");
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(catalog.size(), 27u);
    EXPECT_NE(GetFileAttributesW(moved.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace qdr
