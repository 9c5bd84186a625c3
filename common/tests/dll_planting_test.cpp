// The programs never load a DLL planted beside them under the name of a system DLL: they
// import at load time only DLLs that Windows always takes from its system folder, and load
// every other one from the system folder themselves. Under Wine, WINEDLLOVERRIDES with
// "<dll>=n,b" makes Wine prefer such a file in the program's folder, as Windows does for every
// DLL outside its known-DLL set.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "testkit/program.h"
#include "winkit/handles.h"

namespace {

// The system DLLs the programs use that are not known DLLs.
const wchar_t* const kPlanted[] = {L"winspool.drv", L"version.dll", L"gdiplus.dll", L"cfgmgr32.dll", L"comctl32.dll"};
constexpr wchar_t kOverrides[] = L"mscoree,mshtml=;winspool.drv,version,gdiplus,cfgmgr32,comctl32=n,b";
// What may be imported at load time: known DLLs whose own imports are known DLLs as well, under
// Wine too (Wine's user32, for one, imports version.dll at load time).
const wchar_t* const kLoadTimeImports[] = {L"kernel32.dll", L"advapi32.dll", L"msvcrt.dll"};

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring BaseName(const std::wstring& path) { return std::wstring(common::NameAfterLastSlash(path)); }

std::vector<char> ReadWholeFile(const std::wstring& path) {
    winkit::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > (64 << 20)) return {};
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        return {};
    return bytes;
}

// The names in a program's import directory (the DLLs the loader resolves before it runs).
std::vector<std::wstring> LoadTimeImports(const std::wstring& exe) {
    const std::vector<char> image = ReadWholeFile(exe);
    auto at = [&](size_t offset, size_t size) -> const char* {
        return offset + size <= image.size() ? image.data() + offset : nullptr;
    };
    std::vector<std::wstring> names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return names;
    const size_t nt = static_cast<size_t>(dos->e_lfanew);
    const auto* file = reinterpret_cast<const IMAGE_FILE_HEADER*>(at(nt + 4, sizeof(IMAGE_FILE_HEADER)));
    if (!file) return names;
    const size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const auto* magic = reinterpret_cast<const WORD*>(at(optional, sizeof(WORD)));
    if (!magic) return names;
    const IMAGE_DATA_DIRECTORY* directory = nullptr;
    if (*magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        const auto* header =
            reinterpret_cast<const IMAGE_OPTIONAL_HEADER64*>(at(optional, sizeof(IMAGE_OPTIONAL_HEADER64)));
        if (header) directory = &header->DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    } else {
        const auto* header =
            reinterpret_cast<const IMAGE_OPTIONAL_HEADER32*>(at(optional, sizeof(IMAGE_OPTIONAL_HEADER32)));
        if (header) directory = &header->DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    }
    if (!directory || directory->VirtualAddress == 0) return names;
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(optional + file->SizeOfOptionalHeader, file->NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
    if (!sections) return names;
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < file->NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return image.size();
    };
    for (size_t offset = fileOffset(directory->VirtualAddress);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor =
            reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(offset, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (!descriptor || descriptor->Name == 0) break;
        const size_t name = fileOffset(descriptor->Name);
        std::wstring text;
        for (size_t i = name; i < image.size() && image[i]; ++i) text += static_cast<wchar_t>(image[i]);
        names.push_back(Lower(text));
    }
    return names;
}

// The system's own folder, where the system folder and the side-by-side store (version 6 of
// the common controls) live.
std::wstring WindowsFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetWindowsDirectoryW(folder, MAX_PATH);
    return Lower(folder) + L"\\";
}

// A folder holding a copy of the program and the planted DLLs, removed at the end.
class PlantedFolder {
public:
    explicit PlantedFolder(const std::wstring& program) {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        path_ = std::wstring(temp) + L"planted-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++serial);
        Remove();  // left by an earlier run that had the same process id
        ok_ = CreateDirectoryW(path_.c_str(), nullptr) != FALSE;
        program_ = path_ + L"\\" + BaseName(program);
        ok_ = ok_ && CopyFileW(program.c_str(), program_.c_str(), FALSE);
        for (const wchar_t* name : kPlanted) ok_ = ok_ && CopyFileW(PLANTED_DLL, (path_ + L"\\" + name).c_str(), FALSE);
    }
    ~PlantedFolder() { Remove(); }
    PlantedFolder(const PlantedFolder&) = delete;
    PlantedFolder& operator=(const PlantedFolder&) = delete;

