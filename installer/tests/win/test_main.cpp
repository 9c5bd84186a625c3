// The wine tests' main: the common controls as the program has them, then every test.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "winkit/system_call.h"

namespace {

// Every entry of the system-call tables is the real function again after each test, whatever
// the test replaced.
class ResetSystemCallsAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { winkit::ResetSystemCalls(); }
};

}  // namespace

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSystemCallsAfterEachTest);
    return RUN_ALL_TESTS();
}
