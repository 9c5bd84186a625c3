// The test kit's program runner: a program that does not start says why, wherever its exit
// code is checked.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testkit/program.h"

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? value : L"";
}

// The results are static: a failure expected of an assertion cannot name a local.
testkit::ProgramResult missing, noTemp;

TEST(Program, AStartThatFailsNamesItsCallAndErrorInEveryCheckOfTheExitCode) {
    // No such program: CreateProcessW.
    testkit::Program program;
    EXPECT_FALSE(program.Start(L"C:\\no-such-folder\\no-such-program.exe", L""));
    EXPECT_EQ(program.failure().call, u"CreateProcessW");
    const unsigned long error = program.failure().error;
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    EXPECT_NE(program.Why().find("CreateProcessW \"C:\\no-such-folder\\no-such-program.exe\" failed at "),
              std::string::npos)
        << program.Why();
    missing = program.Finish();
    EXPECT_EQ(missing.exitCode, testkit::kNotStarted);
    EXPECT_EQ(missing.failure.call, u"CreateProcessW");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(missing.exitCode, 0u), "4294967295 (not started: CreateProcessW \"C:");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(missing.exitCode, 0u), ": error " + std::to_string(error) + ", ");

    // A temporary folder that is not there: no file for the output, so no start either.
    const std::wstring tmp = Variable(L"TMP"), temp = Variable(L"TEMP");
    SetEnvironmentVariableW(L"TMP", L"C:\\no-such-folder");
    SetEnvironmentVariableW(L"TEMP", L"C:\\no-such-folder");
    noTemp = testkit::RunProgram(L"C:\\windows\\system32\\hostname.exe", L"");
    SetEnvironmentVariableW(L"TMP", tmp.empty() ? nullptr : tmp.c_str());
    SetEnvironmentVariableW(L"TEMP", temp.empty() ? nullptr : temp.c_str());
    EXPECT_EQ(noTemp.failure.call, u"GetTempFileNameW");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(noTemp.exitCode, 0u), "GetTempFileNameW \"C:\\no-such-folder");
    EXPECT_NE(testing::PrintToString(noTemp.exitCode)
                  .find("error " + std::to_string(static_cast<unsigned long>(noTemp.failure.error))),
              std::string::npos);
}

// Ends its program with code 0 in the middle of its tests when asked (QDR_END_MIDWAY), as a
// program does whose wine server ends under it: the harness must call that run a failure (the
// test harness.ended_before_its_tests).
TEST(Harness, EndsMidwayWhenAsked) {
    if (GetEnvironmentVariableW(L"QDR_END_MIDWAY", nullptr, 0) == 0) GTEST_SKIP() << "only for the harness's test";
    ExitProcess(0);
}

}  // namespace
