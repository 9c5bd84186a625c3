// Every file a release ships, read as Windows and inventory tools read it: the version
// resource (numbers, language blocks, the eight strings), the embedded manifest (execution
// level, common controls, DPI awareness, supported systems, version), the PE header (address
// space randomisation, DEP, 64-bit randomisation, relocations kept), the stack protector and
// checked C library calls linked in, and the DLLs it imports (system DLLs only). Each check
// prints what it read, so the test's output lists every field of every file.
//   shipped_files_tests Z:PATH|VERSION...   (the build registers them: cmake/ShippedFiles.cmake)
#include <gtest/gtest.h>

#include <windows.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/path_text.h"

namespace {

// What each shipped program must declare; the version comes from its build (the one place).
struct Expected {
    const wchar_t* file;
    std::vector<WORD> languages;  // version blocks, each with code page 1200 (UTF-16)
    const char* level;            // requestedExecutionLevel; null: the file has no manifest
    bool commonControls6;
    const char* dpiAware;      // null: not declared (a console program)
    const char* dpiAwareness;  // null: not declared
};

constexpr WORD kChinese = 0x0804, kEnglish = 0x0409;

const Expected kPrograms[] = {
    {L"QDRSettingTool.exe", {kChinese, kEnglish}, "asInvoker", true, "true/pm", "PerMonitorV2"},
    {L"qdrset.exe", {kChinese, kEnglish}, "asInvoker", false, nullptr, nullptr},
    {L"HBTInstaller.exe", {kChinese, kEnglish}, "requireAdministrator", true, "true", "PerMonitorV2"},
    // A DLL's manifest would not be read: the plug-in runs in its host's context.
    {L"QDRDriverUI.dll", {kChinese, kEnglish}, nullptr, false, nullptr, nullptr},
};

// Windows 7, 8, 8.1, 10 and 11.
const std::set<std::string> kSupportedOs = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};

const char* const kVersionStrings[] = {"CompanyName",    "FileDescription",  "FileVersion", "InternalName",
                                       "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"};

struct Shipped {
    std::wstring path;
    std::string version;
};
std::vector<Shipped> gShipped;

std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring FileName(const std::wstring& path) { return std::wstring(common::NameAfterLastSlash(path)); }

const Expected* ExpectedFor(const std::wstring& path) {
    for (const Expected& e : kPrograms)
        if (_wcsicmp(e.file, FileName(path).c_str()) == 0) return &e;
    return nullptr;
}

std::vector<uint8_t> ReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- PE image -------------------------------------------------------------------------------

class PeImage {
public:
    explicit PeImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        IMAGE_DOS_HEADER dos{};
        if (!Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
        DWORD signature = 0;
        const size_t nt = static_cast<size_t>(dos.e_lfanew);
        if (!Read(nt, signature) || signature != IMAGE_NT_SIGNATURE || !Read(nt + 4, file_)) return;
        const size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
        WORD magic = 0;
        if (!Read(optional, magic)) return;
        pe32plus_ = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
        if (pe32plus_) {
            IMAGE_OPTIONAL_HEADER64 h{};
            if (!Read(optional, h)) return;
            dllCharacteristics_ = h.DllCharacteristics;
            imageBase_ = h.ImageBase;
            std::copy(std::begin(h.DataDirectory), std::end(h.DataDirectory), std::begin(directories_));
        } else {
            IMAGE_OPTIONAL_HEADER32 h{};
            if (!Read(optional, h)) return;
            dllCharacteristics_ = h.DllCharacteristics;
            imageBase_ = h.ImageBase;
            std::copy(std::begin(h.DataDirectory), std::end(h.DataDirectory), std::begin(directories_));
        }
        const size_t first = optional + file_.SizeOfOptionalHeader;
        for (WORD i = 0; i < file_.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s{};
            if (!Read(first + i * sizeof s, s)) return;
            sections_.push_back(s);
        }
        valid_ = true;
    }

