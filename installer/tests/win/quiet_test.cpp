// HBTInstaller.exe as a deployment script runs it: the program copied into its package, a
// separate process whose output is collected, on the package and USB fixtures.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "package_fixture.h"
#include "testkit/device_fixture.h"
#include "testkit/program.h"
#include "win/log.h"
#include "win/system_calls.h"
#include "winkit/handles.h"

namespace hbt {
namespace {

using testkit::ProgramResult;
using testkit::Utf8;

const std::wstring kName = test::kTestDriver;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ReadFileText(const std::wstring& path) {
    winkit::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

// The names of the files in `folder`.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    winkit::UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!search) return names;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    } while (FindNextFileW(search.get(), &entry));
    std::sort(names.begin(), names.end());
    return names;
}

// HBTInstaller-YYYYMMDD-HHMMSS-XXXX.log, XXXX in hex.
bool IsDefaultLogName(const std::wstring& name) {
    const std::wstring prefix = L"HBTInstaller-", suffix = L".log";
    if (name.size() != prefix.size() + 8 + 1 + 6 + 1 + 4 + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - 4, 4, suffix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        const wchar_t c = name[i];
        const size_t at = i - prefix.size();
        if (at == 8 || at == 15) {
            if (c != L'-') return false;
        } else if (!iswxdigit(c) || (at < 15 && !iswdigit(c))) {
            return false;
        }
    }
    return true;
}

// The default log's name for the local time `now` with the digits `random`.
std::wstring DefaultLogName(const SYSTEMTIME& now, unsigned random) {
    wchar_t name[64] = {};
    swprintf(name, 64, L"HBTInstaller-%04u%02u%02u-%02u%02u%02u-%04X.log", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, random);
    return name;
}

// The default log's names with the digits `random` for the next `seconds` seconds.
std::vector<std::wstring> ComingDefaultLogNames(unsigned random, int seconds) {
    std::vector<std::wstring> names;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME time{};
    SystemTimeToFileTime(&now, &time);
    ULARGE_INTEGER ticks{{time.dwLowDateTime, time.dwHighDateTime}};
    for (int i = 0; i < seconds; ++i) {
        SYSTEMTIME at{};
        FILETIME next{ticks.LowPart, ticks.HighPart};
        FileTimeToSystemTime(&next, &at);
        names.push_back(DefaultLogName(at, random));
        ticks.QuadPart += 10000000ull;  // one second in 100 ns
    }
    return names;
}

class QuietTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(package.ok()) << testing::PrintToString(package.error());
        program = package.AddProgram();
        ASSERT_TRUE(package.ok());
    }
    // The package's program with `arguments`, from the current directory (the package's).
    ProgramResult Run(const std::wstring& arguments, const testkit::ProgramOptions& options = {}) {
        return testkit::RunProgram(program, arguments, options);
    }
    void ExpectNothingOfTheDriver() {
        EXPECT_TRUE(test::PrinterNamesOfDriver(kName).empty());
        EXPECT_FALSE(test::RegisteredDriver(kName, L"Windows x64"));
        EXPECT_FALSE(test::MonitorRegistered());
    }

    test::SpoolerCleaner spooler;
    test::PackageFixture package;
    std::wstring program;
};

