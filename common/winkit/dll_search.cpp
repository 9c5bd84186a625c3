#include "winkit/dll_search.h"

#include <delayimp.h>

#include <cstring>
#include <string>

namespace winkit {
namespace {

bool gLimited = false;

// SetDefaultDllDirectories is looked up at run time: linking it would keep the programs from
// starting at all on a Windows 7 that lacks it.
bool SetDefaultDirectoriesToSystemFolder() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return false;
    using SetDefault = BOOL(WINAPI*)(DWORD);
    auto setDefault =
        reinterpret_cast<SetDefault>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool RedirectedByManifest(const char* name) {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    return FindActCtxSectionStringA(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name, &data) != FALSE;
}

// Called by the delay-load helper before it loads a DLL by name; a module returned here is
// used instead.
FARPROC WINAPI DelayLoadNotify(unsigned notify, PDelayLoadInfo info) {
    if (notify != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    return reinterpret_cast<FARPROC>(LoadSystemDll(info->szDll));
}

}  // namespace

bool LimitDllSearchToSystemFolder() {
    // Also without SetDefaultDllDirectories: the current directory leaves the search order.
    SetDllDirectoryW(L"");
    gLimited = SetDefaultDirectoriesToSystemFolder();
    return gLimited;
}

HMODULE LoadSystemDll(const char* name) {
    if (!name || std::strpbrk(name, "\\/:")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // With the default directories limited, a plain name looks in the manifest's redirections
    // and the system folder only.
    if (gLimited || RedirectedByManifest(name)) return LoadLibraryA(name);
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::string path = std::string(folder, length) + "\\" + name;
    // The altered search path makes the DLL's own imports come from its folder, not ours.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace winkit

// The delay-load helper's notification hook (the runtime's own is empty).
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = winkit::DelayLoadNotify;
}
