// Fixtures of the installer's wine tests: a driver package in a temporary current
// directory, a spooler cleared of everything the tests install, a recording user interface
// and readers of the spooler's state.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/install_pass.h"

namespace hbt::test {

// The driver name of the package (config.ini), and another driver for unrelated printers.
constexpr wchar_t kTestDriver[] = L"HBT Test Driver";
constexpr wchar_t kOtherDriver[] = L"HBT Other Driver";

// Writes the test package below the existing folder `root`; false with `error` set when a
// file cannot be written.
bool WritePackage(const std::wstring& root, const std::wstring& driverName, std::wstring& error);

// Copies HBTInstaller.exe into `folder`, as it is shipped beside its package; its path, or an
// empty text when it cannot be copied.
std::wstring CopyProgramInto(const std::wstring& folder);

// data\config.ini naming `driverName`, data\ with the GPD and its ini, driver\depends with the
// universal driver's files, driver\amd64 with the plug-ins and the test monitor (and a
// sub-folder that is not copied), driver\x86 with placeholders. Made in a new temporary
// folder that becomes the current directory until the fixture ends.
class PackageFixture {
public:
    explicit PackageFixture(const std::wstring& driverName = kTestDriver);
    ~PackageFixture();
    PackageFixture(const PackageFixture&) = delete;
    PackageFixture& operator=(const PackageFixture&) = delete;

    const std::wstring& root() const { return root_; }
    std::wstring Path(const std::wstring& relative) const { return root_ + L"\\" + relative; }
    bool ok() const { return error_.empty(); }
    const std::wstring& error() const { return error_; }

    bool WriteFile(const std::wstring& relative, const std::string& content);
    // A copy of HBTInstaller.exe in the package, as it is shipped; its path.
    std::wstring AddProgram();
    static bool WriteFileAt(const std::wstring& path, const std::string& content);
    void RemoveFolder(const std::wstring& relative);

private:
    std::wstring root_;
    std::wstring previousDirectory_;
    std::wstring error_;
};

// The package's file names as they land in the driver directory.
const std::vector<std::wstring>& PackageFileNames();

// The renames that wait for the next restart (PendingFileRenameOperations), as written: the
// source ("\??\C:\...") and the target ("!\??\C:\..." when it replaces a file, empty when the
// source is deleted).
struct PendingRename {
    std::wstring from, to;
};
std::vector<PendingRename> PendingRenames();
// Takes the renames of the installer's copies (whose source is a ~hbtXXXXXXXX.tmp file) off the
// list and deletes their sources: wine carries them out when its prefix next starts.
void ForgetCopyRenames();
// The names of the copies' temporary files in `folder`.
std::vector<std::wstring> CopyTemporaries(const std::wstring& folder);

// Clears the test drivers' printers, the drivers, the monitor, the monitor file, the copied
// files and their renames at the next restart, when made and again when it ends, and puts the
// default printer back. In a
// 32-bit test process it also puts Wine's stand-ins for the 64-bit spooler in place (see
// InstallWow64StandIns) and takes them away at the end.
class SpoolerCleaner {
public:
    SpoolerCleaner();
    ~SpoolerCleaner();
    SpoolerCleaner(const SpoolerCleaner&) = delete;
    SpoolerCleaner& operator=(const SpoolerCleaner&) = delete;
    static void Clear();

private:
    std::optional<std::wstring> savedDefault_;
};

// What the engine showed and was asked.
class RecordingUi : public InstallerUi {
public:
    // The last error a system error box leaves behind, as a message box may change it.
    static constexpr DWORD kErrorAfterBox = 1400;  // ERROR_INVALID_WINDOW_HANDLE

    PromptAnswer answer = PromptAnswer::kExit;
    std::vector<int> prompts;
    std::vector<MessageText> messages;
    std::vector<std::u16string> systemErrors;