TEST_F(QuietTest, InstallsAddsRemovesAndLeavesAloneWithExitCodes) {
    // No printer connected yet.
    ProgramResult none = Run(L"/quiet");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_EQ(none.output, Utf8(L"请插入打印机\r\n"));

    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIET3", 3).empty());

    // /remove with no printer of the driver: it never installs.
    ProgramResult nothing = Run(L"/quiet /remove");
    EXPECT_EQ(nothing.exitCode, 1u);
    EXPECT_EQ(nothing.output, Utf8(L"没有可删除的该驱动打印机\r\n"));
    ExpectNothingOfTheDriver();

    ProgramResult installed = Run(L"/quiet");
    EXPECT_EQ(installed.exitCode, 0u);
    EXPECT_EQ(installed.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + kName + L"\r\n"));
    EXPECT_EQ(test::PrinterNamesOfDriver(kName), std::vector<std::wstring>{kName});
    EXPECT_EQ(test::DefaultPrinter(), kName);
    // The machine's platform, x64, also for the shipped 32-bit installer.
    EXPECT_TRUE(test::RegisteredDriver(kName, L"Windows x64"));
    EXPECT_TRUE(test::FileExists(test::DriverDirectory(L"Windows x64") + L"\\QDRDriverUI.dll"));

    ProgramResult added = Run(L"/quiet /add");
    EXPECT_EQ(added.exitCode, 0u);
    EXPECT_EQ(added.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + kName + L"(Copy 1)\r\n"));

    ProgramResult unanswered = Run(L"/quiet");
    EXPECT_EQ(unanswered.exitCode, 1u);
    EXPECT_EQ(unanswered.output, Utf8(L"提示: 当前系统已经安装 2 个打印机，是否删除，还是要继续安装?\r\n"));
    EXPECT_EQ(test::PrinterNamesOfDriver(kName).size(), 2u) << "nothing changed";

    // The complete removal: printers, driver, monitor, the monitor's file.
    ProgramResult removed = Run(L"/quiet /remove");
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_EQ(removed.output, Utf8(L"恭喜，打印机删除成功\r\n"));
    ExpectNothingOfTheDriver();
    {
        test::RealSystemFolder system;
        EXPECT_FALSE(test::FileExists(system.Path(L"QDRPJLMON.dll")));
    }

    package.RemoveFolder(L"driver\\depends");
    ProgramResult failed = Run(L"/quiet");
    EXPECT_EQ(failed.exitCode, 2u);
    EXPECT_EQ(failed.output, Utf8(L"copy driver file error, 错误号:3\r\n"));

    ProgramResult wrong = Run(L"/quiet /add /remove");
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_NE(wrong.output.find("usage: HBTInstaller.exe [/quiet] [/check] [/add | /remove | /repair] [/log FILE]"),
              std::string::npos);
}

TEST_F(QuietTest, PackageComesFromTheProgramsFolderNotTheCurrentDirectory) {
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETCWD", 3).empty());
    // Another package in the current directory, whose monitor is not the package's.
    test::PackageFixture planted(L"HBT Planted Driver");
    ASSERT_TRUE(planted.ok());
    ASSERT_TRUE(planted.WriteFile(L"driver\\amd64\\QDRPJLMON.dll", "planted"));
    ASSERT_TRUE(planted.WriteFile(L"driver\\x86\\QDRPJLMON.dll", "planted"));

    ProgramResult installed = Run(L"/quiet");
    EXPECT_EQ(installed.exitCode, 0u);
    EXPECT_EQ(installed.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + kName + L"\r\n"));
    EXPECT_TRUE(test::PrinterNamesOfDriver(L"HBT Planted Driver").empty());
    test::RealSystemFolder system;
    EXPECT_NE(ReadFileText(system.Path(L"QDRPJLMON.dll")), "planted");
}

// Starts the Print Spooler service (Wine runs its spooler in-process, but the service is what
// the preflight asks about) and waits until it runs.
bool StartSpoolerService() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, L"Spooler", SERVICE_START | SERVICE_QUERY_STATUS);
    bool running = false;
    if (service) {
        StartServiceW(service, 0, nullptr);  // already running is fine
        const ULONGLONG deadline = GetTickCount64() + 30000;
        SERVICE_STATUS status{};
        while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING &&
               GetTickCount64() < deadline)
            Sleep(50);  // the service manager offers no event for the state
        running = status.dwCurrentState == SERVICE_RUNNING;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return running;
}

