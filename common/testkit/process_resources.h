// What a process holds, for tests and soaks that look for leaks: kernel handles, GDI objects
// and private bytes. Wine 8 answers 0 to GetProcessHandleCount and GetGuiResources and
// leaves PrivateUsage empty; there the counts come from the slots of the process's own handle
// table, the process's own GDI handle table, and the commit charge (which is what private
// bytes are).
#pragma once

#include <windows.h>
#include <winternl.h>
#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

namespace detail {

// One entry of the system's handle list (SystemHandleInformation, class 16).
struct SystemHandle {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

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

constexpr NTSTATUS kLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

// NtQuerySystemInformation's answer for `kind`, grown until it fits (empty when it fails).
inline std::vector<uint8_t> SystemInformation(SYSTEM_INFORMATION_CLASS kind) {
    std::vector<uint8_t> buffer(1 << 16);
    NTSTATUS status;
    ULONG needed = 0;
    while ((status = NtQuerySystemInformation(kind, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           kLengthMismatch)
        buffer.resize(needed > buffer.size() ? needed : buffer.size() * 2);
    if (status < 0) buffer.clear();
    return buffer;
}

inline bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Under Wine: the number of slots of this process's handle table. Wine gives the table's size
// as the process's handle count, and every handle is (slot + 1) * 4 with the slot below it.
inline ULONG WineHandleSlots() {
    const std::vector<uint8_t> list = SystemInformation(SystemProcessInformation);
    const DWORD pid = GetCurrentProcessId();
    for (size_t at = 0; at + sizeof(SYSTEM_PROCESS_INFORMATION) <= list.size();) {
        const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
        if (reinterpret_cast<ULONG_PTR>(process->UniqueProcessId) == pid) return process->HandleCount;
        if (process->NextEntryOffset == 0) break;
        at += process->NextEntryOffset;
    }
    return 0;
}

}  // namespace detail

// The values of this process's handles (empty when they cannot be found).
//
// Under Wine the system's handle list (SystemHandleInformation) is never asked for: Wine 8's
// server walks every process's handle table with an unsigned index up to the table's signed
// last slot, which is -1 in a process that has no handle yet (any program just started from a
// shell), and reads on until it faults ("wineserver64[...]: segfault ... error 4" in the
// kernel log). Every program of the prefix then loses its server: one with a thread waiting in
// it never ends (its Linux process stays <defunct>, that thread blocked for ever on its wait
// pipe), the others end at their next call with exit code 0 and write nothing more. A program
// asking for the list in a loop brings the server down at the first program a shell starts
// beside it; asking each slot of its own table does not. Windows has no such fault.
inline std::vector<USHORT> ProcessHandleValues() {
    std::vector<USHORT> values;
    if (detail::UnderWine()) {
        const ULONG slots = detail::WineHandleSlots();
        for (ULONG value = 4; value <= slots * 4 && value <= 0xFFFF; value += 4) {
            DWORD flags = 0;
            if (GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)), &flags))
                values.push_back(static_cast<USHORT>(value));
        }
        return values;
    }
    constexpr SYSTEM_INFORMATION_CLASS kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
    const std::vector<uint8_t> list = detail::SystemInformation(kSystemHandleInformation);
    if (list.size() < sizeof(ULONG_PTR)) return values;
    const ULONG total = *reinterpret_cast<const ULONG*>(list.data());
    const auto* handles = reinterpret_cast<const detail::SystemHandle*>(list.data() + sizeof(ULONG_PTR));
    const DWORD pid = GetCurrentProcessId();
    for (ULONG i = 0; i < total; ++i)
        if (handles[i].ownerPid == pid) values.push_back(handles[i].value);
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
