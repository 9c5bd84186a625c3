#include "win/install_steps.h"

#include <winspool.h>

#include <cwchar>
#include <memory>
#include <new>

#include "core/decimal.h"
#include "core/platform.h"
#include "core/rules.h"
#include "win/log.h"
#include "win/system_calls.h"
#include "winkit/driver_directory.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {
namespace {

// Printers or drivers can be added between the size query and the read; a few retries settle it.
constexpr int kEnumAttempts = 3;
constexpr DWORD kErrorUnknownPrinterDriver = 1797;  // ERROR_UNKNOWN_PRINTER_DRIVER
constexpr DWORD kErrorUnknownPrintMonitor = 3000;   // ERROR_UNKNOWN_PRINT_MONITOR

std::wstring Environment(int platform) { return Wide(PlatformOf(platform).environment); }

// Fails a step with "path too long", as the system would for a path past MAX_PATH.
bool TooLong() {
    SetLastError(kErrorFilenameTooLong);
    return false;
}

bool Fits(const std::wstring& path) { return path.size() < kMaxPathChars; }

// Copies one file over any copy there, logged; false with the last error when it fails.
bool CopyOneFile(const std::wstring& from, const std::wstring& to) {
    if (!Fits(from) || !Fits(to)) return TooLong();
    return Logged(u"CopyFileW", U16(from) + u" -> " + U16(to),
                  Sys().CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE);
}

std::u16string Text(const wchar_t* text) { return U16(text ? text : L""); }

// A block a spooler enumeration filled, and its number of entries.
struct Listing {
    std::unique_ptr<BYTE[]> block;
    DWORD count = 0;
};

// The size query, the read, and the retries of an Enum... call; `call` gets the buffer and its
// size. Nothing, with the last error set, when the list cannot be had.
template <typename Call>
std::optional<Listing> Enumerate(Call call) {
    for (int attempt = 0; attempt < kEnumAttempts; ++attempt) {
        Listing listing;
        DWORD needed = 0;
        if (call(nullptr, 0, &needed, &listing.count)) return Listing{};  // nothing to list
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return std::nullopt;
        listing.block.reset(new (std::nothrow) BYTE[needed]());
        if (!listing.block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
        if (call(listing.block.get(), needed, &needed, &listing.count)) return listing;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Listing> EnumLocalPrinters(DWORD level) {
    std::optional<Listing> listing = Enumerate([level](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
        return Sys().EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, block, size, needed, count) != FALSE;
    });
    Logged(u"EnumPrintersW", u"local, level " + common::Decimal(level), listing.has_value());
    return listing;
}

std::optional<Listing> EnumDrivers(int platform, DWORD level) {
    std::wstring environment = Environment(platform);
    std::optional<Listing> listing = Enumerate([&](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
        return Sys().EnumPrinterDriversW(nullptr, environment.data(), level, block, size, needed, count) != FALSE;
    });
    Logged(u"EnumPrinterDriversW", u"environment=" + U16(environment) + u"; level " + common::Decimal(level),
           listing.has_value());
    return listing;
}

// The wrapper of GetSystemDirectoryW with a buffer of the size it asks for.
std::wstring SystemDirectory() {
    const UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0) return {};
    std::wstring directory(needed, L'\0');
    const UINT written = GetSystemDirectoryW(directory.data(), needed);
    if (written == 0 || written >= needed) return {};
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
        if (!RunsUnderWow64()) {
            ok_ = true;
            return;
        }
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        using Disable = BOOL(WINAPI*)(PVOID*);
        auto disable = kernel ? reinterpret_cast<Disable>(
                                    reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")))
                              : nullptr;
        revert_ = kernel ? reinterpret_cast<Revert>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")))
                         : nullptr;
        if (!disable) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return;
        }
        ok_ = disable(&saved_) != FALSE;
        active_ = ok_;
    }
    ~RedirectionOff() {
        if (!active_ || !revert_) return;
        const DWORD error = GetLastError();
        revert_(saved_);
        SetLastError(error);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;
    bool ok() const { return ok_; }

private:
    using Revert = BOOL(WINAPI*)(PVOID);
    Revert revert_ = nullptr;
    PVOID saved_ = nullptr;
    bool ok_ = false;
    bool active_ = false;
};

// The real system folder for a 64-bit platform also from a 32-bit program: redirection off
// while the object lives. False (last error set) when it cannot be had.
class SystemFolderAccess {
public:
    explicit SystemFolderAccess(int platform) {
        if (PlatformOf(platform).is64Bit) {
            redirection_ = std::make_unique<RedirectionOff>();
            if (!redirection_->ok()) return;
        }
        folder_ = SystemDirectory();
    }
    bool ok() const { return !folder_.empty(); }
    const std::wstring& folder() const { return folder_; }

private:
    std::unique_ptr<RedirectionOff> redirection_;
    std::wstring folder_;
};

// The names of the comma-separated list of files copied into the system folder.
std::vector<std::wstring> SystemFileNames() {
    const std::wstring list = Wide(kSystemFiles);
    std::vector<std::wstring> names;
    for (size_t start = 0; start < list.size();) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        if (comma > start) names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

bool OpenPrinterForChange(const std::wstring& printerName, winkit::UniquePrinter& printer) {
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    return Logged(u"OpenPrinterW", U16(printerName) + u", all access",
                  Sys().OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), printer.put(), &access) != FALSE);
}

}  // namespace