    bool Valid() const { return valid_; }
    bool Pe32Plus() const { return pe32plus_; }
    WORD Machine() const { return file_.Machine; }
    WORD Characteristics() const { return file_.Characteristics; }
    WORD DllCharacteristics() const { return dllCharacteristics_; }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const { return directories_[index]; }
    bool HasSection(const char* name) const {
        for (const IMAGE_SECTION_HEADER& s : sections_)
            if (std::strncmp(reinterpret_cast<const char*>(s.Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0) return true;
        return false;
    }

    // The DLL names of the import directory.
    std::vector<std::string> Imports() const {
        std::vector<std::string> names;
        const IMAGE_DATA_DIRECTORY& d = directories_[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (size_t at = d.Size ? Offset(d.VirtualAddress) : 0; at != 0; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            IMAGE_IMPORT_DESCRIPTOR entry{};
            if (!Read(at, entry) || entry.Name == 0) break;
            names.push_back(String(Offset(entry.Name)));
        }
        return names;
    }
    // The DLL names of the delay-load descriptors. GNU ld leaves the delay-load directory empty
    // (the helper reaches the descriptors through their symbols), so they are found by the
    // symbols dlltool gives them, __DELAY_IMPORT_DESCRIPTOR_<library>.
    std::vector<std::string> DelayImports() const {
        std::vector<std::string> names;
        for (const auto& [name, rva] : Symbols()) {
            if (name.rfind("__DELAY_IMPORT_DESCRIPTOR_", 0) != 0 || rva == 0) continue;
            // Attributes, then the DLL name's address: relative when bit 0 of the attributes
            // is set, absolute before that.
            DWORD attributes = 0, dll = 0;
            const size_t at = Offset(rva);
            if (at == 0 || !Read(at, attributes) || !Read(at + 4, dll) || dll == 0) continue;
            names.push_back(String(Offset((attributes & 1) ? dll : dll - imageBase_)));
        }
        return names;
    }

    // The names in the COFF symbol table with their relative addresses (0 for a symbol outside
    // the sections); empty when the file carries no table (stripped).
    std::map<std::string, ULONGLONG> Symbols() const {
        std::map<std::string, ULONGLONG> symbols;
        const size_t table = file_.PointerToSymbolTable;
        if (table == 0) return symbols;
        const size_t strings = table + static_cast<size_t>(file_.NumberOfSymbols) * 18;
        for (DWORD i = 0; i < file_.NumberOfSymbols; ++i) {
            const size_t at = table + static_cast<size_t>(i) * 18;
            if (at + 18 > bytes_.size()) break;
            const uint8_t* entry = &bytes_[at];
            DWORD zeroes = 0, offset = 0, value = 0;
            SHORT section = 0;
            std::memcpy(&zeroes, entry, 4);
            std::memcpy(&offset, entry + 4, 4);
            std::memcpy(&value, entry + 8, 4);
            std::memcpy(&section, entry + 12, 2);
            std::string name;
            if (zeroes != 0) {
                name.assign(reinterpret_cast<const char*>(entry), 8);  // a short name, padded with NULs
                name = name.substr(0, name.find('\0'));
            } else {
                name = String(strings + offset);
            }
            const bool inSection = section > 0 && static_cast<size_t>(section) <= sections_.size();
            symbols[name] = inSection ? sections_[static_cast<size_t>(section) - 1].VirtualAddress + value : 0;
            i += entry[17];  // auxiliary records
        }
        return symbols;
    }

private:
    template <typename T>
    bool Read(size_t offset, T& out) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
        std::memcpy(&out, &bytes_[offset], sizeof(T));
        return true;
    }
    std::string String(size_t offset) const {
        std::string s;
        while (offset < bytes_.size() && bytes_[offset] != 0) s += static_cast<char>(bytes_[offset++]);
        return s;
    }
    // The file offset of a relative virtual address, or 0.
    size_t Offset(ULONGLONG rva) const {
        for (const IMAGE_SECTION_HEADER& s : sections_) {
            const DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
            if (rva >= s.VirtualAddress && rva < static_cast<ULONGLONG>(s.VirtualAddress) + size)
                return static_cast<size_t>(rva - s.VirtualAddress + s.PointerToRawData);
        }
        return 0;
    }
    std::vector<uint8_t> bytes_;
    bool valid_ = false;
    bool pe32plus_ = false;
    IMAGE_FILE_HEADER file_{};
    WORD dllCharacteristics_ = 0;
    ULONGLONG imageBase_ = 0;
    IMAGE_DATA_DIRECTORY directories_[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : " ") + s;
    return out.empty() ? "-" : out;
}

// --- Tests ----------------------------------------------------------------------------------

TEST(ShippedFiles, EveryProgramIsRegistered) {
    std::set<std::wstring> given, wanted;
    for (const Shipped& s : gShipped) {
        given.insert(FileName(s.path));
        EXPECT_NE(ExpectedFor(s.path), nullptr) << Narrow(s.path) << " has no expectations in this test";
    }
    for (const Expected& e : kPrograms) wanted.insert(e.file);
    EXPECT_EQ(given, wanted);
}

std::wstring VersionValue(const std::vector<BYTE>& block, WORD language, const char* name) {
    wchar_t code[16];
    swprintf(code, 16, L"%04x04b0", language);
    const std::wstring path = std::wstring(L"\\StringFileInfo\\") + code + L"\\" + Wide(name);
    wchar_t* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) || !value) return L"";
    return value;
}

