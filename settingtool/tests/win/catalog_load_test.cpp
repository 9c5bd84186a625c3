// CatalogLoad in a real (wine) user profile: the built-in resource of this test program is
// written to Documents\QDR\ToolConfing.xml and parsed from there.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/process_resources.h"
#include "testkit/program.h"
#include "win/catalog_load.h"
#include "win/system_call_override.h"
#include "win/system_calls.h"
#include "winkit/handles.h"
#include "winkit/system_call.h"
#include "winkit/system_text.h"

namespace qdr {
namespace {

// The names in the catalogue file's folder.
std::vector<std::wstring> FolderNames(const std::wstring& path) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    winkit::UniqueFind find(FindFirstFileW((path.substr(0, path.rfind(L'\\')) + L"\\*").c_str(), &found));
    for (bool more = bool(find); more; more = FindNextFileW(find.get(), &found))
        if (found.cFileName[0] != L'.') names.push_back(found.cFileName);
    return names;
}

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
        // The tests look for temporary files beside the catalogue: none from an earlier run.
        for (const std::wstring& name : FolderNames(path))
            if (name != L"ToolConfing.xml") DeleteFileW((path.substr(0, path.rfind(L'\\') + 1) + name).c_str());
    }
    void TearDown() override {
        winkit::ResetSystemCalls();
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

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

// Loads that run at once: each process of the race starts its threads, says it is ready, and
// all of them load together once the first process sets the start event. A process started for
// the race finds the events' names in this variable.
constexpr wchar_t kRaceVariable[] = L"QDR_CATALOG_RACE";
constexpr int kRaceThreads = 4;
constexpr int kRaceLoadsPerThread = 20;
constexpr int kRaceOtherProcesses = 2;
constexpr DWORD kRaceWaitMs = 120000;

std::atomic<int> gRaceMessages{0};
void CountMessage(const std::wstring&) { ++gRaceMessages; }

// Threads that each load the catalogue many times once `start` is set.
class RaceLoads {
public:
    explicit RaceLoads(HANDLE start) {
        for (int t = 0; t < kRaceThreads; ++t)
            threads_.emplace_back([this, start] {
                if (WaitForSingleObject(start, kRaceWaitMs) != WAIT_OBJECT_0) {
                    failed_ += kRaceLoadsPerThread;
                    return;
                }
                for (int i = 0; i < kRaceLoadsPerThread; ++i) {
                    const SettingCatalog catalog = CatalogLoad(CountMessage);
                    const SettingItem* serial = catalog.Find(u"设置串口参数");
                    if (catalog.size() != 27u || !serial || serial->controls.size() != 18u) ++failed_;
                }
            });
    }
    // The loads that did not give the whole catalogue, and the messages shown.
    std::pair<int, int> Join() {
        for (std::thread& t : threads_) t.join();
        return {failed_.load(), gRaceMessages.load()};
    }

private:
    std::atomic<int> failed_{0};
    std::vector<std::thread> threads_;
};

std::wstring RaceStartName(const std::wstring& race) { return race + L"-start"; }
std::wstring RaceReadyName(const std::wstring& race) { return race + L"-ready"; }

// The part of the race in another process (started by the test below, never on its own).
TEST(CatalogLoadRace, DISABLED_OtherProcess) {
    wchar_t race[64] = {};
    ASSERT_GT(GetEnvironmentVariableW(kRaceVariable, race, 64), 0u);
    winkit::UniqueHandle start(OpenEventW(SYNCHRONIZE, FALSE, RaceStartName(race).c_str()));
    winkit::UniqueHandle ready(OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, RaceReadyName(race).c_str()));
    ASSERT_TRUE(start && ready);
    RaceLoads loads(start.get());
    ReleaseSemaphore(ready.get(), 1, nullptr);
    EXPECT_EQ(loads.Join(), std::make_pair(0, 0)) << "(loads without the whole catalogue, messages)";
}