    PromptAnswer AskDuplicate(int count) override;
    void ShowMessage(const MessageText& message) override;
    void ShowSystemError(const std::u16string& text) override;
};

struct PrinterFacts {
    std::wstring name, port, driver, processor, dataType;
    DWORD attributes = 0;
};
std::vector<PrinterFacts> LocalPrinters();
std::vector<std::wstring> PrinterNamesOfDriver(const std::wstring& driver);

struct DriverFacts {
    std::wstring driverPath, dataFile, configFile, helpFile, monitor, dataType;
    std::vector<std::wstring> dependentFiles;  // names without their folder
};
std::optional<DriverFacts> RegisteredDriver(const std::wstring& name, const std::wstring& environment);
bool MonitorRegistered();
std::optional<std::wstring> DefaultPrinter();
std::wstring DriverDirectory(const std::wstring& environment);
bool FileExists(const std::wstring& path);

// The real system folder, also from a 32-bit process on 64-bit Windows: while one lives, file
// system redirection is off for the thread, as it is in the installer's system-file step.
class RealSystemFolder {
public:
    RealSystemFolder();
    ~RealSystemFolder();
    RealSystemFolder(const RealSystemFolder&) = delete;
    RealSystemFolder& operator=(const RealSystemFolder&) = delete;
    std::wstring Path(const std::wstring& name) const;

private:
    void* redirection_ = nullptr;
    bool redirected_ = false;
};

// True in a 32-bit process on 64-bit Windows (or Wine's WoW64).
bool IsWow64();

// Wine runs the spooler inside the calling process, so a 32-bit installer sees a 32-bit
// spooler: it loads a monitor from syswow64 and looks a printer's driver up in "Windows NT
// x86". On 64-bit Windows the spooler is a 64-bit service that loads the monitor from the real
// system folder and uses the "Windows x64" driver the installer registered. These stand-ins
// give Wine that view, for tests only: the test monitor in syswow64 (where Windows has the
// installer's copy in the real system folder), and `driver` registered for "Windows NT x86" as
// well (where Windows needs only the x64 registration). No-ops in a 64-bit process.
bool InstallWow64StandIns(const std::wstring& driver);
void RemoveWow64StandIns();

// Registers kOtherDriver and adds a printer of it named `name` (with its WoW64 stand-in); with
// `usesMonitor` the driver names the package's port monitor as well.
bool AddUnrelatedPrinter(const std::wstring& name, bool usesMonitor = false);

// Runs what the main dialog runs on the package in `root`: the USB lookup, then the pass that
// `action` asks for, in the language of theApp; with `packageList`, as a release's installer
// that carries it.
InstallResult LookUpAndInstall(InstallerUi& ui, const std::wstring& root, Action action = Action::kPlain,
                               const std::optional<std::string>& packageList = std::nullopt);

// The Unix path of a Windows path, from wine's own converter; empty when there is none.
std::string UnixPath(const std::wstring& path);

// Waits up to 30 s for the file `path` to appear.
bool WaitForFile(const std::wstring& path);

// The folder of requests to the helper outside wine (installer/tests/outside_helper.sh), from
// HBT_OUTSIDE_REQUESTS; none when the test runs without it.
std::optional<std::wstring> OutsideRequests();

// Places the request `name` with `content` in the folder `requests`, whole: the helper polls
// for the name and acts on what it reads at once, so the file appears only once written.
bool AskOutside(const std::wstring& requests, const std::wstring& name, const std::string& content);

// The list a release would build in for the package in `root`: every file below it but
// HBTInstaller.exe, with its SHA-256, in sha256sum's format.
std::string PackageListOf(const std::wstring& root);

// Builds `list` into the copy of HBTInstaller.exe at `program` (its resource IDR_PACKAGE_LIST),
// as a release builds it in: the program then checks its package and copies from what it
// checked.
bool BuildListInto(const std::wstring& program, const std::string& list);

}  // namespace hbt::test