TEST(ShippedFiles, VersionResources) {
    for (const Shipped& s : gShipped) {
        const Expected* e = ExpectedFor(s.path);
        if (!e) continue;
        SCOPED_TRACE(Narrow(FileName(s.path)));
        DWORD ignored = 0;
        std::vector<BYTE> block(GetFileVersionInfoSizeW(s.path.c_str(), &ignored));
        ASSERT_FALSE(block.empty()) << "no version resource";
        ASSERT_TRUE(GetFileVersionInfoW(s.path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT size = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) && fixed);
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(numbers, s.version) << "FILEVERSION";
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS) << "PRODUCTVERSION";
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS) << "PRODUCTVERSION";
        const bool dll = _wcsicmp(FileName(s.path).substr(FileName(s.path).size() - 4).c_str(), L".dll") == 0;
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(dll ? VFT_DLL : VFT_APP));

        struct Translation {
            WORD language, codePage;
        }* translations = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                                   &size));
        std::vector<WORD> languages;
        for (UINT i = 0; i < size / sizeof(Translation); ++i) {
            languages.push_back(translations[i].language);
            EXPECT_EQ(translations[i].codePage, 1200) << "code page of block " << i;
        }
        EXPECT_EQ(languages, e->languages) << "language blocks";

        std::printf("%s: FILEVERSION %s, PRODUCTVERSION %u.%u.%u.%u\n", Narrow(FileName(s.path)).c_str(), numbers,
                    HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                    HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
        for (WORD language : e->languages) {
            std::printf("  %04x04b0\n", language);
            for (const char* name : kVersionStrings) {
                const std::wstring value = VersionValue(block, language, name);
                std::printf("    %-16s %s\n", name, Narrow(value).c_str());
                EXPECT_FALSE(value.empty()) << name << " of block " << std::hex << language;
            }
            EXPECT_EQ(VersionValue(block, language, "CompanyName"), L"Orvanta");
            EXPECT_EQ(VersionValue(block, language, "FileVersion"), Wide(s.version));
            EXPECT_EQ(VersionValue(block, language, "ProductVersion"), Wide(s.version));
            EXPECT_EQ(VersionValue(block, language, "OriginalFilename"), FileName(s.path));
            EXPECT_EQ(VersionValue(block, language, "InternalName"), FileName(s.path));
        }
    }
}

std::string ManifestOf(const std::wstring& path) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return "";
    std::string xml;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
        const auto* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
        if (text) xml.assign(text, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return xml;
}

const tinyxml2::XMLElement* Path(const tinyxml2::XMLElement* e, std::initializer_list<const char*> names) {
    for (const char* name : names) e = e ? e->FirstChildElement(name) : nullptr;
    return e;
}
std::string Attribute(const tinyxml2::XMLElement* e, const char* name) {
    const char* value = e ? e->Attribute(name) : nullptr;
    return value ? value : "";
}
std::string Text(const tinyxml2::XMLElement* e) { return e && e->GetText() ? e->GetText() : ""; }