TEST_F(QuietTest, CheckTellsWhatARunWouldDoAndChangesNothing) {
    ASSERT_TRUE(StartSpoolerService());
    const std::string platform = test::IsWow64() ? "platform\tok\tx64 (Windows x64), a 32-bit program under WoW64"
                                                 : "platform\tok\tx64 (Windows x64), not under WoW64";
    const std::string root = Utf8(package.root());

    // No printer connected.
    ProgramResult unplugged = Run(L"/quiet /check");
    EXPECT_EQ(unplugged.exitCode, 1u);
    std::vector<std::string> lines = SplitLines(unplugged.output);
    ASSERT_EQ(lines.size(), 9u) << unplugged.output;
    EXPECT_EQ(lines[4], "printer\tfail\tnone connected (vid_0483&pid_5720)");
    EXPECT_EQ(lines[8], "plan\tfail\tnothing: no printer is connected");

    // A complete machine.
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETCHK", 3).empty());
    ProgramResult complete = Run(L"/quiet /check");
    EXPECT_EQ(complete.exitCode, 0u);
    const std::vector<std::string> expected = {
        "admin\tok\televated",
        "spooler\tok\trunning",
        platform,
        "package\tok\tcomplete in " + root,
        "printer\tok\tUSB003",
        "printers\tok\tnone",
        "monitor\tok\t\"QDR PJL Monitor\" not registered",
        "driver\tok\t\"HBT Test Driver\" for Windows x64 not registered",
        "plan\tok\tinstall: printer \"HBT Test Driver\" of driver \"HBT Test Driver\" on USB003",
    };
    EXPECT_EQ(SplitLines(complete.output), expected);

    // A file missing from the package.
    ASSERT_TRUE(DeleteFileW(package.Path(L"driver\\depends\\UNIRES.DLL").c_str()));
    ProgramResult missing = Run(L"/quiet /check");
    EXPECT_EQ(missing.exitCode, 1u);
    lines = SplitLines(missing.output);
    ASSERT_EQ(lines.size(), 9u) << missing.output;
    EXPECT_EQ(lines[3], "package\tfail\tmissing driver\\depends\\UNIRES.DLL in " + root);

    ExpectNothingOfTheDriver();
    EXPECT_EQ(Run(L"/check /quiet /log").exitCode, 2u) << "a usage error";
}