    bool ok() const { return ok_; }
    const std::wstring& path() const { return path_; }
    const std::wstring& program() const { return program_; }

    // The planted DLLs that something loaded.
    std::vector<std::wstring> Loaded() const {
        std::vector<std::wstring> loaded;
        for (const wchar_t* name : kPlanted)
            if (GetFileAttributesW((path_ + L"\\" + name + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES)
                loaded.push_back(name);
        return loaded;
    }

private:
    void Remove() {
        WIN32_FIND_DATAW entry{};
        winkit::UniqueFind search(FindFirstFileW((path_ + L"\\*").c_str(), &entry));
        if (search) {
            do {
                DeleteFileW((path_ + L"\\" + entry.cFileName).c_str());
            } while (FindNextFileW(search.get(), &entry));
        }
        search.reset();
        RemoveDirectoryW(path_.c_str());
    }

    std::wstring path_, program_;
    bool ok_ = false;
};

// The modules of a running process, by lower-case path.
std::vector<std::wstring> ModulesOf(DWORD id) {
    std::vector<std::wstring> modules;
    winkit::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id));
    if (!snapshot) return modules;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry))
        modules.push_back(Lower(entry.szExePath));
    return modules;
}

struct Case {
    const wchar_t* program;
    const wchar_t* arguments;
    bool window;  // a dialog program that runs until its window is closed
};

const Case kCases[] = {
    {HBT_INSTALLER_EXE, L"/quiet /check", false},  // asks the spooler, the device set-up, the services
    {QDRSET_EXE, L"set --port USB 设置打印浓度=3", false},
    {QDR_SETTING_TOOL_EXE, L"", true},
};

TEST(DllPlanting, ProgramsImportOnlyKnownDllsAtLoadTime) {
    for (const Case& c : kCases) {
        const std::vector<std::wstring> imports = LoadTimeImports(c.program);
        EXPECT_FALSE(imports.empty()) << testing::PrintToString(std::wstring(c.program));
        for (const std::wstring& name : imports) {
            const bool allowed = std::any_of(std::begin(kLoadTimeImports), std::end(kLoadTimeImports),
                                             [&](const wchar_t* known) { return name == known; });
            EXPECT_TRUE(allowed) << testing::PrintToString(BaseName(c.program)) << " imports "
                                 << testing::PrintToString(name) << " at load time";
        }
    }
}

TEST(DllPlanting, DllsPlantedBesideTheProgramsAreNeverLoaded) {
    for (const Case& c : kCases) {
        const std::wstring label = BaseName(c.program);
        PlantedFolder folder(c.program);
        ASSERT_TRUE(folder.ok()) << testing::PrintToString(folder.path());
        testkit::ProgramOptions options;
        options.directory = folder.path();  // the current directory holds them too
        options.environment = {{L"WINEDLLOVERRIDES", kOverrides}};
        testkit::Program program;
        ASSERT_TRUE(program.Start(folder.program(), c.arguments, options))
            << testing::PrintToString(label) << ": " << program.Why();
        if (c.window) {
            HWND window = testkit::WaitForWindowOf(program.id(), 60000);
            ASSERT_NE(window, nullptr) << testing::PrintToString(label);
            // The tool has listed its ports by now: the spooler's DLL is loaded, from the system.
            const std::vector<std::wstring> modules = ModulesOf(program.id());
            bool spooler = false;
            for (const std::wstring& module : modules) {
                for (const wchar_t* name : kPlanted) {
                    if (BaseName(module) != name) continue;
                    EXPECT_EQ(module.rfind(WindowsFolder(), 0), 0u) << testing::PrintToString(module);
                    spooler = spooler || BaseName(module) == L"winspool.drv";
                }
            }
            EXPECT_TRUE(spooler) << "winspool.drv was not loaded at all";
            PostMessageW(window, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(program.process(), 60000) != WAIT_OBJECT_0) {
                TerminateProcess(program.process(), 99);
                ADD_FAILURE() << "the window did not close";
            }
        }
        const testkit::ProgramResult result = program.Finish();
        EXPECT_NE(result.exitCode, testkit::kNotStarted) << testing::PrintToString(label);
        EXPECT_LT(result.exitCode, 3u) << testing::PrintToString(label) << result.output;
        EXPECT_EQ(folder.Loaded(), std::vector<std::wstring>{}) << testing::PrintToString(label);
    }
}

}  // namespace