std::wstring ReadDriverName(const std::wstring& configFile) {
    wchar_t name[kNameChars] = {};
    GetPrivateProfileStringW(L"Company", L"Name", L"0", name, kNameChars, configFile.c_str());
    LogNote(u"GetPrivateProfileStringW", U16(configFile) + u" [Company] Name = " + U16(name));
    return name;
}

std::optional<std::vector<LocalPrinter>> LocalPrinters() {
    const std::optional<Listing> listing = EnumLocalPrinters(2);
    if (!listing) return std::nullopt;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(listing->block.get());
    std::vector<LocalPrinter> result;
    for (DWORD i = 0; i < listing->count; ++i) {
        if (!printers[i].pPrinterName) continue;
        result.push_back({printers[i].pPrinterName, printers[i].pPortName ? printers[i].pPortName : L"",
                          printers[i].pDriverName ? printers[i].pDriverName : L""});
    }
    return result;
}

std::optional<std::vector<PrinterOnPort>> DriverPrinters(const std::wstring& driverName) {
    const std::optional<std::vector<LocalPrinter>> printers = LocalPrinters();
    if (!printers) return std::nullopt;
    std::vector<PrinterOnPort> ofDriver;
    for (const LocalPrinter& printer : *printers)
        if (printer.driver == driverName) ofDriver.push_back({U16(printer.name), U16(printer.port)});
    return ofDriver;
}

bool DeleteDriverPrinters(const std::wstring& driverName, int platform, InstallerUi& ui) {
    const std::optional<std::vector<LocalPrinter>> printers = LocalPrinters();
    if (!printers) return false;
    for (const LocalPrinter& each : *printers) {
        if (each.driver != driverName) continue;
        winkit::UniquePrinter printer;
        if (!OpenPrinterForChange(each.name, printer)) return false;
        if (!Logged(u"DeletePrinter", U16(each.name), Sys().DeletePrinter(printer.get()) != FALSE)) {
            const DWORD error = GetLastError();
            ui.ShowSystemError(U16(winkit::SystemErrorText(error)));
            printer.reset();
            SetLastError(error);
            return false;
        }
    }
    std::wstring environment = Environment(platform);
    if (!Logged(u"DeletePrinterDriverW", U16(driverName) + u"; environment=" + U16(environment),
                Sys().DeletePrinterDriverW(nullptr, environment.data(), const_cast<wchar_t*>(driverName.c_str())) !=
                    FALSE)) {
        const DWORD error = GetLastError();
        ui.ShowSystemError(U16(winkit::SystemErrorText(error)));
        SetLastError(error);
        return false;
    }
    return true;
}

std::optional<std::wstring> PrinterDriverDirectory(int platform) {
    const std::wstring environment = Environment(platform);
    const std::optional<std::wstring> directory =
        winkit::PrinterDriverDirectory(environment.c_str(), Sys().GetPrinterDriverDirectoryW);
    if (!Logged(u"GetPrinterDriverDirectoryW", u"environment=" + U16(environment) + u"; level 1",
                directory.has_value()))
        return std::nullopt;
    LogNote(u"driver directory", U16(*directory));
    return directory;
}

