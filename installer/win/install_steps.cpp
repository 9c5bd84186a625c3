#include "win/install_steps.h"

#include <winspool.h>

#include <climits>
#include <cwchar>
#include <memory>
#include <new>
#include <optional>

#include "core/decimal.h"
#include "core/platform.h"
#include "core/rules.h"
#include "core/split.h"
#include "win/file_copy.h"
#include "win/log.h"
#include "win/system_calls.h"
#include "winkit/call_status.h"
#include "winkit/driver_directory.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::CallStatus;
using winkit::U16;
using winkit::Wide;

namespace hbt {
namespace {

// Printers or drivers can be added between the size query and the read; a few retries settle it.
constexpr int kEnumAttempts = 3;
constexpr DWORD kErrorUnknownPrinterDriver = 1797;  // ERROR_UNKNOWN_PRINTER_DRIVER
constexpr DWORD kErrorUnknownPrintMonitor = 3000;   // ERROR_UNKNOWN_PRINT_MONITOR

std::wstring Environment(int platform) { return Wide(PlatformOf(platform).environment); }

// A failure of `call` with "path too long", as the system gives it for a path past MAX_PATH.
Status TooLong(const char16_t* call) { return common::Failed(call, kErrorFilenameTooLong); }

std::u16string Text(const wchar_t* text) { return U16(text ? text : L""); }

// A block a spooler enumeration filled, and its number of entries.
struct Listing {
    std::unique_ptr<BYTE[]> block;
    DWORD count = 0;
};

// The size query, the read, and the retries of the Enum... call named `name`; `call` gets the
// buffer and its size.
template <typename Call>
Result<Listing> Enumerate(const char16_t* name, Call call) {
    DWORD error = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < kEnumAttempts; ++attempt) {
        Listing listing;
        DWORD needed = 0;
        if (call(nullptr, 0, &needed, &listing.count)) return Listing{};  // nothing to list
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER || needed == 0) return common::Failed(name, error);
        listing.block.reset(new (std::nothrow) BYTE[needed]());
        if (!listing.block) return common::Failed(name, ERROR_NOT_ENOUGH_MEMORY);
        if (call(listing.block.get(), needed, &needed, &listing.count)) return listing;
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER) return common::Failed(name, error);
    }
    return common::Failed(name, error);
}

// The status of a listing, for its log line.
template <typename T>
Status Of(const Result<T>& result, const char16_t* call) {
    return result ? common::Succeeded(call) : result.status();
}

Result<Listing> EnumLocalPrinters(DWORD level) {
    Result<Listing> listing =
        Enumerate(u"EnumPrintersW", [level](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
            return Sys().EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, block, size, needed, count) != FALSE;
        });
    LogStep(u"local, level " + common::Decimal(level), Of(listing, u"EnumPrintersW"));
    return listing;
}

Result<Listing> EnumDrivers(int platform, DWORD level) {
    std::wstring environment = Environment(platform);
    Result<Listing> listing =
        Enumerate(u"EnumPrinterDriversW", [&](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
            return Sys().EnumPrinterDriversW(nullptr, environment.data(), level, block, size, needed, count) != FALSE;
        });
    LogStep(u"environment=" + U16(environment) + u"; level " + common::Decimal(level),
            Of(listing, u"EnumPrinterDriversW"));
    return listing;
}

// GetSystemDirectoryW with a buffer of the size it asks for.
Result<std::wstring> SystemDirectory() {
    constexpr char16_t kCall[] = u"GetSystemDirectoryW";
    const UINT needed = Sys().GetSystemDirectoryW(nullptr, 0);
    if (needed == 0) return winkit::LastErrorFailure(kCall);
    std::wstring directory(needed, L'\0');
    const UINT written = Sys().GetSystemDirectoryW(directory.data(), needed);
    if (written == 0) return winkit::LastErrorFailure(kCall);
    if (written >= needed) return common::Failed(kCall, ERROR_INSUFFICIENT_BUFFER);
    directory.resize(written);
    return directory;
}

bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Turns off file-system redirection for this thread while it lives (only a 32-bit process
// on 64-bit Windows is redirected; elsewhere there is nothing to turn off).
class RedirectionOff {
public:
    RedirectionOff() {
        if (!RunsUnderWow64()) return;
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        using Disable = BOOL(WINAPI*)(PVOID*);
        auto disable = kernel ? reinterpret_cast<Disable>(
                                    reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")))
                              : nullptr;
        revert_ = kernel ? reinterpret_cast<Revert>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")))
                         : nullptr;
        if (!disable) {
            status_ = common::Failed(u"Wow64DisableWow64FsRedirection", ERROR_PROC_NOT_FOUND);
            return;
        }
        status_ = CallStatus(u"Wow64DisableWow64FsRedirection", disable(&saved_) != FALSE);
        active_ = status_.ok;
    }
    ~RedirectionOff() {
        if (active_ && revert_) revert_(saved_);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;
    const Status& status() const { return status_; }

private:
    using Revert = BOOL(WINAPI*)(PVOID);
    Revert revert_ = nullptr;
    PVOID saved_ = nullptr;
    Status status_;
    bool active_ = false;
};

// The real system folder for a 64-bit platform also from a 32-bit program: redirection off
// while the object lives.
class SystemFolderAccess {
public:
    explicit SystemFolderAccess(int platform) {
        if (PlatformOf(platform).is64Bit) {
            redirection_ = std::make_unique<RedirectionOff>();
            if (!redirection_->status()) {
                status_ = redirection_->status();
                return;
            }
        }
        Result<std::wstring> folder = SystemDirectory();
        if (!folder) {
            status_ = folder.status();
            return;
        }
        folder_ = *folder;
    }
    // Whether the folder is known, or why not.
    const Status& status() const { return status_; }
    const std::wstring& folder() const { return folder_; }

private:
    std::unique_ptr<RedirectionOff> redirection_;
    Status status_;
    std::wstring folder_;
};

// The names of the comma-separated list of files copied into the system folder.
std::vector<std::wstring> SystemFileNames() {
    const std::wstring list = Wide(kSystemFiles);
    return common::SplitList<wchar_t>(list, L',');
}

Status OpenPrinterForChange(const std::wstring& printerName, winkit::UniquePrinter& printer) {
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    const Status opened = CallStatus(u"OpenPrinterW", Sys().OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()),
                                                                         printer.put(), &access) != FALSE);
    return Logged(U16(printerName) + u", all access", opened);
}

}  // namespace

