#include "package_fixture.h"

#include <winspool.h>

#include <cwchar>
#include <memory>

#include "core/platform.h"
#include "core/rules.h"
#include "core/path_text.h"
#include "win/app.h"
#include "win/file_copy.h"
#include "win/install_driver.h"
#include "win/package_check.h"
#include "win/resource.h"
#include "win/usb_lookup.h"
#include "winkit/handles.h"
#include "winkit/wide.h"

using winkit::U16;

namespace hbt::test {
namespace {

constexpr wchar_t kDefaultPrinterKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr wchar_t kMonitorName[] = L"QDR PJL Monitor";
const wchar_t* const kEnvironments[] = {L"Windows x64", L"Windows NT x86"};

bool MakeFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    winkit::UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (search) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search.get(), &entry));
    }
    search.reset();
    RemoveDirectoryW(folder.c_str());
}

std::vector<BYTE> Enumerate(DWORD level, DWORD& count) {
    DWORD needed = 0;
    count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count);
    std::vector<BYTE> block(needed);
    if (needed == 0 || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, block.data(), needed, &needed, &count))
        count = 0;
    return block;
}

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

std::wstring BaseName(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

const std::vector<std::wstring>& PackageFileNames() {
    static const std::vector<std::wstring> names = {
        L"config.ini", L"QDRPrinter.gpd", L"QDRPrinter.ini",  L"UNIDRV.DLL",       L"UNIDRVUI.DLL",
        L"UNIDRV.HLP", L"UNIRES.DLL",     L"QDRDriverUI.dll", L"QDRDriverUNI.dll", L"QDRPJLMON.dll",
    };
    return names;
}

bool WritePackage(const std::wstring& root, const std::wstring& driverName, std::wstring& error) {
    for (const wchar_t* folder : {L"\\data", L"\\driver", L"\\driver\\depends", L"\\driver\\amd64",
                                  L"\\driver\\amd64\\sub", L"\\driver\\x86"}) {
        if (!MakeFolder(root + folder)) error = L"cannot make " + root + folder;
    }
    // Written by hand, as UTF-16 with its mark, so that any driver name reads back whole.
    const std::wstring ini = L"\xFEFF[Company]\r\nName=" + driverName + L"\r\n";
    if (!PackageFixture::WriteFileAt(root + L"\\data\\config.ini",
                                     std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2)))
        error = L"cannot write config.ini";
    const std::pair<const wchar_t*, const char*> files[] = {
        {L"data\\QDRPrinter.gpd", "*GPDSpecVersion: \"1.0\"\r\n"}, {L"data\\QDRPrinter.ini", "[OEMFiles]\r\n"},
        {L"driver\\depends\\UNIDRV.DLL", "placeholder"},           {L"driver\\depends\\UNIDRVUI.DLL", "placeholder"},
        {L"driver\\depends\\UNIDRV.HLP", "placeholder"},           {L"driver\\depends\\UNIRES.DLL", "placeholder"},
        {L"driver\\amd64\\QDRDriverUI.dll", "placeholder"},        {L"driver\\amd64\\QDRDriverUNI.dll", "placeholder"},
        {L"driver\\amd64\\sub\\not-copied.txt", "placeholder"},    {L"driver\\x86\\QDRDriverUI.dll", "placeholder"},
        {L"driver\\x86\\QDRDriverUNI.dll", "placeholder"},         {L"driver\\x86\\QDRPJLMON.dll", "placeholder"},
    };
    for (const auto& [path, content] : files)
        if (!PackageFixture::WriteFileAt(root + L"\\" + path, content)) error = std::wstring(L"cannot write ") + path;
    if (!CopyFileW(HBT_TEST_MONITOR, (root + L"\\driver\\amd64\\QDRPJLMON.dll").c_str(), FALSE))
        error = L"cannot copy the test monitor";

    return error.empty();
}

