// Test-only: a console control event sent to a running program, as Windows sends one when the
// program's console is closed, the user logs off or the system shuts down: a thread of the
// program's own at kernelbase's CtrlRoutine, with the event as its parameter.
//   qdr_console_event PROGRAM.exe close|logoff|shutdown
// Exit code 0 once that thread has ended (the program's handlers have run), 1 when no such
// program runs or the thread cannot be made, 2 for usage.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

DWORD FindProcess(const std::wstring& exe) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, exe.c_str()) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring event = argc == 3 ? argv[2] : L"";
    const DWORD type = event == L"close"      ? CTRL_CLOSE_EVENT
                       : event == L"logoff"   ? CTRL_LOGOFF_EVENT
                       : event == L"shutdown" ? CTRL_SHUTDOWN_EVENT
                                              : MAXDWORD;
    if (type == MAXDWORD) {
        std::fwprintf(stderr, L"usage: qdr_console_event PROGRAM.exe close|logoff|shutdown\n");
        return 2;
    }
    const DWORD pid = FindProcess(argv[1]);
    // kernelbase is at the same address in every process of one architecture.
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!pid || !routine) {
        std::fwprintf(stderr, L"qdr_console_event: no %ls running, or no CtrlRoutine\n", argv[1]);
        return 1;
    }
    HANDLE process = OpenProcess(
        PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
        FALSE, pid);
    HANDLE thread = process ? CreateRemoteThread(process, nullptr, 0, routine,
                                                 reinterpret_cast<void*>(static_cast<ULONG_PTR>(type)), 0, nullptr)
                            : nullptr;
    if (!thread) {
        std::fwprintf(stderr, L"qdr_console_event: cannot start the event in %ls: error %lu\n", argv[1],
                      GetLastError());
        if (process) CloseHandle(process);
        return 1;
    }
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    CloseHandle(process);
    return 0;
}