bool MakeFolder(const std::wstring& path) {
    if (Sys().CreateDirectoryW(path.c_str(), nullptr)) {
        LogStep(u"CreateDirectoryW", U16(path), true);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return true;
    LogStep(u"CreateDirectoryW", U16(path), false, error);
    SetLastError(error);
    return false;
}

bool CopyFolderFiles(int platform, const std::wstring& source, const std::wstring& target, bool platformSubFolder) {
    const std::wstring folder = platformSubFolder ? source + Wide(PlatformOf(platform).subFolder) : source;
    const std::wstring pattern = folder + L"\\*.*";
    if (!Fits(pattern)) return TooLong();
    WIN32_FIND_DATAW entry{};
    winkit::UniqueFind search(FindFirstFileW(pattern.c_str(), &entry));
    if (!Logged(u"FindFirstFileW", U16(pattern), static_cast<bool>(search))) return false;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // ".", ".." and sub-folders
        if (CopyOneFile(folder + L"\\" + entry.cFileName, target + L"\\" + entry.cFileName)) continue;
        const DWORD error = GetLastError();
        // A driver file the spooler holds open is refused; the copy already there stays.
        if (error == kErrorAccessDenied) continue;
        search.reset();
        SetLastError(error);
        return false;
    } while (FindNextFileW(search.get(), &entry));
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool CopySystemFiles(int platform, const std::wstring& source) {
    const PlatformInfo& info = PlatformOf(platform);
    const SystemFolderAccess system(platform);
    if (!system.ok()) return false;
    for (const std::wstring& file : SystemFileNames()) {
        if (CopyOneFile(source + L"\\" + Wide(info.folderName) + L"\\" + file, system.folder() + L"\\" + file))
            continue;
        const DWORD error = GetLastError();
        // The monitor in use by the spooler: the copy already there is the one that runs.
        if (error == kErrorAccessDenied || error == kErrorSharingViolation) break;
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool RegisterMonitor(int platform) {
    std::wstring environment = Environment(platform);
    std::wstring name = Wide(kMonitorName), dll = Wide(kMonitorDll);
    MONITOR_INFO_2W monitor{};
    monitor.pName = name.data();
    monitor.pEnvironment = environment.data();
    monitor.pDLLName = dll.data();
    return Logged(u"AddMonitorW",
                  U16(name) + u"; environment=" + U16(environment) + u"; dll=" + U16(dll) + u"; level 2",
                  Sys().AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&monitor)) != FALSE);
}

bool RegisterDriver(const std::wstring& dataList, const std::wstring& pluginList, int platform,
                    const std::wstring& driverName) {
    const std::optional<DriverFiles> files = SplitDriverFiles(U16(dataList), U16(pluginList));
    if (!files) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::optional<std::wstring> directory = PrinterDriverDirectory(platform);
    if (!directory) return false;
    const std::wstring version = *directory + L"\\3";
    std::wstring driverPath = version + L"\\UNIDRV.DLL";
    std::wstring dataFile = version + L"\\" + Wide(files->dataFile);
    std::wstring configFile = version + L"\\UNIDRVUI.DLL";
    std::wstring helpFile = version + L"\\UNIDRV.HLP";
    for (const std::wstring* path : {&driverPath, &dataFile, &configFile, &helpFile})
        if (!Fits(*path)) return TooLong();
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
    return Logged(u"AddPrinterDriverW",
                  U16(name) + u"; environment=" + U16(environment) + u"; driver=" + U16(driverPath) + u"; data=" +
                      U16(dataFile) + u"; monitor=" + U16(monitor) + u"; level 3",
                  Sys().AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) != FALSE);
}

std::optional<std::vector<std::wstring>> LocalPrinterNames() {
    const std::optional<Listing> listing = EnumLocalPrinters(1);
    if (!listing) return std::nullopt;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_1W*>(listing->block.get());
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < listing->count; ++i) names.emplace_back(printers[i].pName ? printers[i].pName : L"");
    return names;
}

bool CreatePrinter(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& portName) {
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
    return Logged(u"AddPrinterW", U16(printer) + u"; driver=" + U16(driver) + u"; port=" + U16(port) + u"; level 2",
                  static_cast<bool>(added));
}

bool MakeDefaultPrinter(const std::wstring& printerName) {
    return Logged(u"SetDefaultPrinterW", U16(printerName), Sys().SetDefaultPrinterW(printerName.c_str()) != FALSE);
}

bool DeletePrinterNamed(const std::wstring& printerName) {
    winkit::UniquePrinter printer;
    if (!OpenPrinterForChange(printerName, printer)) return false;
    if (Logged(u"DeletePrinter", U16(printerName), Sys().DeletePrinter(printer.get()) != FALSE)) return true;
    const DWORD error = GetLastError();
    printer.reset();
    SetLastError(error);
    return false;
}