PackageFixture::PackageFixture(const std::wstring& driverName) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    root_ = std::wstring(temp) + L"hbt-package-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    if (!root_.empty() && root_.back() == L'\\') root_.pop_back();
    RemoveTree(root_);
    if (!MakeFolder(root_) || !WritePackage(root_, driverName, error_)) {
        if (error_.empty()) error_ = L"cannot make " + root_;
    }

    wchar_t current[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    previousDirectory_ = current;
    if (!SetCurrentDirectoryW(root_.c_str())) error_ = L"cannot enter " + root_;
}

PackageFixture::~PackageFixture() {
    SetCurrentDirectoryW(previousDirectory_.c_str());
    RemoveTree(root_);
}

bool PackageFixture::WriteFile(const std::wstring& relative, const std::string& content) {
    return WriteFileAt(Path(relative), content);
}

bool PackageFixture::WriteFileAt(const std::wstring& path, const std::string& content) {
    winkit::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
           written == content.size();
}

void PackageFixture::RemoveFolder(const std::wstring& relative) { RemoveTree(Path(relative)); }

std::wstring CopyProgramInto(const std::wstring& folder) {
    const std::wstring program = folder + L"\\HBTInstaller.exe";
    return CopyFileW(HBT_INSTALLER_EXE, program.c_str(), FALSE) ? program : L"";
}

std::wstring PackageFixture::AddProgram() {
    const std::wstring program = CopyProgramInto(root_);
    if (program.empty()) error_ = L"cannot copy HBTInstaller.exe";
    return program;
}

SpoolerCleaner::SpoolerCleaner() {
    winkit::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDefaultPrinterKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
        wchar_t device[1024] = {};
        DWORD size = sizeof device - sizeof(wchar_t);
        if (RegQueryValueExW(key.get(), L"Device", nullptr, nullptr, reinterpret_cast<BYTE*>(device), &size) ==
            ERROR_SUCCESS)
            savedDefault_ = device;
    }
    Clear();
    InstallWow64StandIns(kTestDriver);
}