TEST(ShippedFiles, Manifests) {
    for (const Shipped& s : gShipped) {
        const Expected* e = ExpectedFor(s.path);
        if (!e) continue;
        SCOPED_TRACE(Narrow(FileName(s.path)));
        const std::string xml = ManifestOf(s.path);
        if (!e->level) {
            EXPECT_TRUE(xml.empty()) << "a manifest that nothing reads";
            std::printf("%s: no manifest (a DLL)\n", Narrow(FileName(s.path)).c_str());
            continue;
        }
        ASSERT_FALSE(xml.empty()) << "no RT_MANIFEST 1";
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(xml.c_str(), xml.size()), tinyxml2::XML_SUCCESS) << document.ErrorStr();
        const tinyxml2::XMLElement* assembly = document.FirstChildElement("assembly");
        ASSERT_NE(assembly, nullptr);

        const std::string version = Attribute(assembly->FirstChildElement("assemblyIdentity"), "version");
        const auto* level = Path(assembly, {"trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"});
        std::string controls;
        for (auto* d = assembly->FirstChildElement("dependency"); d; d = d->NextSiblingElement("dependency")) {
            const auto* identity = Path(d, {"dependentAssembly", "assemblyIdentity"});
            if (Attribute(identity, "name") == "Microsoft.Windows.Common-Controls")
                controls = Attribute(identity, "version");
        }
        const auto* settings = Path(assembly, {"application", "windowsSettings"});
        const auto* dpiAware = Path(settings, {"dpiAware"});
        const auto* dpiAwareness = Path(settings, {"dpiAwareness"});
        std::set<std::string> systems;
        for (auto* os = Path(assembly, {"compatibility", "application", "supportedOS"}); os;
             os = os->NextSiblingElement("supportedOS"))
            systems.insert(Attribute(os, "Id"));

        std::printf(
            "%s: manifest version %s; %s (uiAccess %s); common controls %s; dpiAware %s; dpiAwareness %s; "
            "supportedOS %zu\n",
            Narrow(FileName(s.path)).c_str(), version.c_str(), Attribute(level, "level").c_str(),
            Attribute(level, "uiAccess").c_str(), controls.empty() ? "-" : controls.c_str(),
            dpiAware ? Text(dpiAware).c_str() : "-", dpiAwareness ? Text(dpiAwareness).c_str() : "-", systems.size());
        EXPECT_EQ(version, s.version) << "assemblyIdentity";
        EXPECT_EQ(Attribute(level, "level"), e->level);
        EXPECT_EQ(Attribute(level, "uiAccess"), "false");
        EXPECT_EQ(Attribute(assembly->FirstChildElement("trustInfo"), "xmlns"), "urn:schemas-microsoft-com:asm.v3");
        EXPECT_EQ(controls, e->commonControls6 ? "6.0.0.0" : "");
        EXPECT_EQ(systems, kSupportedOs);
        if (e->dpiAware) {
            EXPECT_EQ(Text(dpiAware), e->dpiAware);
            EXPECT_EQ(Attribute(dpiAware, "xmlns"), "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
        } else {
            EXPECT_EQ(dpiAware, nullptr);
        }
        if (e->dpiAwareness) {
            EXPECT_EQ(Text(dpiAwareness), e->dpiAwareness);
            EXPECT_EQ(Attribute(dpiAwareness, "xmlns"), "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
        } else {
            EXPECT_EQ(dpiAwareness, nullptr);
        }
    }
}

TEST(ShippedFiles, HardenedImages) {
    for (const Shipped& s : gShipped) {
        SCOPED_TRACE(Narrow(FileName(s.path)));
        const PeImage pe(ReadFile(s.path));
        ASSERT_TRUE(pe.Valid()) << "not a PE file";
        // The architecture of this build tree.
        EXPECT_EQ(pe.Machine(), sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
        const WORD flags = pe.DllCharacteristics();
        const IMAGE_DATA_DIRECTORY& relocations = pe.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
        const std::map<std::string, ULONGLONG> symbols = pe.Symbols();
        // i686 C names carry a leading underscore.
        const std::string prefix = pe.Pe32Plus() ? "" : "_";
        const bool stackProtector =
            symbols.count(prefix + "__stack_chk_fail") && symbols.count(prefix + "__stack_chk_guard");
        const bool fortified = symbols.count(prefix + "__chk_fail") != 0;
        // The file sets its guard itself (common/winkit/stack_guard.cpp), before libssp would
        // load a cryptographic provider for it.
        const bool seeded = std::any_of(symbols.begin(), symbols.end(), [](const auto& symbol) {
            return symbol.first.find("SeedStackGuard") != std::string::npos;
        });

        std::printf("%s: %s%s, DllCharacteristics 0x%04x%s%s%s, relocations %lu bytes%s, %s\n",
                    Narrow(FileName(s.path)).c_str(), pe.Pe32Plus() ? "PE32+ x86_64" : "PE32 i386",
                    (pe.Characteristics() & IMAGE_FILE_LARGE_ADDRESS_AWARE) ? " LARGE_ADDRESS_AWARE" : "", flags,
                    (flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) ? " DYNAMIC_BASE" : "",
                    (flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) ? " NX_COMPAT" : "",
                    (flags & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA) ? " HIGH_ENTROPY_VA" : "",
                    static_cast<unsigned long>(relocations.Size),
                    (pe.Characteristics() & IMAGE_FILE_RELOCS_STRIPPED) ? " (RELOCS_STRIPPED)" : "",
                    symbols.empty() ? "no symbol table (stack protector not checked)"
                                    : std::string(stackProtector ? "stack protector" : "NO stack protector")
                                          .append(seeded ? " (guard set by the file)" : " (guard NOT set by the file)")
                                          .append(fortified ? ", checked C calls" : ", NO checked C calls")
                                          .c_str());
        EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
        EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
        if (pe.Pe32Plus()) {
            EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA);
        } else if (!(pe.Characteristics() & IMAGE_FILE_DLL)) {
            // A 32-bit program may then use 4 GB on 64-bit Windows: a large picture's buffers
            // do not fit in 2 GB beside the rest.
            EXPECT_TRUE(pe.Characteristics() & IMAGE_FILE_LARGE_ADDRESS_AWARE);
        }
        // Randomisation needs the relocations: a file without them loads at its fixed base.
        EXPECT_FALSE(pe.Characteristics() & IMAGE_FILE_RELOCS_STRIPPED);
        EXPECT_GT(relocations.Size, 0u);
        EXPECT_TRUE(pe.HasSection(".reloc"));
        if (!symbols.empty()) {
            EXPECT_TRUE(stackProtector) << "built without -fstack-protector";
            EXPECT_TRUE(seeded) << "libssp would seed the guard with a cryptographic provider at start-up";
#ifdef __OPTIMIZE__
            // _FORTIFY_SOURCE checks only where the compiler optimises, as this tree does.
            EXPECT_TRUE(fortified) << "built without _FORTIFY_SOURCE";
#endif
        }
    }
}

// A DLL that is not the system's would be looked for beside the program (or be missing on the
// target): the MinGW run time must be linked in, not imported. The programs import at load time
// only DLLs that Windows always takes from its system folder and delay-load the rest.
TEST(ShippedFiles, ImportOnlySystemDlls) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    auto lower = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
        return name;
    };
    for (const Shipped& s : gShipped) {
        SCOPED_TRACE(Narrow(FileName(s.path)));
        const PeImage pe(ReadFile(s.path));
        ASSERT_TRUE(pe.Valid());
        const std::vector<std::string> imports = pe.Imports(), delayed = pe.DelayImports();
        const bool program = _wcsicmp(FileName(s.path).substr(FileName(s.path).size() - 4).c_str(), L".exe") == 0;
        std::printf("%s: imports %s; delay-loaded %s\n", Narrow(FileName(s.path)).c_str(), Join(imports).c_str(),
                    pe.Symbols().empty() ? "(no symbol table to find them by)" : Join(delayed).c_str());
        EXPECT_FALSE(imports.empty());
        if (program) {
            for (const std::string& name : imports) {
                const std::string n = lower(name);
                EXPECT_TRUE(n == "kernel32.dll" || n == "advapi32.dll" || n == "msvcrt.dll")
                    << name << " is imported at load time";
            }
            if (!pe.Symbols().empty()) {
                EXPECT_FALSE(delayed.empty()) << "no delay-loaded DLL";
            }
        }
        std::vector<std::string> all = imports;
        all.insert(all.end(), delayed.begin(), delayed.end());
        for (const std::string& name : all) {
            const std::string n = lower(name);
            for (const char* runtime : {"libssp", "libstdc++", "libgcc", "libwinpthread", "libtinyxml2"})
                EXPECT_EQ(n.find(runtime), std::string::npos) << name << " is a MinGW or library DLL";
            const std::wstring inSystem = std::wstring(system) + L"\\" + Wide(name);
            EXPECT_NE(GetFileAttributesW(inSystem.c_str()), INVALID_FILE_ATTRIBUTES) << name << " is not a system DLL";
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const size_t bar = arg.find(L'|');
        if (bar == std::wstring::npos) {
            std::fprintf(stderr, "shipped_files_tests: '%s' is not PATH|VERSION\n", Narrow(arg).c_str());
            return 2;
        }
        gShipped.push_back({arg.substr(0, bar), Narrow(arg.substr(bar + 1))});
    }
    if (gShipped.empty()) {
        std::fprintf(stderr, "usage: shipped_files_tests PATH|VERSION...\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
