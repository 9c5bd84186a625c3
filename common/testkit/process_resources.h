// What a process holds, for tests and soaks that look for leaks: kernel handles, GDI objects
// and private bytes. Wine 8 answers 0 to GetProcessHandleCount and GetGuiResources and
// leaves PrivateUsage empty; there the counts come from the process's own handles found one by
// one, the process's own GDI handle table, and the commit charge (which is what private bytes
// are).
#pragma once

#include <windows.h>
#include <winternl.h>
#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

namespace detail {

// One cell of the GDI handle table that Wine keeps in each process (PEB GdiSharedHandleTable).
struct GdiCell {
    UINT64 object;
    ULONG owner;
    USHORT unique;
    UCHAR type;  // 0: free
    UCHAR flags;
    UINT64 user;
};
constexpr size_t kGdiCells = 0x10000;

}  // namespace detail

// The values of this process's handles, found one by one: handle values are multiples of 4,
// given out lowest free first, so the list ends once 1024 values in a row are no handle.
// Not from the system's handle list (NtQuerySystemInformation, SystemHandleInformation):
// Wine 8.0's server builds that list by walking every process's handle table with an unsigned
// index (server/handle.c, enum_handles), which never stops at the table of a process that has
// no handle yet (its last entry is -1). Every program wine starts from Unix, as wine-run starts
// each test program, has such a table until its start-up opens a handle: a list asked for then
// runs the server off its heap (SIGSEGV, "wineserver crashed ..."), and every program of the
// prefix fails or hangs. A program asking for the list while others start crashes it in seconds.
inline std::vector<USHORT> ProcessHandleValues() {
    constexpr ULONG_PTR kStep = 4;
    constexpr int kGap = 1024;
    std::vector<USHORT> values;
    int misses = 0;
    for (ULONG_PTR value = kStep; misses < kGap && value <= 0xFFFF; value += kStep) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            values.push_back(static_cast<USHORT>(value));
            misses = 0;
        } else {
            ++misses;
        }
    }
    return values;
}

inline DWORD ProcessHandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
    return static_cast<DWORD>(ProcessHandleValues().size());
}

// The kind of object a handle of this process refers to ("Event", "File", "Thread").
inline std::wstring HandleTypeName(USHORT value) {
    alignas(8) uint8_t buffer[1024];
    const HANDLE h = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
    if (NtQueryObject(h, ObjectTypeInformation, buffer, sizeof buffer, nullptr) < 0) return L"?";
    const UNICODE_STRING& name = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer)->TypeName;
    return std::wstring(name.Buffer, name.Length / sizeof(wchar_t));
}

inline DWORD GdiObjectCount() {
    if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return count;
#ifdef _WIN64
    // Wine's table belongs to this process alone; Windows' is shared, but there the count
    // above is the system's own.
    PROCESS_BASIC_INFORMATION basic{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) < 0)
        return 0;
    const auto* peb = reinterpret_cast<const uint8_t*>(basic.PebBaseAddress);
    const auto* cells = *reinterpret_cast<const detail::GdiCell* const*>(peb + 0xF8);  // GdiSharedHandleTable
    if (!cells) return 0;
    DWORD count = 0;
    for (size_t i = 0; i < detail::kGdiCells; ++i) count += cells[i].type != 0;
    return count;
#else
    return 0;
#endif
}

inline SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        return 0;
    return memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
}

}  // namespace testkit
