// Starts a program that does nothing, again and again, and counts the starts that fail, by
// their error. Not a test (its failures come about once in thousands of starts, and only under
// load); run by hand, beside other work, to see how Wine starts programs here:
//   scripts/wine-run --root build/win64/wine -- build/win64/common/tests/start_many.exe 5000
// With address space randomisation (setarch x86_64 -R taken out of wine-run) a few of every
// 20000 starts fail with error 1359, of a program that does nothing (see wine-run).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"--nothing") == 0) return 0;
    const int starts = argc > 1 ? _wtoi(argv[1]) : 1000;
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    int failed = 0;
    for (int i = 0; i < starts; ++i) {
        std::wstring command = L"\"" + std::wstring(self) + L"\" --nothing";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started)) {
            const DWORD error = GetLastError();
            SYSTEMTIME now{};
            GetLocalTime(&now);
            std::printf("%02u:%02u:%02u.%03u start %d: CreateProcessW error %lu\n", now.wHour, now.wMinute, now.wSecond,
                        now.wMilliseconds, i + 1, error);
            std::fflush(stdout);
            ++failed;
            continue;
        }
        WaitForSingleObject(started.hProcess, INFINITE);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    std::printf("%d starts, %d failed\n", starts, failed);
    return failed > 0;
}
