// The system-call seam: entries named after their functions, scoped replacements, and the reset
// that test fixtures call after each test.
#include <gtest/gtest.h>

#include <windows.h>

#include "winkit/system_call.h"
#include "winkit/system_text.h"

namespace winkit {
namespace {

struct ClockCalls {
    WINKIT_SYSTEM_CALL(GetTickCount);
};
struct ProcessCalls {
    WINKIT_SYSTEM_CALL(GetCurrentProcessId);
    WINKIT_SYSTEM_CALL(GetCurrentThreadId);
};
ClockCalls gClock;
ProcessCalls gProcess;

DWORD WINAPI FortyTwo() { return 42; }
DWORD WINAPI Seven() { return 7; }

TEST(SystemCall, AnEntryIsNamedAfterItsFunctionAndCallsIt) {
    EXPECT_STREQ(gProcess.GetCurrentProcessId.name(), "GetCurrentProcessId");
    EXPECT_EQ(gProcess.GetCurrentProcessId(), GetCurrentProcessId());
    EXPECT_EQ(gProcess.GetCurrentThreadId.get(), &::GetCurrentThreadId);
    EXPECT_FALSE(gProcess.GetCurrentThreadId.replaced());
}

TEST(SystemCall, AScopedReplacementPutsThePreviousFunctionBack) {
    {
        ScopedSystemCall outer(gProcess.GetCurrentProcessId, &FortyTwo);
        EXPECT_EQ(gProcess.GetCurrentProcessId(), 42u);
        {
            ScopedSystemCall inner(gProcess.GetCurrentProcessId, &Seven);
            EXPECT_EQ(gProcess.GetCurrentProcessId(), 7u);
        }
        EXPECT_EQ(gProcess.GetCurrentProcessId(), 42u);
    }
    EXPECT_EQ(gProcess.GetCurrentProcessId(), GetCurrentProcessId());
}

TEST(SystemCall, ResetPutsTheRealFunctionIntoEveryEntryOfEveryTable) {
    EXPECT_EQ(ReplacedSystemCalls(), "");
    gClock.GetTickCount.Set(&FortyTwo);
    gProcess.GetCurrentThreadId.Set(&Seven);
    const std::string replaced = ReplacedSystemCalls();
    EXPECT_NE(replaced.find("GetTickCount"), std::string::npos) << replaced;
    EXPECT_NE(replaced.find("GetCurrentThreadId"), std::string::npos) << replaced;
    EXPECT_EQ(replaced.find("GetCurrentProcessId"), std::string::npos) << replaced;

    EXPECT_EQ(ResetSystemCalls(), 2);
    EXPECT_EQ(gClock.GetTickCount.get(), &::GetTickCount);
    EXPECT_EQ(gProcess.GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_EQ(ResetSystemCalls(), 0);
}

// A failure's text comes from the table of its kind: an NTSTATUS looked up as a Win32 error
// would give another error's text, or none.
TEST(SystemText, EachKindOfCodeHasTheTextOfItsOwnTable) {
    EXPECT_EQ(StatusErrorText(common::Failed(u"ReadFile", ERROR_ACCESS_DENIED)), SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SystemErrorText(ERROR_ACCESS_DENIED).empty());
    // An HRESULT that wraps a Win32 error has that error's text.
    EXPECT_EQ(StatusErrorText(common::Failed(u"CoCreateInstance", static_cast<unsigned long>(E_ACCESSDENIED),
                                             common::ErrorKind::kHResult)),
              SystemErrorText(ERROR_ACCESS_DENIED));
    // STATUS_INVALID_HANDLE from ntdll's table: not the text of Win32 error 0xC0000008.
    const std::wstring nt =
        StatusErrorText(common::Failed(u"BCryptFinishHash", 0xC0000008ul, common::ErrorKind::kNtStatus));
    EXPECT_EQ(SystemErrorText(0xC0000008ul), L"") << "the Win32 table has no such error";
    EXPECT_FALSE(nt.empty());
    EXPECT_NE(nt, SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(StatusErrorText(common::Failed(u"CM_Locate_DevNodeW", 13, common::ErrorKind::kConfigRet)), L"");
}

}  // namespace
}  // namespace winkit