TEST_F(QuietTest, LogAppendsEveryStepWithItsResult) {
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETLOG", 3).empty());
    const std::wstring log = package.Path(L"install.log");
    ASSERT_EQ(Run(L"/quiet /log \"" + log + L"\"").exitCode, 0u);
    ASSERT_EQ(Run(L"/quiet /add /log \"" + log + L"\"").exitCode, 0u);

    const std::vector<std::string> lines = SplitLines(ReadFileText(log));
    const std::string language = GetUserDefaultLangID() == 0x0804 ? "language 0x0804, Chinese texts" : "language";
    int headers = 0;
    auto has = [&](const std::string& part) {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    for (const std::string& line : lines) {
        // time, step, arguments, result: four fields on every line
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        EXPECT_EQ(line.size() > 23 && line[4] == '-' && line[10] == ' ' && line[19] == '.', true) << line;
        if (line.find("\tHBTInstaller 1.0.0.1\t") != std::string::npos) {
            ++headers;
            EXPECT_NE(line.find("HBTInstaller.exe\" /quiet"), std::string::npos) << line;
            EXPECT_NE(line.find("/log"), std::string::npos) << line;
            EXPECT_NE(line.find(language), std::string::npos) << line;
        }
    }
    EXPECT_EQ(headers, 2) << "each run starts with its header, and the second appends";
    EXPECT_EQ(lines.front().find("\tHBTInstaller 1.0.0.1\t"), 23u);
    for (const std::string& step : {
             "\tMoveFileExW\t" + Utf8(package.Path(L"driver\\depends\\UNIDRV.DLL")) + " -> ",
             std::string("\tAddMonitorW\tQDR PJL Monitor; environment=Windows x64; dll=QDRPJLMON.dll; level 2\tok"),
             std::string(
                 "\tAddMonitorW\tQDR PJL Monitor; environment=Windows x64; dll=QDRPJLMON.dll; level 2\terror 3006"),
             std::string("\tAddPrinterDriverW\tHBT Test Driver; environment=Windows x64; "),
             std::string("\tAddPrinterW\tHBT Test Driver; driver=HBT Test Driver; port=USB003; level 2\tok"),
             std::string("\tAddPrinterW\tHBT Test Driver(Copy 1); driver=HBT Test Driver; port=USB003; level 2\tok"),
             std::string("\tSetDefaultPrinterW\tHBT Test Driver(Copy 1)\tok"),
             Utf8(L"\tmessage\t恭喜，打印机安装成功，打印机名称为: HBT Test Driver\t"),
             std::string("\texit code\t0\t"),
         })
        EXPECT_TRUE(has(step)) << step;

    // Without /log, the same goes to a new file of the run's own in %TEMP%, one per run.
    const std::wstring temp = package.Path(L"temp");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    testkit::ProgramOptions options;
    options.environment = {{L"TMP", temp}, {L"TEMP", temp}};
    EXPECT_EQ(Run(L"/quiet /check", options).exitCode, 1u) << "a plain run would ask";
    EXPECT_EQ(Run(L"/quiet /check", options).exitCode, 1u);
    const std::vector<std::wstring> logs = FilesIn(temp);
    ASSERT_EQ(logs.size(), 2u) << testing::PrintToString(logs);
    for (const std::wstring& name : logs) {
        EXPECT_TRUE(IsDefaultLogName(name)) << testing::PrintToString(name);
        const std::vector<std::string> defaultLog = SplitLines(ReadFileText(temp + L"\\" + name));
        ASSERT_FALSE(defaultLog.empty());
        EXPECT_NE(defaultLog[0].find("\" /quiet /check\t"), std::string::npos) << defaultLog[0];
    }

    // A log that cannot be written is a usage error, before anything is done.
    ProgramResult unwritable = Run(L"/quiet /remove /log \"" + package.Path(L"missing\\x.log") + L"\"");
    EXPECT_EQ(unwritable.exitCode, 2u);
    EXPECT_EQ(unwritable.output.find("cannot open the log file"), 0u) << unwritable.output;
    EXPECT_EQ(test::PrinterNamesOfDriver(kName).size(), 2u);
}

// An elevated run started from a user's session has the user's own %TEMP%, where the user's
// processes can place links: the run's default log never opens a file that is already there,
// nor follows a link, whatever its name.
TEST_F(QuietTest, TheDefaultLogFollowsNoLinkPlacedInTemp) {
    const std::optional<std::wstring> requests = test::OutsideRequests();
    if (!requests) GTEST_SKIP() << "needs its helper outside wine: the test installer.win.temp_links";
    const std::wstring temp = package.Path(L"temp"), victim = package.Path(L"victim.txt");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(victim, "an administrator's file\r\n"));
    // The old fixed name, and names of the new form for the next seconds.
    std::vector<std::wstring> links = {L"HBTInstaller.log"};
    for (const std::wstring& name : ComingDefaultLogNames(0, 30)) links.push_back(name);
    std::string request;
    for (const std::wstring& link : links)
        request += test::UnixPath(temp + L"\\" + link) + "\t" + test::UnixPath(victim) + "\n";
    ASSERT_TRUE(test::AskOutside(*requests, L"links", request));
    ASSERT_TRUE(test::WaitForFile(*requests + L"\\linked"));
    ASSERT_EQ(ReadFileText(temp + L"\\HBTInstaller.log"), "an administrator's file\r\n") << "the link is there";

    testkit::ProgramOptions options;
    options.environment = {{L"TMP", temp}, {L"TEMP", temp}};
    EXPECT_EQ(Run(L"/quiet /check", options).exitCode, 1u);
    EXPECT_EQ(ReadFileText(victim), "an administrator's file\r\n");
    // The run's log is there under a name of its own.
    std::vector<std::wstring> own;
    for (const std::wstring& name : FilesIn(temp))
        if (std::find(links.begin(), links.end(), name) == links.end()) own.push_back(name);
    ASSERT_EQ(own.size(), 1u) << testing::PrintToString(own);
    EXPECT_TRUE(IsDefaultLogName(own[0])) << testing::PrintToString(own[0]);
    EXPECT_NE(ReadFileText(temp + L"\\" + own[0]).find("\" /quiet /check\t"), std::string::npos);
}