SpoolerCleaner::~SpoolerCleaner() {
    Clear();
    RemoveWow64StandIns();
    winkit::UniqueHKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDefaultPrinterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    if (savedDefault_) {
        RegSetValueExW(key.get(), L"Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(savedDefault_->c_str()),
                       static_cast<DWORD>((savedDefault_->size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteValueW(key.get(), L"Device");
    }
}

namespace {

constexpr wchar_t kSessionManagerKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The strings of a REG_MULTI_SZ value, its empty strings included (a deletion's target).
std::vector<std::wstring> MultiStrings(const std::vector<wchar_t>& value) {
    std::vector<std::wstring> strings;
    size_t start = 0;
    while (start < value.size()) {
        size_t end = start;
        while (end < value.size() && value[end] != L'\0') ++end;
        strings.emplace_back(value.data() + start, end - start);
        start = end + 1;
    }
    // The list ends with an empty string (its double NUL).
    while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1) strings.pop_back();
    return strings;
}

}  // namespace

std::vector<PendingRename> PendingRenames() {
    std::vector<PendingRename> renames;
    winkit::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return renames;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), kPendingRenames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ)
        return renames;
    std::vector<wchar_t> value(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return renames;
    value.resize(size / sizeof(wchar_t));
    const std::vector<std::wstring> strings = MultiStrings(value);
    for (size_t i = 0; i + 1 < strings.size(); i += 2) renames.push_back({strings[i], strings[i + 1]});
    return renames;
}

void ForgetCopyRenames() {
    std::vector<PendingRename> kept;
    bool changed = false;
    for (const PendingRename& rename : PendingRenames()) {
        if (!IsCopyTemporaryName(std::wstring(common::NameAfterLastSlash(rename.from)))) {
            kept.push_back(rename);
            continue;
        }
        changed = true;
        const std::wstring prefix = L"\\??\\";
        const std::wstring path = rename.from.rfind(prefix, 0) == 0 ? rename.from.substr(prefix.size()) : rename.from;
        RealSystemFolder unredirected;  // the source may sit in the real system folder
        DeleteFileW(path.c_str());
    }
    if (!changed) return;
    winkit::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return;
    if (kept.empty()) {
        RegDeleteValueW(key.get(), kPendingRenames);
        return;
    }
    std::wstring value;
    for (const PendingRename& rename : kept) value += rename.from + L'\0' + rename.to + L'\0';
    value += L'\0';
    RegSetValueExW(key.get(), kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                   static_cast<DWORD>(value.size() * sizeof(wchar_t)));
}

std::vector<std::wstring> CopyTemporaries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    winkit::UniqueFind search(FindFirstFileW((folder + L"\\~hbt*.tmp").c_str(), &entry));
    if (!search) return names;
    do {
        if (IsCopyTemporaryName(entry.cFileName)) names.push_back(entry.cFileName);
    } while (FindNextFileW(search.get(), &entry));
    return names;
}

void SpoolerCleaner::Clear() {
    ForgetCopyRenames();
    DWORD count = 0;
    std::vector<BYTE> block = Enumerate(2, count);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    for (DWORD i = 0; i < count; ++i) {
        const std::wstring name = Text(printers[i].pPrinterName);
        const std::wstring driver = Text(printers[i].pDriverName);
        if (name.rfind(L"HBT", 0) != 0 && driver.rfind(L"HBT", 0) != 0) continue;
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        winkit::UniquePrinter printer;
        if (OpenPrinterW(const_cast<wchar_t*>(name.c_str()), printer.put(), &access)) DeletePrinter(printer.get());
    }
    for (const wchar_t* environment : kEnvironments) {
        // Every driver the tests register has a name that starts with "HBT".
        DWORD needed = 0, drivers = 0;
        EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment), 1, nullptr, 0, &needed, &drivers);
        std::vector<BYTE> list(needed);
        if (needed && EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment), 1, list.data(), needed, &needed,
                                          &drivers)) {
            const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(list.data());
            for (DWORD i = 0; i < drivers; ++i) {
                const std::wstring name = Text(info[i].pName);
                if (name.rfind(L"HBT", 0) == 0)
                    DeletePrinterDriverW(nullptr, const_cast<wchar_t*>(environment),
                                         const_cast<wchar_t*>(name.c_str()));
            }
        }
        DeleteMonitorW(nullptr, const_cast<wchar_t*>(environment), const_cast<wchar_t*>(kMonitorName));
        const std::wstring directory = DriverDirectory(environment);
        if (directory.empty()) continue;
        for (const std::wstring& file : PackageFileNames()) {
            DeleteFileW((directory + L"\\" + file).c_str());
            DeleteFileW((directory + L"\\3\\" + file).c_str());
        }
        for (const std::wstring& name : CopyTemporaries(directory)) DeleteFileW((directory + L"\\" + name).c_str());
    }
    RealSystemFolder system;
    DeleteFileW(system.Path(L"QDRPJLMON.dll").c_str());
    wchar_t folder[MAX_PATH + 1] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    for (const std::wstring& name : CopyTemporaries(folder)) DeleteFileW(system.Path(name).c_str());
}

bool IsWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

RealSystemFolder::RealSystemFolder() {
    if (IsWow64()) redirected_ = Wow64DisableWow64FsRedirection(&redirection_);
}

RealSystemFolder::~RealSystemFolder() {
    if (redirected_) Wow64RevertWow64FsRedirection(redirection_);
}

std::wstring RealSystemFolder::Path(const std::wstring& name) const {
    wchar_t folder[MAX_PATH + 1] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

namespace {

// Under WoW64 with redirection on, the system folder is syswow64.
std::wstring Wow64MonitorStandIn() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\QDRPJLMON.dll";
}

// The 32-bit driver registration names files of the 32-bit driver directory; Wine checks that
// they exist, so placeholders are put there.
bool RegisterX86StandIn(const std::wstring& name) {
    const std::wstring directory = DriverDirectory(L"Windows NT x86") + L"\\3";
    CreateDirectoryW(directory.c_str(), nullptr);
    std::wstring driverPath = directory + L"\\HBTSTANDIN.DLL", dataFile = directory + L"\\HBTSTANDIN.GPD",
                 configFile = directory + L"\\HBTSTANDINUI.DLL";
    for (const std::wstring* file : {&driverPath, &dataFile, &configFile})
        if (!PackageFixture::WriteFileAt(*file, "stand-in")) return false;
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(name.c_str());
    driver.pEnvironment = const_cast<wchar_t*>(L"Windows NT x86");
    driver.pDriverPath = driverPath.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configFile.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver));
}

}  // namespace

