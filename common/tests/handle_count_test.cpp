// The handle count that the leak checks compare: exact as handles come and go, and safe to take
// while other programs start in the same prefix (handles_beside_starts.sh runs the second test).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/process_resources.h"

namespace {

bool Holds(const std::vector<USHORT>& values, HANDLE handle) {
    return std::find(values.begin(), values.end(), static_cast<USHORT>(reinterpret_cast<ULONG_PTR>(handle))) !=
           values.end();
}

// Enough events to grow the handle table past its first sizes, then every other one closed:
// the count follows each change, and the values are those of the open handles.
TEST(ProcessResourcesTest, CountsEveryHandleAsHandlesComeAndGo) {
    const DWORD before = testkit::ProcessHandleCount();
    ASSERT_GT(before, 0u);
    std::vector<HANDLE> events;
    for (int i = 0; i < 300; ++i) events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_EQ(std::count(events.begin(), events.end(), nullptr), 0);
    EXPECT_EQ(testkit::ProcessHandleCount(), before + 300);
    for (size_t i = 0; i < events.size(); i += 2) CloseHandle(events[i]);
    EXPECT_EQ(testkit::ProcessHandleCount(), before + 150);
    const std::vector<USHORT> values = testkit::ProcessHandleValues();
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(Holds(values, events[i]), i % 2 == 1) << "event " << i;
    for (size_t i = 1; i < events.size(); i += 2) CloseHandle(events[i]);
    EXPECT_EQ(testkit::ProcessHandleCount(), before);
}

// Counts handles until the file QDR_COUNT_UNTIL names exists (at most a minute), after making
// the file QDR_COUNTING names; run by handles_beside_starts.sh, which starts programs in the
// same prefix meanwhile.
TEST(ProcessResourcesTest, CountsWhileProgramsStart) {
    const char* counting = std::getenv("QDR_COUNTING");
    const char* until = std::getenv("QDR_COUNT_UNTIL");
    if (!counting || !until) GTEST_SKIP() << "run by handles_beside_starts.sh";
    const std::wstring stop = L"Z:" + std::wstring(until, until + std::strlen(until));
    const std::wstring started = L"Z:" + std::wstring(counting, counting + std::strlen(counting));
    CloseHandle(CreateFileW(started.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const ULONGLONG deadline = GetTickCount64() + 60000;
    int counts = 0;
    while (GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ASSERT_LT(GetTickCount64(), deadline) << "no end of the starts";
        ASSERT_GT(testkit::ProcessHandleCount(), 0u);
        ++counts;
    }
    std::printf("counted %d times\n", counts);
}

}  // namespace