namespace {

// MultiByteToWideChar of the whole of `bytes`, as the profile functions convert a file.
std::u16string Converted(UINT codePage, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return u"";
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (needed <= 0) return u"";
    std::wstring text(static_cast<size_t>(needed), L'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), needed);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return U16(text);
}

}  // namespace

ProfileDecoders SystemProfileDecoders() {
    ProfileDecoders decoders;
    decoders.ansi = [](std::string_view bytes) { return Converted(CP_ACP, bytes); };
    decoders.utf8 = [](std::string_view bytes) { return Converted(CP_UTF8, bytes); };
    return decoders;
}

std::wstring DriverNameFromConfig(std::string_view bytes) {
    return Wide(
        ProfileString(DecodeProfileText(bytes, SystemProfileDecoders()), u"Company", u"Name", u"0", kNameChars));
}

std::wstring ReadDriverName(const std::wstring& configFile) {
    // Opened as the profile functions open it: others may go on reading and writing it.
    winkit::UniqueFile file(Sys().CreateFileW(configFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (!file) {
        Logged(U16(configFile), winkit::LastErrorFailure(u"CreateFileW"));
    } else if (const Status read = ReadToEnd(file.get(), bytes); !read) {
        Logged(U16(configFile), read);
        bytes.clear();
    }
    const std::wstring name = DriverNameFromConfig(bytes);
    LogNote(u"config.ini", U16(configFile) + u" [Company] Name = " + U16(name));
    return name;
}

Result<std::vector<LocalPrinter>> LocalPrinters() {
    const Result<Listing> listing = EnumLocalPrinters(2);
    if (!listing) return listing.status();
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(listing->block.get());
    std::vector<LocalPrinter> result;
    for (DWORD i = 0; i < listing->count; ++i) {
        if (!printers[i].pPrinterName) continue;
        result.push_back({printers[i].pPrinterName, printers[i].pPortName ? printers[i].pPortName : L"",
                          printers[i].pDriverName ? printers[i].pDriverName : L""});
    }
    return result;
}

Result<std::vector<PrinterOnPort>> DriverPrinters(const std::wstring& driverName) {
    const Result<std::vector<LocalPrinter>> printers = LocalPrinters();
    if (!printers) return printers.status();
    std::vector<PrinterOnPort> ofDriver;
    for (const LocalPrinter& printer : *printers)
        if (printer.driver == driverName) ofDriver.push_back({U16(printer.name), U16(printer.port)});
    return ofDriver;
}

Status DeleteDriverPrinters(const std::wstring& driverName, int platform, InstallerUi& ui) {
    const Result<std::vector<LocalPrinter>> printers = LocalPrinters();
    if (!printers) return printers.status();
    for (const LocalPrinter& each : *printers) {
        if (each.driver != driverName) continue;
        winkit::UniquePrinter printer;
        if (const Status opened = OpenPrinterForChange(each.name, printer); !opened) return opened;
        const Status deleted =
            Logged(U16(each.name), CallStatus(u"DeletePrinter", Sys().DeletePrinter(printer.get()) != FALSE));
        if (!deleted) {
            ui.ShowSystemError(U16(winkit::SystemErrorText(deleted.error)));
            return deleted;
        }
    }
    std::wstring environment = Environment(platform);
    const Status removed =
        Logged(U16(driverName) + u"; environment=" + U16(environment),
               CallStatus(u"DeletePrinterDriverW",
                          Sys().DeletePrinterDriverW(nullptr, environment.data(),
                                                     const_cast<wchar_t*>(driverName.c_str())) != FALSE));
    if (!removed) ui.ShowSystemError(U16(winkit::SystemErrorText(removed.error)));
    return removed;
}

Result<std::wstring> PrinterDriverDirectory(int platform) {
    const std::wstring environment = Environment(platform);
    Result<std::wstring> directory =
        winkit::PrinterDriverDirectory(environment.c_str(), Sys().GetPrinterDriverDirectoryW.get());
    LogStep(u"environment=" + U16(environment) + u"; level 1", Of(directory, u"GetPrinterDriverDirectoryW"));
    if (directory) LogNote(u"driver directory", U16(*directory));
    return directory;
}

Status MakeFolder(const std::wstring& path) {
    const Status made = CallStatus(u"CreateDirectoryW", Sys().CreateDirectoryW(path.c_str(), nullptr) != FALSE);
    if (!made && made.error == ERROR_ALREADY_EXISTS) return common::Succeeded(u"CreateDirectoryW");
    return Logged(U16(path), made);
}

Status CopyFolderFiles(int platform, const std::wstring& source, const std::wstring& target, bool platformSubFolder,
                       CopyReport& report) {
    const std::wstring folder = platformSubFolder ? source + Wide(PlatformOf(platform).subFolder) : source;
    const std::wstring pattern = folder + L"\\*.*";
    if (!PathFits(pattern)) return TooLong(u"FindFirstFileW");
    WIN32_FIND_DATAW entry{};
    winkit::UniqueFind search(Sys().FindFirstFileW(pattern.c_str(), &entry));
    const Status started = Logged(U16(pattern), CallStatus(u"FindFirstFileW", static_cast<bool>(search)));
    if (!started) return started;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // ".", ".." and sub-folders
        const Status copied =
            CopyFileIntoPlace(folder + L"\\" + entry.cFileName, target + L"\\" + entry.cFileName, report);
        if (!copied) return copied;
    } while (Sys().FindNextFileW(search.get(), &entry));
    // The end of the list, or a listing that broke off: then the copy is not complete.
    const Status listed = winkit::LastErrorFailure(u"FindNextFileW");
    if (listed.error != ERROR_NO_MORE_FILES) return Logged(U16(pattern), listed);
    return common::Succeeded(u"FindNextFileW");
}

Status CopyCheckedFolder(const CheckedPackage& checked, int platform, const std::u16string& source,
                         const std::wstring& target, bool platformSubFolder, CopyReport& report) {
    const std::u16string folder = platformSubFolder ? source + PlatformOf(platform).subFolder : source;
    return checked.CopyFolder(folder, target, report);
}

Status CopySystemFiles(int platform, const std::wstring& source, CopyReport& report, const CheckedPackage* checked) {
    const PlatformInfo& info = PlatformOf(platform);
    const SystemFolderAccess system(platform);
    if (!system.status()) return Logged(u"system folder", system.status());
    // Every file: one the spooler holds (the monitor it runs) is replaced at the next restart,
    // and the others are still copied.
    for (const std::wstring& file : SystemFileNames()) {
        const std::wstring from = source + L"\\" + Wide(info.folderName) + L"\\" + file;
        const std::wstring to = system.folder() + L"\\" + file;
        const Status copied = checked ? checked->CopyFile(U16(from), to, report) : CopyFileIntoPlace(from, to, report);
        if (!copied) return copied;
    }
    return common::Succeeded(u"MoveFileExW");
}

namespace {

// Whether the file at `path` is there but may not be opened for writing (access denied or a
// sharing violation). Opening it changes nothing.
bool HeldAgainstWriting(const std::wstring& path) {
    winkit::UniqueFile file(Sys().CreateFileW(path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return false;
    const DWORD error = GetLastError();
    return error == kErrorAccessDenied || error == kErrorSharingViolation;
}

void AddIfHeldAndDifferent(const PackageFile& listed, const std::wstring& target,
                           std::vector<CheckFacts::HeldCopy>& held) {
    if (!PathFits(target) || !HeldAgainstWriting(target)) return;
    const Result<Sha256> there = FileSha256At(target);
    if (there && *there == listed.sha256) return;
    held.push_back({U16(target), listed.path});
}

}  // namespace

std::vector<CheckFacts::HeldCopy> HeldDifferingCopies(const CheckedPackage& checked, int platform) {
    std::vector<CheckFacts::HeldCopy> held;
    const PackageList& list = checked.list();
    if (list.files.empty()) return held;
    const PlatformInfo& info = PlatformOf(platform);
    if (const Result<std::wstring> directory = PrinterDriverDirectory(platform)) {
        const std::u16string platformFolder = u"driver" + std::u16string(info.subFolder);
        for (const std::u16string& folder :
             {std::u16string(u"driver\\depends"), platformFolder, std::u16string(u"data")})
            for (const size_t index : list.FilesIn(folder))
                AddIfHeldAndDifferent(list.files[index],
                                      *directory + L"\\" + Wide(list.files[index].path.substr(folder.size() + 1)),
                                      held);
    }
    const SystemFolderAccess system(platform);
    if (!system.status()) return held;
    for (const std::wstring& file : SystemFileNames()) {
        const std::optional<size_t> index =
            list.IndexOf(u"driver\\" + std::u16string(info.folderName) + u"\\" + U16(file));
        if (index) AddIfHeldAndDifferent(list.files[*index], system.folder() + L"\\" + file, held);
    }
    return held;
}

Status RegisterMonitor(int platform) {
    std::wstring environment = Environment(platform);
    std::wstring name = Wide(kMonitorName), dll = Wide(kMonitorDll);
    MONITOR_INFO_2W monitor{};
    monitor.pName = name.data();
    monitor.pEnvironment = environment.data();
    monitor.pDLLName = dll.data();
    const Status added =
        CallStatus(u"AddMonitorW", Sys().AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&monitor)) != FALSE);
    return Logged(U16(name) + u"; environment=" + U16(environment) + u"; dll=" + U16(dll) + u"; level 2", added);
}

Status RegisterDriver(const std::wstring& dataList, const std::wstring& pluginList, int platform,
                      const std::wstring& driverName) {
    const std::optional<DriverFiles> files = SplitDriverFiles(U16(dataList), U16(pluginList));
    if (!files) return common::Failed(u"AddPrinterDriverW", ERROR_INVALID_PARAMETER);
    const Result<std::wstring> directory = PrinterDriverDirectory(platform);
    if (!directory) return directory.status();
    const std::wstring version = *directory + L"\\3";
    std::wstring driverPath = version + L"\\UNIDRV.DLL";
    std::wstring dataFile = version + L"\\" + Wide(files->dataFile);
    std::wstring configFile = version + L"\\UNIDRVUI.DLL";
    std::wstring helpFile = version + L"\\UNIDRV.HLP";
    for (const std::wstring* path : {&driverPath, &dataFile, &configFile, &helpFile})
        if (!PathFits(*path)) return TooLong(u"AddPrinterDriverW");
    std::wstring dependentFiles = Wide(files->dependentFiles);
    std::wstring name = driverName;
    std::wstring environment = Environment(platform);
    std::wstring monitor = Wide(kMonitorName);
    wchar_t dataType[] = L"RAW";

    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = name.data();
    driver.pEnvironment = environment.data();
    driver.pDriverPath = driverPath.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configFile.data();
    driver.pHelpFile = helpFile.data();
    driver.pDependentFiles = dependentFiles.data();
    driver.pMonitorName = monitor.data();
    driver.pDefaultDataType = dataType;
    const Status added = CallStatus(u"AddPrinterDriverW",
                                    Sys().AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) != FALSE);
    return Logged(U16(name) + u"; environment=" + U16(environment) + u"; driver=" + U16(driverPath) + u"; data=" +
                      U16(dataFile) + u"; monitor=" + U16(monitor) + u"; level 3",
                  added);
}

Result<std::vector<std::wstring>> LocalPrinterNames() {
    const Result<Listing> listing = EnumLocalPrinters(1);
    if (!listing) return listing.status();
    const auto* printers = reinterpret_cast<const PRINTER_INFO_1W*>(listing->block.get());
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < listing->count; ++i) names.emplace_back(printers[i].pName ? printers[i].pName : L"");
    return names;
}

