#include "win/install_steps.h"

#include <winspool.h>

#include <cwchar>
#include <memory>

#include "core/platform.h"
#include "core/rules.h"
#include "win/wide.h"
#include "winkit/handles.h"

namespace hbt {
namespace {

constexpr wchar_t kMonitorName[] = L"QDR PJL Monitor";
constexpr wchar_t kMonitorDll[] = L"QDRPJLMON.dll";
// The files copied into the system folder, comma-separated.
constexpr wchar_t kSystemFiles[] = L"QDRPJLMON.dll";
// Printers can be added between the size query and the read; a few retries settle it.
constexpr int kEnumAttempts = 3;

std::wstring Environment(int platform) { return Wide(PlatformOf(platform).environment); }

// Fails a step with "path too long", as the system would for a path past MAX_PATH.
bool TooLong() {
    SetLastError(kErrorFilenameTooLong);
    return false;
}

bool Fits(const std::wstring& path) { return path.size() < kMaxPathChars; }

// EnumPrintersW of the local printers at `level`: the block and the number of entries.
struct PrinterList {
    std::unique_ptr<BYTE[]> block;
    DWORD count = 0;
};

PrinterList EnumLocalPrinters(DWORD level) {
    PrinterList list;
    for (int attempt = 0; attempt < kEnumAttempts; ++attempt) {
        DWORD needed = 0, returned = 0;
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &returned);
        if (needed == 0) return list;
        list.block.reset(new (std::nothrow) BYTE[needed]());
        if (!list.block) return PrinterList{};
        if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, list.block.get(), needed, &needed, &returned)) {
            list.count = returned;
            return list;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    return PrinterList{};
}

bool SameName(const wchar_t* a, const std::wstring& b) { return a && b == a; }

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

}  // namespace

std::wstring ReadDriverName(const std::wstring& configFile) {
    wchar_t name[kNameChars] = {};
    GetPrivateProfileStringW(L"Company", L"Name", L"0", name, kNameChars, configFile.c_str());
    return name;
}

int CountDriverPrinters(const std::wstring& driverName) {
    const PrinterList list = EnumLocalPrinters(2);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(list.block.get());
    int count = 0;
    for (DWORD i = 0; i < list.count; ++i)
        if (SameName(printers[i].pDriverName, driverName)) ++count;
    return count;
}

bool DeleteDriverPrinters(const std::wstring& driverName, int platform, InstallerUi& ui) {
    const PrinterList list = EnumLocalPrinters(2);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(list.block.get());
    for (DWORD i = 0; i < list.count; ++i) {
        if (!SameName(printers[i].pDriverName, driverName) || !printers[i].pPrinterName) continue;
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        winkit::UniquePrinter printer;
        if (!OpenPrinterW(printers[i].pPrinterName, printer.put(), &access)) return false;
        if (!DeletePrinter(printer.get())) {
            const DWORD error = GetLastError();
            ui.ShowSystemError(U16(SystemErrorText(error)));
            printer.reset();
            SetLastError(error);
            return false;
        }
    }
    std::wstring environment = Environment(platform);
    if (!DeletePrinterDriverW(nullptr, environment.data(), const_cast<wchar_t*>(driverName.c_str()))) {
        const DWORD error = GetLastError();
        ui.ShowSystemError(U16(SystemErrorText(error)));
        SetLastError(error);
        return false;
    }
    return true;
}

std::optional<std::wstring> PrinterDriverDirectory(int platform) {
    std::wstring environment = Environment(platform);
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, environment.data(), 1, nullptr, 0, &needed);
    if (needed < sizeof(wchar_t)) return std::nullopt;
    std::wstring directory(needed / sizeof(wchar_t), L'\0');
    if (!GetPrinterDriverDirectoryW(nullptr, environment.data(), 1, reinterpret_cast<BYTE*>(directory.data()),
                                    static_cast<DWORD>(directory.size() * sizeof(wchar_t)), &needed))
        return std::nullopt;
    directory.resize(wcsnlen(directory.c_str(), directory.size()));
    return directory;
}

bool CopyFolderFiles(int platform, const std::wstring& source, const std::wstring& target, bool platformSubFolder) {
    const std::wstring folder = platformSubFolder ? source + Wide(PlatformOf(platform).subFolder) : source;
    const std::wstring pattern = folder + L"\\*.*";
    if (!Fits(pattern)) return TooLong();
    WIN32_FIND_DATAW entry{};
    winkit::UniqueFind search(FindFirstFileW(pattern.c_str(), &entry));
    if (!search) return false;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // ".", ".." and sub-folders
        const std::wstring from = folder + L"\\" + entry.cFileName;
        const std::wstring to = target + L"\\" + entry.cFileName;
        if (!Fits(from) || !Fits(to)) return TooLong();
        if (CopyFileW(from.c_str(), to.c_str(), FALSE)) continue;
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
    std::unique_ptr<RedirectionOff> redirection;
    if (info.is64Bit) {
        redirection = std::make_unique<RedirectionOff>();
        if (!redirection->ok()) return false;
    }
    const std::wstring system = SystemDirectory();
    if (system.empty()) return false;
    const std::wstring list = kSystemFiles;
    for (size_t start = 0; start < list.size();) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        const std::wstring file = list.substr(start, comma - start);
        start = comma + 1;
        if (file.empty()) continue;
        const std::wstring from = source + L"\\" + Wide(info.folderName) + L"\\" + file;
        const std::wstring to = system + L"\\" + file;
        if (!Fits(from) || !Fits(to)) return TooLong();
        if (CopyFileW(from.c_str(), to.c_str(), FALSE)) continue;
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
    MONITOR_INFO_2W monitor{};
    monitor.pName = const_cast<wchar_t*>(kMonitorName);
    monitor.pEnvironment = environment.data();
    monitor.pDLLName = const_cast<wchar_t*>(kMonitorDll);
    return AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&monitor)) != FALSE;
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
    wchar_t monitor[] = L"QDR PJL Monitor";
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
    driver.pMonitorName = monitor;
    driver.pDefaultDataType = dataType;
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) != FALSE;
}

std::vector<std::wstring> LocalPrinterNames() {
    const PrinterList list = EnumLocalPrinters(1);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_1W*>(list.block.get());
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < list.count; ++i) names.emplace_back(printers[i].pName ? printers[i].pName : L"");
    return names;
}

int NextCopyNumber(const std::wstring& driverName) {
    std::vector<std::u16string> names;
    for (const std::wstring& name : LocalPrinterNames()) names.push_back(U16(name));
    return CopyNumberFromNames(names, U16(driverName));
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
    winkit::UniquePrinter added(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
    return static_cast<bool>(added);
}

std::wstring SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    winkit::UniqueLocal owner(text);
    if (length == 0 || !text) return L"";
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    return message;
}

}  // namespace hbt