bool RemoveDriver(const std::wstring& driverName, int platform) {
    // Gone already (Windows and Wine tell that with different errors): nothing to remove.
    if (DriverRegistered(driverName, platform) == false) return true;
    std::wstring environment = Environment(platform);
    const bool ok =
        Sys().DeletePrinterDriverW(nullptr, environment.data(), const_cast<wchar_t*>(driverName.c_str())) != FALSE;
    const DWORD error = ok ? 0 : GetLastError();
    LogStep(u"DeletePrinterDriverW", U16(driverName) + u"; environment=" + U16(environment), ok, error);
    if (ok || error == kErrorUnknownPrinterDriver) return true;
    SetLastError(error);
    return false;
}

std::optional<std::vector<std::wstring>> MonitorUsers(int platform) {
    const std::optional<Listing> drivers = EnumDrivers(platform, 3);
    if (!drivers) return std::nullopt;
    const std::optional<std::vector<LocalPrinter>> printers = LocalPrinters();
    if (!printers) return std::nullopt;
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

std::optional<bool> MonitorRegistered() {
    const std::optional<Listing> listing = Enumerate([](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
        return Sys().EnumMonitorsW(nullptr, 1, block, size, needed, count) != FALSE;
    });
    if (!Logged(u"EnumMonitorsW", u"level 1", listing.has_value())) return std::nullopt;
    const auto* monitors = reinterpret_cast<const MONITOR_INFO_1W*>(listing->block.get());
    for (DWORD i = 0; i < listing->count; ++i)
        if (Text(monitors[i].pName) == kMonitorName) return true;
    return false;
}

std::optional<bool> DriverRegistered(const std::wstring& driverName, int platform) {
    const std::optional<Listing> drivers = EnumDrivers(platform, 1);
    if (!drivers) return std::nullopt;
    const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(drivers->block.get());
    for (DWORD i = 0; i < drivers->count; ++i)
        if (info[i].pName && driverName == info[i].pName) return true;
    return false;
}

bool RemoveMonitor(int platform) {
    if (MonitorRegistered() == false) return true;
    std::wstring environment = Environment(platform);
    std::wstring name = Wide(kMonitorName);
    const bool ok = Sys().DeleteMonitorW(nullptr, environment.data(), name.data()) != FALSE;
    const DWORD error = ok ? 0 : GetLastError();
    LogStep(u"DeleteMonitorW", U16(name) + u"; environment=" + U16(environment), ok, error);
    if (ok || error == kErrorUnknownPrintMonitor) return true;
    SetLastError(error);
    return false;
}

bool RemoveSystemFiles(int platform, std::wstring& failedPath) {
    const SystemFolderAccess system(platform);
    if (!system.ok()) {
        failedPath = L"system folder";
        return false;
    }
    for (const std::wstring& file : SystemFileNames()) {
        const std::wstring path = system.folder() + L"\\" + file;
        const bool ok = Sys().DeleteFileW(path.c_str()) != FALSE;
        const DWORD error = ok ? 0 : GetLastError();
        LogStep(u"DeleteFileW", U16(path), ok, error);
        if (ok || error == ERROR_FILE_NOT_FOUND) continue;
        failedPath = path;
        SetLastError(error);
        return false;
    }
    return true;
}

bool SetPrinterPort(const std::wstring& printerName, const std::wstring& portName) {
    winkit::UniquePrinter printer;
    if (!OpenPrinterForChange(printerName, printer)) return false;
    const std::optional<Listing> current = Enumerate([&](BYTE* block, DWORD size, DWORD* needed, DWORD* count) {
        *count = 1;
        return Sys().GetPrinterW(printer.get(), 2, block, size, needed) != FALSE;
    });
    if (!Logged(u"GetPrinterW", U16(printerName) + u"; level 2", current.has_value() && current->block)) {
        if (current) SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(current->block.get());
    const std::u16string previous = Text(info->pPortName);
    std::wstring port = portName;
    info->pPortName = port.data();
    // Without a security descriptor the printer keeps its own.
    info->pSecurityDescriptor = nullptr;
    return Logged(u"SetPrinterW", U16(printerName) + u"; port " + previous + u" -> " + U16(port) + u"; level 2",
                  Sys().SetPrinterW(printer.get(), 2, reinterpret_cast<BYTE*>(info), 0) != FALSE);
}

}  // namespace hbt