bool InstallWow64StandIns(const std::wstring& driver) {
    if (!IsWow64()) return true;
    return CopyFileW(HBT_TEST_MONITOR, Wow64MonitorStandIn().c_str(), FALSE) && RegisterX86StandIn(driver);
}

void RemoveWow64StandIns() {
    if (!IsWow64()) return;
    DeleteFileW(Wow64MonitorStandIn().c_str());
    const std::wstring directory = DriverDirectory(L"Windows NT x86") + L"\\3";
    for (const wchar_t* file : {L"HBTSTANDIN.DLL", L"HBTSTANDIN.GPD", L"HBTSTANDINUI.DLL"})
        DeleteFileW((directory + L"\\" + file).c_str());
}

PromptAnswer RecordingUi::AskDuplicate(int count) {
    prompts.push_back(count);
    return answer;
}
void RecordingUi::ShowMessage(const MessageText& message) { messages.push_back(message); }
void RecordingUi::ShowSystemError(const std::u16string& text) {
    systemErrors.push_back(text);
    SetLastError(kErrorAfterBox);
}

std::vector<PrinterFacts> LocalPrinters() {
    DWORD count = 0;
    std::vector<BYTE> block = Enumerate(2, count);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    std::vector<PrinterFacts> facts;
    for (DWORD i = 0; i < count; ++i)
        facts.push_back({Text(printers[i].pPrinterName), Text(printers[i].pPortName), Text(printers[i].pDriverName),
                         Text(printers[i].pPrintProcessor), Text(printers[i].pDatatype), printers[i].Attributes});
    return facts;
}

std::vector<std::wstring> PrinterNamesOfDriver(const std::wstring& driver) {
    std::vector<std::wstring> names;
    for (const PrinterFacts& printer : LocalPrinters())
        if (printer.driver == driver) names.push_back(printer.name);
    return names;
}

std::optional<DriverFacts> RegisteredDriver(const std::wstring& name, const std::wstring& environment) {
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment.c_str()), 3, nullptr, 0, &needed, &count);
    std::vector<BYTE> list(needed);
    if (needed == 0 || !EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment.c_str()), 3, list.data(), needed,
                                            &needed, &count))
        return std::nullopt;
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_3W*>(list.data());
    for (DWORD i = 0; i < count; ++i) {
        if (Text(drivers[i].pName) != name) continue;
        DriverFacts facts{Text(drivers[i].pDriverPath),
                          Text(drivers[i].pDataFile),
                          Text(drivers[i].pConfigFile),
                          Text(drivers[i].pHelpFile),
                          Text(drivers[i].pMonitorName),
                          Text(drivers[i].pDefaultDataType),
                          {}};
        for (const wchar_t* file = drivers[i].pDependentFiles; file && *file; file += wcslen(file) + 1)
            facts.dependentFiles.push_back(BaseName(file));
        return facts;
    }
    return std::nullopt;
}