// A name that is taken, by a file or anything else, is never opened: another is drawn, a
// bounded number of times.
unsigned nextDigits = 0;
int draws = 0;
NTSTATUS WINAPI ScriptedRandom(BCRYPT_ALG_HANDLE, PUCHAR buffer, ULONG size, ULONG) {
    ++draws;
    const USHORT digits = static_cast<USHORT>(draws <= 2 ? 0 : nextDigits);
    memcpy(buffer, &digits, size < sizeof digits ? size : sizeof digits);
    return 0;
}

TEST(DefaultLog, ATakenNameIsNeverOpenedAndAnotherIsDrawn) {
    test::PackageFixture package;
    ASSERT_TRUE(package.ok());
    const std::wstring temp = package.Path(L"temp");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    for (const std::wstring& name : ComingDefaultLogNames(0, 30))
        ASSERT_TRUE(test::PackageFixture::WriteFileAt(temp + L"\\" + name, "someone else's\r\n"));
    wchar_t saved[MAX_PATH + 1] = {};
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1);
    SetEnvironmentVariableW(L"TMP", temp.c_str());

    struct Case {
        unsigned digits;  // drawn after two draws of 0000, which are taken
        bool opened;
    };
    for (const Case c : {Case{0xBEEF, true}, Case{0, false}}) {
        nextDigits = c.digits;
        draws = 0;
        LogFile log;
        std::wstring path;
        common::Status opened;
        {
            ScopedSystemCall random(Sys().BCryptGenRandom, &ScriptedRandom);
            opened = OpenDefaultLog(log, path);
        }
        EXPECT_EQ(opened.ok, c.opened);
        if (c.opened) {
            EXPECT_EQ(draws, 3);
            EXPECT_EQ(path.substr(path.size() - 9), L"-BEEF.log");
            EXPECT_TRUE(IsDefaultLogName(path.substr(temp.size() + 1))) << testing::PrintToString(path);
            log.WriteLine(u"a line");
        } else {
            EXPECT_EQ(opened.error, static_cast<unsigned long>(ERROR_FILE_EXISTS));
            EXPECT_EQ(draws, 16) << "a bounded number of names";
        }
    }
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
    for (const std::wstring& name : ComingDefaultLogNames(0, 1))
        EXPECT_EQ(ReadFileText(temp + L"\\" + name), "someone else's\r\n");
}

