#include "win/catalog_load.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>

#include "winkit/handles.h"
#include "core/texts.h"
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

}  // namespace

std::wstring ProgramTitle() {
    const std::wstring path = winkit::ModulePath();
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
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
    winkit::UniqueCFile file(_wfopen(path.c_str(), L"rb"));
    if (!file || !ParseCatalogFile(file.get(), catalog)) {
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

    if (winkit::UniqueCFile out{_wfopen(path.c_str(), L"wb")}) {
        const bool written = std::fwrite(bytes, 1, size, out.get()) == size;
        const DWORD error = GetLastError();
        const bool closed = std::fclose(out.release()) == 0;
        if (!written || !closed)
            sink(winkit::Wide(Format(CodeText::kCatalogWriteError,
                                     {winkit::U16(path), winkit::U16(winkit::SystemErrorText(error))})));
    }
    CatalogParse(path, catalog, sink);
    return catalog;
}

}  // namespace qdr
