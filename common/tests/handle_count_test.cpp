// The handle count that the leak checks compare: exact as handles come and go (its safety beside
// programs that start is process_resources_test.cpp's).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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

}  // namespace
