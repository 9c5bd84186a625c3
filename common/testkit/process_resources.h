// What a process holds, for tests and soaks that look for leaks: kernel handles, GDI objects
// and private bytes. Wine 8 answers 0 to GetProcessHandleCount and GetGuiResources and
// leaves PrivateUsage empty; there the counts come from the system's handle list, the
// process's own GDI handle table, and the commit charge (which is what private bytes are).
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

}  // namespace detail

// The values of this process's handles as the system lists them (empty when it does not).
inline std::vector<USHORT> ProcessHandleValues() {
    constexpr SYSTEM_INFORMATION_CLASS kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
    constexpr NTSTATUS kLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
    std::vector<uint8_t> buffer(1 << 16);
    NTSTATUS status;
    ULONG needed = 0;
    while ((status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &needed)) == kLengthMismatch)
        buffer.resize(needed > buffer.size() ? needed : buffer.size() * 2);
    if (status < 0) return {};
    const ULONG total = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* handles = reinterpret_cast<const detail::SystemHandle*>(buffer.data() + sizeof(ULONG_PTR));
    const DWORD pid = GetCurrentProcessId();
    std::vector<USHORT> values;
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