// Another program (as the spooler does with a driver it loaded) holds a file of the driver
// folder open without letting anyone write it: the run installs everything else, the package's
// file waits beside the one in use for the next restart, and the exit code says that a restart
// finishes the installation. The same file in use needs no restart. The program is a release's,
// with the list of its package's files built in.
TEST_F(QuietTest, AFileInUseIsReplacedAtTheNextRestartAndTheExitCodeIs3010) {
    ASSERT_TRUE(test::BuildListInto(program, test::PackageListOf(package.root())));
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETUSE", 3).empty());
    const std::wstring directory = test::DriverDirectory(L"Windows x64");
    const std::wstring inUse = directory + L"\\QDRDriverUNI.dll";
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(inUse, "an older render plug-in"));
    winkit::UniqueFile holder(CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    const std::wstring log = package.Path(L"install.log");

    const ProgramResult installed = Run(L"/quiet /log \"" + log + L"\"");
    EXPECT_EQ(installed.exitCode, 3010u) << ReadFileText(log);
    EXPECT_EQ(installed.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + kName +
                                     L"\r\n以下文件正在使用，重新启动 Windows 后安装才完成:\r\n" + inUse + L"\r\n"));
    EXPECT_EQ(test::PrinterNamesOfDriver(kName), std::vector<std::wstring>{kName}) << "the run went on";
    EXPECT_EQ(ReadFileText(inUse), "an older render plug-in");
    // The rename at the next restart: the package's file, written beside the one in use.
    const std::vector<test::PendingRename> renames = test::PendingRenames();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].to, L"!\\??\\" + inUse);
    EXPECT_EQ(ReadFileText(renames[0].from.substr(4)), "placeholder");
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("\tin use, replaced at the next restart\t" + Utf8(inUse) + " differs from the package's "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tpackage\t14 files as listed\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\texit code\t3010\t"), std::string::npos) << text;

    // The package's own file in use: passed over, nothing waits.
    test::ForgetCopyRenames();
    holder.reset();
    ASSERT_TRUE(test::PackageFixture::WriteFileAt(inUse, "placeholder"));
    holder.reset(CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    const ProgramResult added = Run(L"/quiet /add");
    EXPECT_EQ(added.exitCode, 0u);
    EXPECT_EQ(added.output, Utf8(L"恭喜，打印机安装成功，打印机名称为: " + kName + L"(Copy 1)\r\n"));
    EXPECT_TRUE(test::PendingRenames().empty());
    EXPECT_TRUE(test::CopyTemporaries(directory).empty());
}

TEST_F(QuietTest, RepairPointsThePrintersAtThePortThePrinterMovedTo) {
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETR3", 3).empty());
    ASSERT_EQ(Run(L"/quiet").exitCode, 0u);
    ASSERT_EQ(Run(L"/quiet /add").exitCode, 0u);
    ProgramResult nothing = Run(L"/quiet /repair");
    EXPECT_EQ(nothing.exitCode, 1u);
    EXPECT_EQ(nothing.output, Utf8(L"没有需要修复的该驱动打印机\r\n"));

    // Plugged into another socket: USB003 becomes USB005.
    devices.RemoveAll();
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETR5", 5).empty());
    const std::wstring copied = test::DriverDirectory(L"Windows x64") + L"\\QDRDriverUI.dll";
    ASSERT_TRUE(DeleteFileW(copied.c_str()));

    ProgramResult repaired = Run(L"/quiet /repair");
    EXPECT_EQ(repaired.exitCode, 0u);
    EXPECT_EQ(repaired.output, Utf8(L"恭喜，打印机修复成功，端口为: USB005\r\n"));
    std::vector<std::wstring> ports;
    for (const test::PrinterFacts& printer : test::LocalPrinters())
        if (printer.driver == kName) ports.push_back(printer.port);
    EXPECT_EQ(ports, (std::vector<std::wstring>{L"USB005", L"USB005"})) << "both moved, no copy added";
    EXPECT_TRUE(test::FileExists(copied)) << "the copied files are refreshed";

    EXPECT_EQ(Run(L"/quiet /repair").exitCode, 1u);
}

TEST_F(QuietTest, RemoveKeepsAMonitorThatAnotherDriversPrinterUses) {
    testkit::DeviceFixture devices;
    ASSERT_FALSE(devices.AddUsbPrinter(L"QUIETRM", 3).empty());
    ASSERT_EQ(Run(L"/quiet").exitCode, 0u);
    ASSERT_TRUE(test::AddUnrelatedPrinter(L"HBT Other Printer", true));

    ProgramResult removed = Run(L"/quiet /remove");
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_EQ(
        removed.output,
        Utf8(L"恭喜，打印机删除成功\r\n保留端口监视器 \"QDR PJL Monitor\": 打印机 \"HBT Other Printer\" 在使用它\r\n"));
    EXPECT_TRUE(test::PrinterNamesOfDriver(kName).empty());
    EXPECT_FALSE(test::RegisteredDriver(kName, L"Windows x64"));
    EXPECT_TRUE(test::MonitorRegistered());
    test::RealSystemFolder system;
    EXPECT_TRUE(test::FileExists(system.Path(L"QDRPJLMON.dll"))) << "the monitor's file stays with it";
}

}  // namespace
}  // namespace hbt