bool MonitorRegistered() {
    DWORD needed = 0, count = 0;
    EnumMonitorsW(nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> list(needed);
    if (needed == 0 || !EnumMonitorsW(nullptr, 1, list.data(), needed, &needed, &count)) return false;
    const auto* monitors = reinterpret_cast<const MONITOR_INFO_1W*>(list.data());
    for (DWORD i = 0; i < count; ++i)
        if (Text(monitors[i].pName) == kMonitorName) return true;
    return false;
}

std::optional<std::wstring> DefaultPrinter() {
    wchar_t name[1024] = {};
    DWORD size = 1024;
    if (!GetDefaultPrinterW(name, &size)) return std::nullopt;
    return std::wstring(name);
}

std::wstring DriverDirectory(const std::wstring& environment) {
    wchar_t directory[MAX_PATH + 1] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, const_cast<wchar_t*>(environment.c_str()), 1,
                                    reinterpret_cast<BYTE*>(directory), sizeof directory - sizeof(wchar_t), &needed))
        return L"";
    return directory;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool AddUnrelatedPrinter(const std::wstring& name, bool usesMonitor) {
    const std::wstring directory = DriverDirectory(L"Windows x64") + L"\\3";
    std::wstring driverPath = directory + L"\\UNIDRV.DLL", dataFile = directory + L"\\other.gpd",
                 configFile = directory + L"\\UNIDRVUI.DLL";
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(kOtherDriver);
    driver.pEnvironment = const_cast<wchar_t*>(L"Windows x64");
    driver.pDriverPath = driverPath.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configFile.data();
    if (usesMonitor) driver.pMonitorName = const_cast<wchar_t*>(kMonitorName);
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver))) return false;
    if (IsWow64() && !RegisterX86StandIn(kOtherDriver)) return false;
    std::wstring printerName = name;
    PRINTER_INFO_2W info{};
    info.pPrinterName = printerName.data();
    info.pPortName = const_cast<wchar_t*>(L"LPT1:");
    info.pDriverName = const_cast<wchar_t*>(kOtherDriver);
    info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    winkit::UniquePrinter printer(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
    return static_cast<bool>(printer);
}

namespace {

void ListFiles(const std::wstring& root, const std::wstring& relative, std::string& list) {
    WIN32_FIND_DATAW entry{};
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    winkit::UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!search) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListFiles(root, path, list);
            continue;
        }
        if (relative.empty() && name == L"HBTInstaller.exe") continue;
        winkit::UniqueFile file(CreateFileW((root + L"\\" + path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        const common::Result<Sha256> digest = FileSha256(file.get());
        static const char kHex[] = "0123456789abcdef";
        std::string line;
        for (uint8_t byte : digest.value_or(Sha256{})) {
            line += kHex[byte >> 4];
            line += kHex[byte & 15];
        }
        line += "  ";
        for (wchar_t c : path) line += c == L'\\' ? '/' : static_cast<char>(c);  // the fixture's names are ASCII
        list += line + "\n";
    } while (FindNextFileW(search.get(), &entry));
}

}  // namespace

std::string UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return "";
    char* unix = toUnix(path.c_str());
    if (!unix) return "";
    std::string converted = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return converted;
}

bool WaitForFile(const std::wstring& path) {
    for (int i = 0; i < 300; ++i) {
        if (FileExists(path)) return true;
        Sleep(100);
    }
    return false;
}

std::optional<std::wstring> OutsideRequests() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"HBT_OUTSIDE_REQUESTS", folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::wstring(folder, length);
}

bool AskOutside(const std::wstring& requests, const std::wstring& name, const std::string& content) {
    const std::wstring path = requests + L"\\" + name, writing = path + L".writing";
    return PackageFixture::WriteFileAt(writing, content) &&
           MoveFileExW(writing.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string PackageListOf(const std::wstring& root) {
    std::string list;
    ListFiles(root, L"", list);
    return list;
}

bool BuildListInto(const std::wstring& program, const std::string& list) {
    HANDLE update = BeginUpdateResourceW(program.c_str(), FALSE);
    if (!update) return false;
    const bool added = UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(IDR_PACKAGE_LIST),
                                       MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<char*>(list.data()),
                                       static_cast<DWORD>(list.size())) != FALSE;
    return EndUpdateResourceW(update, !added) != FALSE && added;
}

InstallResult LookUpAndInstall(InstallerUi& ui, const std::wstring& root, Action action,
                               const std::optional<std::string>& packageList) {
    InstallRequest request;
    request.action = action;
    request.chinese = theApp.useChinese != 0;
    request.platform = NativeInstallPlatform();
    if (const std::optional<std::wstring> ports = FindUsbPortNumbers()) request.usbPort = LeadingNumber(U16(*ports));
    return InstallDriver(ui, request, root, packageList);
}

}  // namespace hbt::test
