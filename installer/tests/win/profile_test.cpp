// config.ini read from its bytes gives what GetPrivateProfileStringW gives for the same file:
// every form of the file that people and tools write, in the user's ANSI code page and the
// Unicode encodings.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../profile_cases.h"
#include "package_fixture.h"
#include "core/rules.h"
#include "win/install_steps.h"
#include "winkit/wide.h"

namespace hbt {
namespace {

TEST(Profile, TheDriverNameIsWhatTheSystemReadsFromTheSameFile) {
    test::PackageFixture folder;
    ASSERT_TRUE(folder.ok());
    const std::wstring path = folder.Path(L"config.ini");
    int compared = 0;
    for (const test::ProfileCase& c : test::ProfileCases()) {
        if (!c.systemDefined) continue;
        ASSERT_TRUE(test::PackageFixture::WriteFileAt(path, c.bytes)) << c.name;
        wchar_t name[kNameChars] = {};
        GetPrivateProfileStringW(L"Company", L"Name", L"0", name, kNameChars, path.c_str());
        EXPECT_EQ(DriverNameFromConfig(c.bytes), name) << c.name;
        EXPECT_EQ(ReadDriverName(path), name) << c.name;
        ++compared;
    }
    EXPECT_GT(compared, 40);
}

}  // namespace
}  // namespace hbt