// Several processes of one user (stations of a line on one PC), each with several threads,
// load at the same moment: every load sees the whole catalogue and no message, so none read a
// file that another was writing, and no temporary file is left beside the catalogue file.
TEST_F(CatalogLoadTest, LoadsAtOnceInThreadsAndProcessesAllSeeTheWholeCatalogue) {
    const std::wstring race = L"qdr-catalog-race-" + std::to_wstring(GetCurrentProcessId());
    winkit::UniqueHandle start(CreateEventW(nullptr, TRUE, FALSE, RaceStartName(race).c_str()));
    winkit::UniqueHandle ready(CreateSemaphoreW(nullptr, 0, kRaceOtherProcesses, RaceReadyName(race).c_str()));
    ASSERT_TRUE(start && ready);

    testkit::ProgramOptions options;
    options.environment = {{kRaceVariable, race}};
    testkit::Program others[kRaceOtherProcesses];
    for (testkit::Program& other : others)
        ASSERT_TRUE(other.Start(winkit::ModulePath(),
                                L"--gtest_also_run_disabled_tests --gtest_filter=CatalogLoadRace.DISABLED_OtherProcess",
                                options));
    RaceLoads loads(start.get());
    int readyProcesses = 0;
    while (readyProcesses < kRaceOtherProcesses && WaitForSingleObject(ready.get(), kRaceWaitMs) == WAIT_OBJECT_0)
        ++readyProcesses;
    SetEvent(start.get());

    EXPECT_EQ(readyProcesses, kRaceOtherProcesses);
    EXPECT_EQ(loads.Join(), std::make_pair(0, 0)) << "(loads without the whole catalogue, messages)";
    for (testkit::Program& other : others) {
        const testkit::ProgramResult result = other.Finish(kRaceWaitMs);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
    }
    EXPECT_EQ(ReadFile(path), ReadFile(QDR_BUILTIN_CATALOG));
    EXPECT_EQ(FolderNames(path), std::vector<std::wstring>{L"ToolConfing.xml"});
}

// What the replaced calls do and saw; set afresh for every case.
struct Injected {
    int moveFailures = 0;  // moves refused before the real one (-1: every move)
    DWORD moveError = 0;
    int moves = 0;
    std::vector<DWORD> waitsMs;
    winkit::UniqueFile reader;  // a reader that holds the file until the first wait
};
Injected gInjected;

HANDLE WINAPI TemporaryFileRefused(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}
// Half the bytes reach the disk, then it is full.
BOOL WINAPI HalfWrittenThenDiskFull(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD done, LPOVERLAPPED o) {
    ::WriteFile(file, bytes, size / 2, done, o);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
BOOL WINAPI FlushFails(HANDLE) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}
BOOL WINAPI MoveRefused(LPCWSTR from, LPCWSTR to, DWORD flags) {
    ++gInjected.moves;
    if (gInjected.moveFailures == 0) return ::MoveFileExW(from, to, flags);
    if (gInjected.moveFailures > 0) --gInjected.moveFailures;
    SetLastError(gInjected.moveError);
    return FALSE;
}
BOOL WINAPI CountedMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    ++gInjected.moves;
    return ::MoveFileExW(from, to, flags);
}
// No time passes; the reader, if any, lets the file go.
void WINAPI RecordedWait(DWORD ms) {
    gInjected.waitsMs.push_back(ms);
    gInjected.reader.reset();
}