Status CreatePrinter(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& portName) {
    std::wstring printer = printerName;
    std::wstring driver = driverName;
    std::wstring port = portName;
    wchar_t processor[] = L"WinPrint";
    wchar_t dataType[] = L"RAW";
    PRINTER_INFO_2W info{};
    info.pPrinterName = printer.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.pPrintProcessor = processor;
    info.pDatatype = dataType;
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;  // 0x40
    winkit::UniquePrinter added(Sys().AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
    const Status status = CallStatus(u"AddPrinterW", static_cast<bool>(added));
    return Logged(U16(printer) + u"; driver=" + U16(driver) + u"; port=" + U16(port) + u"; level 2", status);
}

Status MakeDefaultPrinter(const std::wstring& printerName) {
    return Logged(U16(printerName),
                  CallStatus(u"SetDefaultPrinterW", Sys().SetDefaultPrinterW(printerName.c_str()) != FALSE));
}

Status DeletePrinterNamed(const std::wstring& printerName) {
    winkit::UniquePrinter printer;
    if (const Status opened = OpenPrinterForChange(printerName, printer); !opened) return opened;
    return Logged(U16(printerName), CallStatus(u"DeletePrinter", Sys().DeletePrinter(printer.get()) != FALSE));
}

Status RemoveDriver(const std::wstring& driverName, int platform) {
    // Gone already (Windows and Wine tell that with different errors): nothing to remove.
    const Result<bool> registered = DriverRegistered(driverName, platform);
    if (registered && !*registered) return common::Succeeded(u"DeletePrinterDriverW");
    std::wstring environment = Environment(platform);
    const Status removed =
        Logged(U16(driverName) + u"; environment=" + U16(environment),
               CallStatus(u"DeletePrinterDriverW",
                          Sys().DeletePrinterDriverW(nullptr, environment.data(),
                                                     const_cast<wchar_t*>(driverName.c_str())) != FALSE));
    if (!removed && removed.error == kErrorUnknownPrinterDriver) return common::Succeeded(u"DeletePrinterDriverW");
    return removed;
}

Result<std::vector<std::wstring>> MonitorUsers(int platform) {
    const Result<Listing> drivers = EnumDrivers(platform, 3);
    if (!drivers) return drivers.status();
    const Result<std::vector<LocalPrinter>> printers = LocalPrinters();
    if (!printers) return printers.status();
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(drivers->block.get());
    const std::wstring monitor = Wide(kMonitorName);
    std::vector<std::wstring> users;
    for (const LocalPrinter& printer : *printers) {
        for (DWORD i = 0; i < drivers->count; ++i) {
            if (!info[i].pName || printer.driver != info[i].pName) continue;
            if (info[i].pMonitorName && monitor == info[i].pMonitorName) users.push_back(printer.name);
            break;
        }
    }
    std::u16string list;
    for (const std::wstring& user : users) list += (list.empty() ? u"" : u", ") + U16(user);
    LogNote(u"printers using the monitor", list.empty() ? u"none" : list);
    return users;
}

Result<bool> MonitorRegistered() {
    const Result<Listing> listing =
        Enumerate(u"EnumMonitorsW", [](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
            return Sys().EnumMonitorsW(nullptr, 1, block, size, needed, count) != FALSE;
        });
    LogStep(u"level 1", Of(listing, u"EnumMonitorsW"));
    if (!listing) return listing.status();
    const auto* monitors = reinterpret_cast<const MONITOR_INFO_1W*>(listing->block.get());
    for (DWORD i = 0; i < listing->count; ++i)
        if (Text(monitors[i].pName) == kMonitorName) return true;
    return false;
}

Result<bool> DriverRegistered(const std::wstring& driverName, int platform) {
    const Result<Listing> drivers = EnumDrivers(platform, 1);
    if (!drivers) return drivers.status();
    const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(drivers->block.get());
    for (DWORD i = 0; i < drivers->count; ++i)
        if (info[i].pName && driverName == info[i].pName) return true;
    return false;
}

Status RemoveMonitor(int platform) {
    const Result<bool> registered = MonitorRegistered();
    if (registered && !*registered) return common::Succeeded(u"DeleteMonitorW");
    std::wstring environment = Environment(platform);
    std::wstring name = Wide(kMonitorName);
    const Status removed =
        Logged(U16(name) + u"; environment=" + U16(environment),
               CallStatus(u"DeleteMonitorW", Sys().DeleteMonitorW(nullptr, environment.data(), name.data()) != FALSE));
    if (!removed && removed.error == kErrorUnknownPrintMonitor) return common::Succeeded(u"DeleteMonitorW");
    return removed;
}

Status RemoveSystemFiles(int platform, std::wstring& failedPath) {
    const SystemFolderAccess system(platform);
    if (!system.status()) {
        failedPath = L"system folder";
        return Logged(u"system folder", system.status());
    }
    for (const std::wstring& file : SystemFileNames()) {
        const std::wstring path = system.folder() + L"\\" + file;
        const Status deleted = Logged(U16(path), CallStatus(u"DeleteFileW", Sys().DeleteFileW(path.c_str()) != FALSE));
        if (deleted || deleted.error == ERROR_FILE_NOT_FOUND) continue;
        failedPath = path;
        return deleted;
    }
    return common::Succeeded(u"DeleteFileW");
}

Status SetPrinterPort(const std::wstring& printerName, const std::wstring& portName) {
    winkit::UniquePrinter printer;
    if (const Status opened = OpenPrinterForChange(printerName, printer); !opened) return opened;
    Result<Listing> current = Enumerate(u"GetPrinterW", [&](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
        *count = 1;
        return Sys().GetPrinterW(printer.get(), 2, block, size, needed) != FALSE;
    });
    if (current && !current->block) current = common::Failed(u"GetPrinterW", ERROR_INVALID_DATA);
    LogStep(U16(printerName) + u"; level 2", Of(current, u"GetPrinterW"));
    if (!current) return current.status();
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(current->block.get());
    const std::u16string previous = Text(info->pPortName);
    std::wstring port = portName;
    info->pPortName = port.data();
    // Without a security descriptor the printer keeps its own.
    info->pSecurityDescriptor = nullptr;
    return Logged(
        U16(printerName) + u"; port " + previous + u" -> " + U16(port) + u"; level 2",
        CallStatus(u"SetPrinterW", Sys().SetPrinterW(printer.get(), 2, reinterpret_cast<BYTE*>(info), 0) != FALSE));
}

}  // namespace hbt
