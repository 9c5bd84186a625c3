// The stack protector's guard value, set before any other constructor of the program or DLL runs.
//
// libssp, the stack protector's run time under MinGW, sets the guard in a constructor of its own
// with CryptAcquireContext, which loads a cryptographic provider and the DLLs that imports: in a
// program that is before its entry point has limited DLL search to the system folder, so a DLL
// planted beside the program would be loaded (Wine loads version.dll for it); in a DLL it is
// inside DllMain, under the loader lock. libssp leaves a guard that is already set alone, so this
// constructor, which runs first (the lowest priority number does), sets it the way MSVC's run
// time seeds its /GS cookie, from kernel32 alone: the time, the process and thread ids, the tick
// count and the performance counter, with the randomised addresses of the stack and the image.
#include <windows.h>

#include <cstdint>

extern "C" {
extern void* __stack_chk_guard;  // libssp's
}

namespace {

// Not protected itself: its own frame would be checked against the guard it changes.
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard() {
    if (__stack_chk_guard != nullptr) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::uint64_t seed = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    seed ^= static_cast<std::uint64_t>(counter.QuadPart) << 7;
    seed ^= (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId();
    seed ^= static_cast<std::uint64_t>(GetTickCount64()) << 21;
    seed ^= reinterpret_cast<std::uintptr_t>(&now) ^ (reinterpret_cast<std::uintptr_t>(&SeedStackGuard) << 12);
    // A pointer's worth, folded; never 0 (0 would leave the guard to libssp).
    auto guard = static_cast<std::uintptr_t>(sizeof(std::uintptr_t) < 8 ? seed ^ (seed >> 32) : seed);
    if (guard == 0) guard = 0x2f8a1c5dU;
    __stack_chk_guard = reinterpret_cast<void*>(guard);
}

}  // namespace
