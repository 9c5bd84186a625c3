// The test kit's handle counts while a program of the prefix starts from Unix, as wine-run starts
// every test program: that program has no handle yet for a while (see process_resources.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testkit/process_resources.h"
#include "winkit/handles.h"

namespace {

TEST(ProcessResources, HandlesAreCountedWhileAProgramOfThePrefixStartsFromUnix) {
    // Wine's loader of this build's architecture, by its Unix path: the program it starts is a
    // new process of the prefix without a parent, as wine-run's are.
    const bool wide = sizeof(void*) == 8;
    const std::wstring loader = wide ? L"Z:\\usr\\lib\\wine\\wine64" : L"Z:\\usr\\lib\\wine\\wine";
    if (GetFileAttributesW(loader.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no wine loader at the path";
    wchar_t folder[MAX_PATH + 1] = {}, path[MAX_PATH + 1] = {};
    ASSERT_TRUE(GetTempPathW(MAX_PATH, folder) && GetTempFileNameW(folder, L"hst", 0, path));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    winkit::UniqueFile output(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(output);
    std::wstring command =
        std::wstring(wide ? L"/usr/lib/wine/wine64" : L"/usr/lib/wine/wine") + L" C:\\windows\\system32\\hostname.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = output.get();
    PROCESS_INFORMATION started{};  // a Unix program: no handle of it comes back
    ASSERT_TRUE(
        CreateProcessW(loader.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        << GetLastError();

    // Counted again and again until the program has written its host name: by then it has
    // started and opened handles of its own.
    LARGE_INTEGER size{};
    for (const ULONGLONG deadline = GetTickCount64() + 60000; GetTickCount64() < deadline;) {
        ASSERT_GT(testkit::ProcessHandleCount(), 0u);
        ASSERT_FALSE(testkit::ProcessHandleValues().empty());
        if (GetFileSizeEx(output.get(), &size) && size.QuadPart > 0) break;
    }
    EXPECT_GT(size.QuadPart, 0) << "the program wrote nothing within a minute";
}

}  // namespace
