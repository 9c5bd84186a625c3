#include "win/catalog_load.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "core/texts.h"
#include "win/system_calls.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

// Creates every missing folder up to the path's last backslash. Failures are left to the
// open that follows.
void CreateParentFolders(const std::wstring& path) {
    const size_t last = path.rfind(L'\\');
    if (last == std::wstring::npos) return;
    for (size_t i = path.find(L'\\'); i != std::wstring::npos && i <= last; i = path.find(L'\\', i + 1)) {
        if (i == 0 || path[i - 1] == L':') continue;  // a drive or share root
        CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
}

// A reader that holds the catalogue file (another load that reads it, an editor, a virus
// scanner) makes its replacement fail for as long as it holds it: Windows refuses to replace an
// open file (access denied), or to move a temporary file that a scanner holds (sharing
// violation). A read-only file is refused with access denied too, and no wait helps it.
bool HeldByReader(DWORD error, const std::wstring& target) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

// Readers hold the file for the length of one read, a few milliseconds; an editor that keeps it
// open is waited for about a second in all, then the file it holds is parsed as it is.
constexpr DWORD kReplaceFirstWaitMs = 1;
constexpr DWORD kReplaceLongestWaitMs = 64;
constexpr DWORD kReplaceTotalWaitMs = 1000;
// Names of temporary files taken already (left by a load that died) before the write gives up.
constexpr int kTemporaryNameTries = 8;

enum class Written {
    kReplaced,     // the file holds the bytes now
    kNotWritable,  // the temporary file could not be made, or the file not replaced: it is as it was
    kFailed,       // writing the temporary file failed (`error`): the file is as it was
};

// Writes `bytes` to a temporary file beside `target` and puts it in the target's place with one
// rename, so that a reader, in this process or another, sees the whole old file or the whole new
// one, never one being written. The temporary file is gone again on every path.
Written WriteReplacing(const std::wstring& target, const void* bytes, DWORD size, DWORD& error) {
    static std::atomic<unsigned> taken{0};
    std::wstring temporary;
    winkit::UniqueFile file;
    for (int i = 0; i < kTemporaryNameTries && !file; ++i) {
        temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(taken++) + L".tmp";
        // Only a name that no other load uses (CREATE_NEW), and nobody reads it while it is written.
        file.reset(gCatalogCalls.CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS) return Written::kNotWritable;
    }
    if (!file) return Written::kNotWritable;

    const auto* next = static_cast<const uint8_t*>(bytes);
    DWORD left = size;
    error = 0;
    const auto failed = [&error] { error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT; };
    while (!error && left > 0) {
        DWORD done = 0;
        if (!gCatalogCalls.WriteFile(file.get(), next, left, &done, nullptr)) failed();
        else if (done == 0) error = ERROR_WRITE_FAULT;
        next += done;
        left -= done;
    }
    if (!error && !gCatalogCalls.FlushFileBuffers(file.get())) failed();
    file.reset();
    if (error) {
        DeleteFileW(temporary.c_str());
        return Written::kFailed;
    }

    DWORD waitMs = kReplaceFirstWaitMs;
    for (DWORD waitedMs = 0;; waitedMs += waitMs, waitMs = std::min(waitMs * 2, kReplaceLongestWaitMs)) {
        if (gCatalogCalls.MoveFileExW(temporary.c_str(), target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Written::kReplaced;
        if (waitedMs >= kReplaceTotalWaitMs || !HeldByReader(GetLastError(), target)) break;
        gCatalogCalls.Sleep(waitMs);
    }
    DeleteFileW(temporary.c_str());
    return Written::kNotWritable;
}

// The whole file, read at once and closed again: a load that reads the file holds it, and so
// keeps other loads from replacing it, as briefly as it can.
bool ReadCatalogFile(const std::wstring& path, std::vector<char>& bytes) {
    winkit::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return false;
        if (got == 0) return true;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

}  // namespace

std::wstring ProgramTitle() {
    const std::wstring path = winkit::ModulePath();
    std::wstring name(common::NameAfterLastSlash(path));
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

void ShowCatalogMessageBox(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), ProgramTitle().c_str(), MB_OK);
}

std::wstring CatalogFilePath() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)) || folder[0] == 0)
        return L"";
    std::wstring path = folder;
    if (path.back() == L'\\') path.pop_back();
    return path + kCatalogRelativePath;
}

bool CatalogParse(const std::wstring& path, SettingCatalog& catalog, CatalogMessageSink sink) {
    // Wide paths all the way: a Documents folder outside the ANSI code page still loads.
    std::vector<char> bytes;
    if (!ReadCatalogFile(path, bytes) || !ParseCatalogText(bytes.data(), bytes.size(), catalog)) {
        sink(winkit::Wide(Tr(CodeText::kCatalogPathError)));
        return false;
    }
    return true;
}

SettingCatalog CatalogLoad(CatalogMessageSink sink) {
    SettingCatalog catalog;
    const std::wstring path = CatalogFilePath();
    if (path.empty()) {
        sink(winkit::Wide(Tr(CodeText::kCatalogPathError)));
        return catalog;
    }
    CreateParentFolders(path);

    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(self, MAKEINTRESOURCEW(kCatalogResourceId), L"XML");
    const DWORD size = info ? SizeofResource(self, info) : 0;
    HGLOBAL loaded = size ? LoadResource(self, info) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return catalog;

    DWORD error = 0;
    switch (WriteReplacing(path, bytes, size, error)) {
        case Written::kReplaced:
            // Parsed from the bytes just written, which are what the file holds: a load reads the file
            // only when it keeps its old content, so loads that run at once do not hold it open
            // against each other's replacing.
            if (!ParseCatalogText(static_cast<const char*>(bytes), size, catalog))
                sink(winkit::Wide(Tr(CodeText::kCatalogPathError)));
            return catalog;
        case Written::kFailed:
            sink(winkit::Wide(Format(CodeText::kCatalogWriteError,
                                     {winkit::U16(path), winkit::U16(winkit::SystemErrorText(error))})));
            break;
        case Written::kNotWritable:
            break;
    }
    CatalogParse(path, catalog, sink);
    return catalog;
}

}  // namespace qdr