// Failures on the way to the file: the file is either replaced whole or left exactly as it
// was, and no temporary file stays behind.
TEST_F(CatalogLoadTest, FailedWritesLeaveTheFileWholeAndNoTemporaryFile) {
    using test::SystemCallOverrides;
    const std::string edited = "<root><context name='x'><item name='edited'/></context></root>";
    const std::string builtIn = ReadFile(QDR_BUILTIN_CATALOG);
    const std::wstring writeError = L"写入配置文件出错：" + path + L"\r\n";
    enum Loaded { kBuiltIn, kEdited };
    // clang-format off
    const struct Case {
        const char* name;
        std::function<void(SystemCallOverrides&)> inject;
        Loaded loaded;        // the catalogue loaded, and what the file holds afterwards
        DWORD messageError;   // the system error the write error names (0: no message)
        int moves;            // attempts at replacing the file (-1: not counted)
        size_t waits;         // waits between them (counted when the attempts are)
    } cases[] = {
        {"the temporary file cannot be made",
         [](auto& o) { o.Set(gCatalogCalls.CreateFileW, TemporaryFileRefused); }, kEdited, 0, 0, 0},
        {"the disk fills up half way",
         [](auto& o) { o.Set(gCatalogCalls.WriteFile, HalfWrittenThenDiskFull); }, kEdited, ERROR_DISK_FULL, 0, 0},
        {"the flush fails", [](auto& o) { o.Set(gCatalogCalls.FlushFileBuffers, FlushFails); }, kEdited,
         ERROR_WRITE_FAULT, 0, 0},
        // The real rename, against a reader that holds the file until the first wait.
        {"a reader holds the file a moment",
         [this](auto& o) {
             gInjected.reader.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
             o.Set(gCatalogCalls.MoveFileExW, CountedMove);
         }, kBuiltIn, 0, 2, 1},
        {"a scanner holds the temporary file a moment",
         [](auto& o) {
             gInjected.moveFailures = 3;
             gInjected.moveError = ERROR_SHARING_VIOLATION;
             o.Set(gCatalogCalls.MoveFileExW, MoveRefused);
         }, kBuiltIn, 0, 4, 3},
        // About a second in all, then the file is parsed as the reader holds it.
        {"a reader never lets go",
         [](auto& o) {
             gInjected.moveFailures = -1;
             gInjected.moveError = ERROR_ACCESS_DENIED;
             o.Set(gCatalogCalls.MoveFileExW, MoveRefused);
         }, kEdited, 0, -1, 0},
        // Wine lets root replace a read-only file; Windows refuses it, and no wait helps.
        {"the file is read-only",
         [this](auto& o) {
             SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
             gInjected.moveFailures = -1;
             gInjected.moveError = ERROR_ACCESS_DENIED;
             o.Set(gCatalogCalls.MoveFileExW, MoveRefused);
         }, kEdited, 0, 1, 0},
        {"the rename fails otherwise",
         [](auto& o) {
             gInjected.moveFailures = -1;
             gInjected.moveError = ERROR_NOT_SAME_DEVICE;
             o.Set(gCatalogCalls.MoveFileExW, MoveRefused);
         }, kEdited, 0, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, edited);
        gMessages.clear();
        gInjected = {};
        const DWORD handlesBefore = testkit::ProcessHandleCount();
        SettingCatalog catalog;
        {
            SystemCallOverrides overrides;
            c.inject(overrides);
            overrides.Set(gCatalogCalls.Sleep, RecordedWait);
            catalog = CatalogLoad(Record);
        }
        gInjected.reader.reset();
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

        EXPECT_EQ(catalog.size(), c.loaded == kBuiltIn ? 27u : 1u);
        EXPECT_EQ(ReadFile(path), c.loaded == kBuiltIn ? builtIn : edited);
        if (c.messageError) {
            ASSERT_EQ(gMessages.size(), 1u);
            EXPECT_EQ(gMessages[0], writeError + winkit::SystemErrorText(c.messageError));
        } else {
            EXPECT_TRUE(gMessages.empty()) << testkit::Utf8(gMessages[0]);
        }
        if (c.moves >= 0) {
            EXPECT_EQ(gInjected.moves, c.moves);
            EXPECT_EQ(gInjected.waitsMs.size(), c.waits);
        } else {  // waits of about a second in all, between attempts
            const DWORD waitedMs = std::accumulate(gInjected.waitsMs.begin(), gInjected.waitsMs.end(), DWORD{0});
            EXPECT_GE(waitedMs, 500u);
            EXPECT_LE(waitedMs, 2000u);
            EXPECT_EQ(static_cast<size_t>(gInjected.moves), gInjected.waitsMs.size() + 1);
        }
        EXPECT_EQ(FolderNames(path), std::vector<std::wstring>{L"ToolConfing.xml"});
        EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
    }
}

}  // namespace
}  // namespace qdr
