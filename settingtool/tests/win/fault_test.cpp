// Failures of the Win32 calls that Wine never produces (a transfer refused at once, a line
// error, a printer unplugged in the middle of a run), put in through the transport's tables
// of system calls. The port is COM<N> of the virtual printer (see
// tools/vprinter/with-vprinter.sh); every call that a case does not replace is the real one.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog_fixture.h"
#include "core/command.h"
#include "core/text.h"
#include "qdrset/core/batch.h"
#include "qdrset/core/exit_codes.h"
#include "run_fixture.h"
#include "station/audit_log.h"
#include "station/numbering.h"
#include "system_call_override.h"
#include "testkit/process_resources.h"
#include "win/audit_log_file.h"
#include "win/port_channel.h"
#include "win/port_discovery.h"
#include "win/run_worker.h"
#include "win/station_services.h"
#include "win/system_calls.h"
#include "winkit/wide.h"

using winkit::U16;

namespace qdr {
namespace {

using test::Lines;
using test::SystemCallOverrides;

constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
constexpr DWORD kDeviceGone = ERROR_DEVICE_NOT_CONNECTED;  // 1167

// What the replaced calls do and what they saw; set afresh for every case.
struct Injected {
    DWORD lineErrors = 0;   // the CE_ flags a line error leaves for ClearCommError
    int garbledWrite = 0;   // the write whose answer breaks the line (0: every write's)
    bool aborting = false;  // abort on error: transfers are refused until ClearCommError
    int writes = 0, reads = 0;
    int waits = 0;                       // waits for a request: WaitForSingleObject, GetOverlappedResult with bWait
    HANDLE stuckEvent = nullptr;         // the event of the last request refused at once
    OVERLAPPED* pendingRead = nullptr;   // a read that no printer will ever answer
    OVERLAPPED* pendingWrite = nullptr;  // a write the system holds until the test ends it
    HANDLE readStarted = nullptr;        // set when that read has started
    int comNumber = 0;                   // the virtual printer's COM port, behind the fake USB printer
    HANDLE usbHandle = INVALID_HANDLE_VALUE;
    int unplugAtWrite = 0;  // the USB printer goes after taking this write
    bool unplugged = false;
    int waitsUnplugged = 0;
    int timeouts = 0;  // waits that ran out their time
    std::vector<HANDLE> closed;
    std::vector<std::wstring> reports;
};
Injected gInjected;

// kernel32 marks a request pending before it asks the driver; a request that the driver
// refuses at once stays marked so, and its event is never set.
BOOL RefuseAtOnce(LPOVERLAPPED o, DWORD error) {
    if (o) {
        o->Internal = STATUS_PENDING;
        gInjected.stuckEvent = o->hEvent;
    }
    SetLastError(error);
    return FALSE;
}

template <DWORD kError>
HANDLE WINAPI CreateFileFails(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    SetLastError(kError);
    return INVALID_HANDLE_VALUE;
}

template <typename Settings>
BOOL WINAPI CommCallFails(HANDLE, Settings*) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
}

HANDLE WINAPI CreateEventFails(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

template <DWORD kError>
BOOL WINAPI ReadFileFails(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED o) {
    ++gInjected.reads;
    return RefuseAtOnce(o, kError);
}

template <DWORD kError>
BOOL WINAPI WriteFileFails(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED o) {
    ++gInjected.writes;
    return RefuseAtOnce(o, kError);
}

// The request ends as the real call says; then the result is a failure.
template <DWORD kError>
BOOL WINAPI OverlappedResultFails(HANDLE h, LPOVERLAPPED o, LPDWORD n, BOOL) {
    ::GetOverlappedResult(h, o, n, TRUE);
    SetLastError(kError);
    return FALSE;
}

DWORD WINAPI WaitFails(HANDLE, DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

// A printer at the wrong baud rate, on a port with abort on error: its answer to a message
// arrives as a line error, which refuses every transfer until ClearCommError.
BOOL WINAPI GarblingWriteFile(HANDLE h, LPCVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    ++gInjected.writes;
    if (gInjected.aborting) return RefuseAtOnce(o, ERROR_OPERATION_ABORTED);
    if (gInjected.garbledWrite == 0 || gInjected.garbledWrite == gInjected.writes) gInjected.aborting = true;
    return ::WriteFile(h, b, n, done, o);
}
BOOL WINAPI GarbledReadFile(HANDLE h, LPVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    ++gInjected.reads;
    if (gInjected.aborting) return RefuseAtOnce(o, ERROR_OPERATION_ABORTED);
    return ::ReadFile(h, b, n, done, o);
}
BOOL WINAPI LineClearCommError(HANDLE, LPDWORD errors, LPCOMSTAT status) {
    if (errors) *errors = gInjected.aborting ? gInjected.lineErrors : 0;
    if (status) *status = COMSTAT{};
    gInjected.aborting = false;
    return TRUE;
}
// The printer's answer to write number `garbledWrite` (0: to every write) breaks the line
// with the CE_ flags `lineErrors`.
void GarbledAnswers(SystemCallOverrides& o, DWORD lineErrors, int garbledWrite = 0) {
    gInjected.lineErrors = lineErrors;
    gInjected.garbledWrite = garbledWrite;
    o.Set(gChannelCalls.WriteFile, GarblingWriteFile);
    o.Set(gChannelCalls.ReadFile, GarbledReadFile);
    o.Set(gChannelCalls.ClearCommError, LineClearCommError);
}

// A read that no printer ever answers; a cancel ends it as the system would.
BOOL WINAPI ReadNeverAnswered(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED o) {
    ++gInjected.reads;
    o->Internal = STATUS_PENDING;
    gInjected.pendingRead = o;
    SetEvent(gInjected.readStarted);
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}
BOOL WINAPI CancelEndsTheRead(HANDLE h, LPOVERLAPPED o) {
    OVERLAPPED* pending = gInjected.pendingRead;
    if (pending && (o == nullptr || o == pending)) {
        gInjected.pendingRead = nullptr;
        pending->InternalHigh = 0;
        pending->Internal = kStatusCancelled;
        SetEvent(pending->hEvent);
        return TRUE;
    }
    return ::CancelIoEx(h, o);
}

// Pass-through calls that keep count.
DWORD WINAPI CountedWait(HANDLE h, DWORD ms) {
    ++gInjected.waits;
    gInjected.waitsUnplugged += gInjected.unplugged;
    return ::WaitForSingleObject(h, ms);
}
DWORD WINAPI TimedWait(HANDLE h, DWORD ms) {
    const DWORD result = ::WaitForSingleObject(h, ms);
    if (result == WAIT_TIMEOUT && ms > 0) ++gInjected.timeouts;
    return result;
}
BOOL WINAPI CountedOverlappedResult(HANDLE h, LPOVERLAPPED o, LPDWORD n, BOOL wait) {
    if (wait) {
        ++gInjected.waits;
        gInjected.waitsUnplugged += gInjected.unplugged;
    }
    return ::GetOverlappedResult(h, o, n, wait);
}
BOOL WINAPI RecordedClose(HANDLE h) {
    gInjected.closed.push_back(h);
    return ::CloseHandle(h);
}
void WINAPI RecordedReport(LPCWSTR text) { gInjected.reports.emplace_back(text); }

// A USB printer interface whose path the channel opens; behind it is the virtual printer.
constexpr wchar_t kUsbPath[] = L"\\\\?\\usb#vid_0483&pid_5720#qdrfault#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

BOOL WINAPI OneUsbInterface(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD index, PSP_DEVICE_INTERFACE_DATA data) {
    if (index > 0) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->Flags = SPINT_ACTIVE;
    return TRUE;
}
BOOL WINAPI NoUsbInterface(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD, PSP_DEVICE_INTERFACE_DATA) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}
BOOL WINAPI UsbInterfaceDetail(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                               DWORD size, PDWORD needed, PSP_DEVINFO_DATA) {
    const DWORD want = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + sizeof kUsbPath);
    if (needed) *needed = want;
    if (!detail || size < want) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, kUsbPath, sizeof kUsbPath);
    return TRUE;
}
HDEVINFO WINAPI NoDeviceSet(const GUID*, PCWSTR, HWND, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

HANDLE WINAPI OpenUsbAsCom(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how, DWORD flags,
                           HANDLE tmpl) {
    if (std::wstring(name) != kUsbPath) return ::CreateFileW(name, access, share, sa, how, flags, tmpl);
    HANDLE h = ::CreateFileW(ComDeviceName(gInjected.comNumber).c_str(), access, 0, sa, how, flags, tmpl);
    // A USB printer's read ends soon when nothing comes; the port's time-outs do that here.
    COMMTIMEOUTS t{MAXDWORD, 0, 100, 0, 3000};
    if (h != INVALID_HANDLE_VALUE) SetCommTimeouts(h, &t);
    gInjected.usbHandle = h;
    return h;
}
BOOL WINAPI UnpluggedWriteFile(HANDLE h, LPCVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    if (gInjected.unplugged) return RefuseAtOnce(o, kDeviceGone);
    const BOOL ok = ::WriteFile(h, b, n, done, o);
    const DWORD error = GetLastError();
    gInjected.unplugged = ++gInjected.writes == gInjected.unplugAtWrite;
    SetLastError(error);
    return ok;
}
BOOL WINAPI UnpluggedReadFile(HANDLE h, LPVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    if (gInjected.unplugged) return RefuseAtOnce(o, kDeviceGone);
    return ::ReadFile(h, b, n, done, o);
}

// The spooler's port list, as EnumPortsW gives it at level 1.
const std::vector<std::wstring> kSpoolerPorts = {L"COM1:", L"LPT1:", L"USB001", L"COM12:"};

BOOL FillPorts(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    DWORD want = static_cast<DWORD>(kSpoolerPorts.size() * sizeof(PORT_INFO_1W));
    for (const std::wstring& p : kSpoolerPorts) want += static_cast<DWORD>((p.size() + 1) * sizeof(wchar_t));
    *needed = want;
    *returned = 0;
    if (!buffer || size < want) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* info = reinterpret_cast<PORT_INFO_1W*>(buffer);
    auto* text = reinterpret_cast<wchar_t*>(info + kSpoolerPorts.size());
    for (const std::wstring& p : kSpoolerPorts) {
        std::memcpy(text, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        info++->pName = text;
        text += p.size() + 1;
    }
    *returned = static_cast<DWORD>(kSpoolerPorts.size());
    return TRUE;
}
BOOL WINAPI PortsAsked(LPWSTR, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    return FillPorts(buffer, size, needed, returned);
}
BOOL WINAPI NoPortsAtOnce(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
    *needed = *returned = 0;
    return TRUE;
}
BOOL WINAPI PortsDenied(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
    *needed = *returned = 0;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
// A port is added between the size query and the query itself.
BOOL WINAPI PortsGrow(LPWSTR, DWORD, LPBYTE buffer, DWORD, LPDWORD needed, LPDWORD returned) {
    FillPorts(nullptr, 0, needed, returned);
    if (buffer) *needed += 64;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

// Runs `call` on a thread of its own. A call that has not returned after kHangMs waits for
// what will never come: the event of the last request refused at once is set to free it, and
// the call counts as hung.
constexpr DWORD kHangMs = 10000;
DWORD WINAPI CallOnThread(LPVOID call) {
    (*static_cast<const std::function<void()>*>(call))();
    return 0;
}
bool EndsWithoutHanging(const std::function<void()>& call) {
    HANDLE thread = CreateThread(nullptr, 0, CallOnThread, const_cast<std::function<void()>*>(&call), 0, nullptr);
    if (!thread) return false;
    bool hung = false;
    while (::WaitForSingleObject(thread, kHangMs) == WAIT_TIMEOUT) {
        hung = true;
        if (gInjected.stuckEvent) SetEvent(gInjected.stuckEvent);
    }
    ::CloseHandle(thread);
    return !hung;
}

bool Reported(const std::wstring& text) {
    for (const std::wstring& r : gInjected.reports)
        if (r.find(text) != std::wstring::npos) return true;
    return false;
}

std::string Narrow(const std::wstring& s) { return Utf16ToUtf8(U16(s)); }

class FaultTest : public test::VPrinterTest {
protected:
    void SetUp() override {
        test::VPrinterTest::SetUp();
        gInjected = Injected{};
        gInjected.comNumber = printer.Com();
        ASSERT_GT(testkit::ProcessHandleCount(), 0u) << "the handles cannot be counted";
        // Handles that the first run makes once and keeps (loaded modules, the Documents
        // folder, the port's device) are there before any count is taken.
        static bool warm = false;
        if (!warm) {
            PortChannel channel;
            Lines sink;
            RunJob(Job(), printer.Com(), 9600, channel, sink, test::NoMessageBox);
            ListPorts();
            FindUsbPrinterPath(L"");
            warm = true;
        }
    }
    // Spies under every case: the waits, the handles closed, the error report.
    static void Spy(SystemCallOverrides& o) {
        o.Set(gChannelCalls.WaitForSingleObject, CountedWait);
        o.Set(gChannelCalls.GetOverlappedResult, CountedOverlappedResult);
        o.Set(gChannelCalls.CloseHandle, RecordedClose);
        o.Set(gDiscoveryCalls.OutputDebugStringW, RecordedReport);
    }

    // A printer just switched on, the replaced calls' state afresh, the spies, and a case's faults.
    void Inject(SystemCallOverrides& o, const std::function<void(SystemCallOverrides&)>& faults) {
        gInjected = Injected{};
        gInjected.comNumber = printer.Com();
        printer.Reset();
        Spy(o);
        faults(o);
    }

    // Two setting-mode items and one sent after setting mode.
    static SettingCatalog Job() {
        SettingCatalog job;
        for (const auto& [name, choice] : {std::pair<std::u16string, std::u16string>{u"设置打印浓度", u"3"},
                                           {u"设置语言", u"西文"},
                                           {u"清除开机LOGO", u""}}) {
            SettingItem item = test::Item(name);
            PanelEntry entry;
            if (!choice.empty()) entry.choices.push_back(choice);
            EXPECT_EQ(CollectValue(item, entry), CollectResult::Ok);
            job.Put(name, item);
        }
        return job;
    }
};

enum class Op { kNone, kOpen, kWrite, kRead };

// A transfer as one number: its bytes, or -1 when it failed.
int32_t Code(const Transfer& t) { return t.ok() ? t.done + t.pending : -1; }

constexpr int32_t kOpened = 1, kNotOpened = 0, kAny = -2;

const std::u16string kLineErrorText(u"串口通信错误，请检查波特率和串口参数！");

TEST_F(FaultTest, FaultTable) {
    using Lines16 = std::vector<std::u16string>;
    const Lines16 notConnected{u"打印机未连接！", u"设置结束！"};
    const Lines16 itemsFail{u"进入设置模式成功！", u"设置打印浓度失败！", u"设置语言失败！", u"退出设置模式成功！",
                            u"设置结束！"};
    const Lines16 enterFails{u"进入设置模式失败！", u"设置结束！"};
    const Lines16 lineError{u"进入设置模式成功！", u"设置打印浓度失败！", kLineErrorText,
                            u"设置语言失败！",     u"退出设置模式成功！", u"设置结束！"};
    const Lines16 allWell{u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！",
                          u"退出设置模式成功！", u"清除开机LOGO成功！", u"设置结束！"};
    const int32_t usb = 0, com = -1;

    // A case to a few lines, as a table reads.
    // clang-format off
    const struct Case {
        const char* name;
        std::function<void(SystemCallOverrides&)> inject;
        int32_t port;   // the run's port number (-1: the virtual printer's COM port)
        Op op;          // the channel call that meets the fault
        int32_t result;
        Lines16 lines;  // a whole run under the same fault
        std::vector<std::wstring> reports;
        int waits;      // waits for a request in the call (-1: not counted)
    } cases[] = {
        {"CreateFileW fails with 2", [](auto& o) { o.Set(gChannelCalls.CreateFileW, CreateFileFails<2>); }, com,
         Op::kOpen, kNotOpened, notConnected, {L"CreateFile", L"没有找到指定的COM端口"}, -1},
        {"CreateFileW fails with 5", [](auto& o) { o.Set(gChannelCalls.CreateFileW, CreateFileFails<5>); }, com,
         Op::kOpen, kNotOpened, notConnected, {L"没有找到指定的COM端口"}, -1},
        {"CreateFileW fails with 32", [](auto& o) { o.Set(gChannelCalls.CreateFileW, CreateFileFails<32>); }, com,
         Op::kOpen, kNotOpened, notConnected, {L"没有找到指定的COM端口"}, -1},
        {"GetCommState fails", [](auto& o) { o.Set(gChannelCalls.GetCommState, CommCallFails<DCB>); }, com, Op::kOpen,
         kNotOpened, notConnected, {L"GetCommState (error 31)"}, -1},
        {"SetCommState fails", [](auto& o) { o.Set(gChannelCalls.SetCommState, CommCallFails<DCB>); }, com, Op::kOpen,
         kNotOpened, notConnected, {L"SetCommState (error 31)"}, -1},
        {"GetCommTimeouts fails", [](auto& o) { o.Set(gChannelCalls.GetCommTimeouts, CommCallFails<COMMTIMEOUTS>); },
         com, Op::kOpen, kNotOpened, notConnected, {L"GetCommTimeouts (error 31)"}, -1},
        {"SetCommTimeouts fails", [](auto& o) { o.Set(gChannelCalls.SetCommTimeouts, CommCallFails<COMMTIMEOUTS>); },
         com, Op::kOpen, kNotOpened, notConnected, {L"SetCommTimeouts (error 31)"}, -1},
        {"CreateEventW fails", [](auto& o) { o.Set(gChannelCalls.CreateEventW, CreateEventFails); }, com, Op::kWrite,
         -1, enterFails, {}, 0},
        {"ReadFile fails at once with 995", [](auto& o) { o.Set(gChannelCalls.ReadFile, ReadFileFails<995>); }, com,
         Op::kRead, -1, itemsFail, {L"读取数据失败", L"ClearCommError: none"}, 0},
        {"ReadFile fails at once with 1167", [](auto& o) { o.Set(gChannelCalls.ReadFile, ReadFileFails<1167>); }, com,
         Op::kRead, -1, itemsFail, {L"读取数据失败"}, 0},
        {"WriteFile fails at once with 31", [](auto& o) { o.Set(gChannelCalls.WriteFile, WriteFileFails<31>); }, com,
         Op::kWrite, -1, enterFails, {L"写入数据失败"}, 0},
        {"WriteFile fails at once with 1167", [](auto& o) { o.Set(gChannelCalls.WriteFile, WriteFileFails<1167>); },
         com, Op::kWrite, -1, enterFails, {L"写入数据失败"}, 0},
        {"GetOverlappedResult fails after the event",
         [](auto& o) { o.Set(gChannelCalls.GetOverlappedResult, OverlappedResultFails<ERROR_GEN_FAILURE>); }, com,
         Op::kRead, -1, itemsFail, {L"GetOverlappedResult(in Read) (error 31)"}, -1},
        {"GetOverlappedResult fails with 995 after the event",
         [](auto& o) { o.Set(gChannelCalls.GetOverlappedResult, OverlappedResultFails<ERROR_OPERATION_ABORTED>); },
         com, Op::kRead, -1, itemsFail, {L"GetLastError:错误995", L"ClearCommError: none"}, -1},
        {"WaitForSingleObject returns WAIT_FAILED", [](auto& o) { o.Set(gChannelCalls.WaitForSingleObject, WaitFails); },
         com, Op::kRead, -1, itemsFail, {L"WaitForSingleObject(in Read)返回其他错误 (error 6)"}, -1},
        {"a framing error on every answer",
         [](auto& o) { GarbledAnswers(o, CE_FRAME); },
         com, Op::kRead, -1, lineError, {L"ClearCommError: framing"}, 0},
        {"a parity error on every answer",
         [](auto& o) { GarbledAnswers(o, CE_RXPARITY); },
         com, Op::kRead, -1, lineError, {L"ClearCommError: parity"}, 0},
        {"an overrun on every answer: no line of its own",
         [](auto& o) { GarbledAnswers(o, CE_OVERRUN | CE_BREAK); },
         com, Op::kRead, -1, itemsFail, {L"ClearCommError: overrun, break"}, 0},
        // Cleared, the error stays with its item: the next item and the exit go through.
        {"one framing error, then the line is clean",
         [](auto& o) { GarbledAnswers(o, CE_FRAME, 2); },
         com, Op::kNone, kAny,
         {u"进入设置模式成功！", u"设置打印浓度失败！", kLineErrorText, u"设置语言成功！", u"退出设置模式成功！", u"设置结束！"},
         {L"ClearCommError: framing"}, -1},
        {"the SetupDi enumeration finds nothing",
         [](auto& o) { o.Set(gDiscoveryCalls.SetupDiEnumDeviceInterfaces, NoUsbInterface); }, usb, Op::kOpen,
         kNotOpened, notConnected, {L"查询全部USB端口完毕", L"没有找到指定端口的连接主机的USB设备!"}, -1},
        {"no USB device set", [](auto& o) { o.Set(gDiscoveryCalls.SetupDiGetClassDevsW, NoDeviceSet); }, usb,
         Op::kOpen, kNotOpened, notConnected, {L"无法获取指定设备信息集!"}, -1},
        {"a USB printer that answers",
         [](auto& o) {
             o.Set(gDiscoveryCalls.SetupDiEnumDeviceInterfaces, OneUsbInterface);
             o.Set(gDiscoveryCalls.SetupDiGetDeviceInterfaceDetailW, UsbInterfaceDetail);
             o.Set(gChannelCalls.CreateFileW, OpenUsbAsCom);
         },
         usb, Op::kOpen, kOpened, allWell, {}, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD handlesBefore = testkit::ProcessHandleCount();
        const PrinterPort port = RunPort(c.port < 0 ? printer.Com() : c.port, 9600);
        if (c.op != Op::kNone) {
            SystemCallOverrides overrides;
            Inject(overrides, c.inject);
            PortChannel channel;
            int32_t result = kAny;
            const bool ended = EndsWithoutHanging([&] {
                if (c.op == Op::kOpen) {
                    result = channel.Open(port) ? kOpened : kNotOpened;
                    return;
                }
                if (!channel.Open(port)) return;
                const uint8_t enter[] = {0x1B, 0x09};
                if (c.op == Op::kWrite) {
                    gInjected.waits = 0;
                    result = Code(channel.WriteChunked(enter, 2, kWriteTimeoutMs, 0));
                    return;
                }
                channel.WriteChunked(enter, 2, kWriteTimeoutMs, 0);
                gInjected.waits = 0;
                uint8_t answer[kAnswerBufferBytes];
                result = Code(channel.Read(answer, kAnswerBufferBytes, kReadTimeoutMs));
            });
            EXPECT_TRUE(ended) << "the channel call hung";
            EXPECT_EQ(result, c.result);
            if (c.waits >= 0) {
                EXPECT_EQ(gInjected.waits, c.waits) << "waits for a request refused at once";
            }
            for (const std::wstring& r : c.reports) EXPECT_TRUE(Reported(r)) << "no report " << Narrow(r);
            channel.Close();
            EXPECT_FALSE(channel.IsOpen());
        }
        {
            SystemCallOverrides overrides;
            Inject(overrides, c.inject);
            PortChannel channel;
            Lines sink;
            const bool ended = EndsWithoutHanging(
                [&] { RunJob(Job(), c.port < 0 ? printer.Com() : c.port, 9600, channel, sink, test::NoMessageBox); });
            EXPECT_TRUE(ended) << "the run hung";
            EXPECT_EQ(sink.lines, c.lines);
            EXPECT_FALSE(channel.IsOpen());
            for (const std::wstring& r : c.reports) EXPECT_TRUE(Reported(r)) << "no report in the run " << Narrow(r);
        }
        EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore) << "handles";
    }
}

// A USB printer unplugged after taking the first item's message: the rest fail at once, no
// transfer waits for it, the run ends with its usual lines and the handle is closed.
TEST_F(FaultTest, UsbPrinterUnpluggedMidRun) {
    const DWORD handlesBefore = testkit::ProcessHandleCount();
    {
        SystemCallOverrides o;
        Spy(o);
        o.Set(gDiscoveryCalls.SetupDiEnumDeviceInterfaces, OneUsbInterface);
        o.Set(gDiscoveryCalls.SetupDiGetDeviceInterfaceDetailW, UsbInterfaceDetail);
        o.Set(gChannelCalls.CreateFileW, OpenUsbAsCom);
        o.Set(gChannelCalls.WriteFile, UnpluggedWriteFile);
        o.Set(gChannelCalls.ReadFile, UnpluggedReadFile);
        gInjected.unplugAtWrite = 2;  // enter, then the first item
        PortChannel channel;
        Lines sink;
        EXPECT_TRUE(EndsWithoutHanging([&] { RunJob(Job(), 0, 9600, channel, sink, test::NoMessageBox); }));
        EXPECT_EQ(sink.lines, (std::vector<std::u16string>{u"进入设置模式成功！", u"设置打印浓度失败！",
                                                           u"设置语言失败！", u"退出设置模式失败！", u"设置结束！"}));
        EXPECT_TRUE(gInjected.unplugged);
        EXPECT_EQ(gInjected.waitsUnplugged, 0);
        ASSERT_NE(gInjected.usbHandle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(std::set<HANDLE>(gInjected.closed.begin(), gInjected.closed.end()).count(gInjected.usbHandle), 1u);
    }
    EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
    EXPECT_EQ(test::Commands(printer.Log()), (std::vector<std::string>{"进入设置模式", "设置打印浓度"}));
}

// The printer drops the line after taking the first item's message (the virtual printer's
// hang-up, under Wine): the rest fail without a transfer waiting out its time, and the
// port is closed.
TEST_F(FaultTest, PrinterHangsUpMidRun) {
    const DWORD handlesBefore = testkit::ProcessHandleCount();
    {
        SystemCallOverrides o;
        Spy(o);
        o.Set(gChannelCalls.WaitForSingleObject, TimedWait);
        printer.Fault("设置打印浓度", "hangup");
        PortChannel channel;
        Lines sink;
        EXPECT_TRUE(EndsWithoutHanging([&] { RunJob(Job(), printer.Com(), 9600, channel, sink, test::NoMessageBox); }));
        EXPECT_EQ(sink.lines, (std::vector<std::u16string>{u"进入设置模式成功！", u"设置打印浓度失败！",
                                                           u"设置语言失败！", u"退出设置模式失败！", u"设置结束！"}));
        EXPECT_EQ(gInjected.timeouts, 0);
        EXPECT_FALSE(channel.IsOpen());
        EXPECT_EQ(gInjected.closed.size(), 1u);
    }
    EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
    EXPECT_EQ(test::Commands(printer.Log()), (std::vector<std::string>{"进入设置模式", "设置打印浓度"}));
}

// Cancel from another thread ends a read that nothing would end, and every later transfer
// and open of the channel fails without a system call.
TEST_F(FaultTest, CancelEndsATransferUnderWayAndRefusesTheNext) {
    const DWORD handlesBefore = testkit::ProcessHandleCount();
    {
        winkit::UniqueHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        gInjected.readStarted = started.get();
        SystemCallOverrides o;
        Spy(o);
        o.Set(gChannelCalls.ReadFile, ReadNeverAnswered);
        o.Set(gChannelCalls.CancelIoEx, CancelEndsTheRead);
        PortChannel channel;
        ASSERT_TRUE(channel.Open(Com()));
        int32_t result = 0;
        const std::function<void()> read = [&] {
            uint8_t answer[16];
            result = Code(channel.Read(answer, sizeof answer, 600000));
        };
        HANDLE thread = CreateThread(nullptr, 0, CallOnThread, const_cast<std::function<void()>*>(&read), 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(::WaitForSingleObject(started.get(), kHangMs), WAIT_OBJECT_0);
        channel.Cancel();
        EXPECT_EQ(::WaitForSingleObject(thread, kHangMs), WAIT_OBJECT_0);
        ::CloseHandle(thread);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(channel.Cancelled());

        const uint8_t enter[] = {0x1B, 0x09};
        uint8_t answer[16];
        EXPECT_EQ(Code(channel.WriteChunked(enter, 2, kWriteTimeoutMs, 0)), -1);
        EXPECT_EQ(Code(channel.Read(answer, sizeof answer, kReadTimeoutMs)), -1);
        EXPECT_EQ(gInjected.reads, 1);
        channel.Close();
        EXPECT_FALSE(channel.Open(Com()));
        channel.Cancel();  // on a closed channel: nothing to do
    }
    EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
    EXPECT_TRUE(printer.Log().empty());
}

// A write that the system still holds when its wait ends: none of its bytes count as written,
// and how it ends later (here a failure) is told at the next transfer, not dropped.
BOOL WINAPI WriteNeverDone(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED o) {
    ++gInjected.writes;
    o->Internal = STATUS_PENDING;
    gInjected.stuckEvent = o->hEvent;
    gInjected.pendingWrite = o;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

TEST_F(FaultTest, AWriteLeftUnderWayIsPendingAndItsLaterFailureIsTold) {
    const DWORD handlesBefore = testkit::ProcessHandleCount();
    {
        SystemCallOverrides o;
        Spy(o);
        o.Set(gChannelCalls.WriteFile, WriteNeverDone);
        PortChannel channel;
        ASSERT_TRUE(channel.Open(Com()));
        const uint8_t enter[] = {0x1B, 0x09};
        const Transfer sent = channel.WriteChunked(enter, 2, 50, 0);
        EXPECT_TRUE(sent.ok());
        EXPECT_EQ(sent.done, 0) << "a write whose wait timed out reports no bytes written";
        EXPECT_EQ(sent.pending, 2);
        EXPECT_EQ(channel.PendingWrites(), 1u);

        // The system ends the write with a failure (STATUS_UNSUCCESSFUL, error 31).
        ASSERT_NE(gInjected.pendingWrite, nullptr);
        gInjected.pendingWrite->Internal = 0xC0000001;
        SetEvent(gInjected.pendingWrite->hEvent);
        uint8_t answer[16];
        channel.Read(answer, sizeof answer, 100);
        const std::vector<common::Status> late = channel.TakeLateWrites();
        ASSERT_EQ(late.size(), 1u);
        EXPECT_FALSE(late[0].ok);
        EXPECT_EQ(late[0].error, static_cast<DWORD>(ERROR_GEN_FAILURE));
        EXPECT_EQ(late[0].call, u"GetOverlappedResult");
        EXPECT_TRUE(Reported(L"GetOverlappedResult(in Write, after its time-out) (error 31)"));
        EXPECT_TRUE(channel.TakeLateWrites().empty()) << "told once";
        channel.Close();
    }
    EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
}

// The run's second write (its first item in setting mode) is held by the system past its wait,
// and fails when the run reads the answer: the item fails everywhere, in place of its success.
BOOL WINAPI SecondWriteHeld(HANDLE h, LPCVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    if (gInjected.writes + 1 == 2) return WriteNeverDone(h, b, n, done, o);
    ++gInjected.writes;
    return ::WriteFile(h, b, n, done, o);
}
BOOL WINAPI ReadEndsTheHeldWrite(HANDLE h, LPVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    ++gInjected.reads;
    if (OVERLAPPED* held = std::exchange(gInjected.pendingWrite, nullptr)) {
        held->Internal = 0xC0000001;  // STATUS_UNSUCCESSFUL: error 31
        SetEvent(held->hEvent);
    }
    return ::ReadFile(h, b, n, done, o);
}

TEST_F(FaultTest, AWriteThatFailsAfterItsTimeOutFailsTheRun) {
    const DWORD handlesBefore = testkit::ProcessHandleCount();
    {
        SystemCallOverrides o;
        Spy(o);
        o.Set(gChannelCalls.WriteFile, SecondWriteHeld);
        o.Set(gChannelCalls.ReadFile, ReadEndsTheHeldWrite);
        PortChannel channel;
        Lines sink;
        const RunRecord record = RunJob(Job(), printer.Com(), 9600, channel, sink, test::NoMessageBox);
        EXPECT_FALSE(record.Succeeded());
        EXPECT_EQ(sink.lines, (std::vector<std::u16string>{u"进入设置模式成功！", u"设置打印浓度失败！",
                                                           u"设置语言成功！", u"退出设置模式成功！", u"设置结束！"}));
        const RunRecord::Item* density = record.Find(u"设置打印浓度");
        ASSERT_NE(density, nullptr);
        EXPECT_EQ(density->outcome, ItemOutcome::kFailed);
        EXPECT_EQ(record.Find(u"清除开机LOGO"), nullptr) << "sent after a failed setting-mode item";
        EXPECT_TRUE(Reported(L"GetOverlappedResult(in Write, after its time-out) (error 31)"));
    }
    EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
}

// A batch of one unit on the virtual printer through the real port channel, its lines kept.
class LinesBatchHost final : public WithWindowsUnits<cli::BatchHost> {
public:
    std::vector<std::u16string> out, err;
    station::Interruption interruption;

    void Out(std::u16string_view line) override { out.emplace_back(line); }
    void Err(std::u16string_view line) override { err.emplace_back(line); }
    station::UsbPoll PollUsb() override { return {}; }
    Input WaitForLine(std::u16string&, uint32_t) override { return Input::kEnd; }
    void Pause(uint32_t) override {}
    station::Interruption& StopRequests() override { return interruption; }
};

// The run's fourth write, the exit command of a job with two setting-mode items, is held by the
// system past its wait and fails when its answer is read: the printer may not have left setting
// mode (its settings may not be kept), so the run fails, the batch exits with 1, the item after
// setting mode is not sent, and the log says which step failed.
BOOL WINAPI FourthWriteHeld(HANDLE h, LPCVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    if (gInjected.writes + 1 == 4) return WriteNeverDone(h, b, n, done, o);
    ++gInjected.writes;
    return ::WriteFile(h, b, n, done, o);
}

TEST_F(FaultTest, AnExitCommandThatFailsAfterItsTimeOutFailsTheUnit) {
    SystemCallOverrides o;
    Spy(o);
    o.Set(gChannelCalls.WriteFile, FourthWriteHeld);
    o.Set(gChannelCalls.ReadFile, ReadEndsTheHeldWrite);
    std::vector<station::JobEntry> entries;
    std::u16string error;
    ASSERT_TRUE(
        station::ProfileJobEntries(u"job.qdrprofile", "设置打印浓度=3\n设置语言=西文\n清除开机LOGO\n", entries, error));
    const station::UnitJob job{test::BuiltIn(), entries, nullptr, false};
    std::string log;
    station::CsvAuditRecord record([&log](std::string_view rows) {
        log += rows;
        return true;
    });
    LinesBatchHost host;
    cli::BatchSettings settings;
    settings.portNumber = printer.Com();
    settings.count = 1;
    station::SequentialNumbering numbering(1);
    EXPECT_EQ(cli::RunBatch(job, settings, host, numbering, &record), cli::kExitRunFailed);
    EXPECT_EQ(std::count(host.out.begin(), host.out.end(), u"退出设置模式失败！"), 1);
    EXPECT_EQ(std::count(host.out.begin(), host.out.end(), u"退出设置模式成功！"), 0);
    const std::string port = "COM" + std::to_string(printer.Com());
    for (const std::string& row : {",1," + port + ",清除开机LOGO,,not sent\r\n",
                                   ",1," + port + ",设置打印浓度,3,ok\r\n", ",1," + port + ",退出设置模式,,failed\r\n"})
        EXPECT_NE(log.find(row), std::string::npos) << row << log;
    // The exit command never reached the printer (the system held its write, then failed it).
    EXPECT_EQ(test::Commands(printer.Log()), (std::vector<std::string>{"进入设置模式", "设置打印浓度", "设置语言"}));
    EXPECT_TRUE(Reported(L"GetOverlappedResult(in Write, after its time-out) (error 31)"));
}

// The audit log file: a write that the disk cuts short or refuses, or a flush that fails, is a
// failure; the rows after a torn row begin on a line of their own, and the log reads back with
// the torn row named. A unit that started and never ended is marked interrupted on opening.
DWORD gWriteAtMost = MAXDWORD;
BOOL gFlushFails = FALSE;
BOOL WINAPI ShortWriteFile(HANDLE h, LPCVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) {
    const DWORD take = n < gWriteAtMost ? n : gWriteAtMost;
    const BOOL ok = ::WriteFile(h, b, take, done, o);
    if (take < n) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return ok;
}
BOOL WINAPI FailingFlush(HANDLE h) {
    if (!gFlushFails) return ::FlushFileBuffers(h);
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

TEST(AuditLogFileTest, WritesCutShortOrRefused) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::u16string path =
        U16(std::wstring(folder) + L"qdr-audit-" + std::to_wstring(GetCurrentProcessId()) + L".csv");
    DeleteFileW(winkit::W(path.c_str()));
    const auto row = [](int64_t unit, const char16_t* item) {
        return station::CsvAuditRow(station::AuditRow{u"t", unit, u"COM1", item, u"x", station::kResultOk});
    };
    {
        test::SystemCallOverrides o;
        o.Set(gAuditLogCalls.WriteFile, ShortWriteFile);
        o.Set(gAuditLogCalls.FlushFileBuffers, FailingFlush);
        AuditLogFile file;
        station::AuditLogReading reading;
        std::u16string error;
        ASSERT_TRUE(file.Open(path, reading, error)) << Utf16ToUtf8(error);
        EXPECT_TRUE(file.Append(station::CsvAuditRow(station::StartedRow(u"t", 1, u"COM1"))));
        EXPECT_TRUE(file.Append(row(1, u"设置语言")));
        gWriteAtMost = 12;  // the disk is full within the row
        EXPECT_FALSE(file.Append(row(2, u"设置语言")));
        gWriteAtMost = 0;
        EXPECT_FALSE(file.Append(row(3, u"设置语言")));
        gWriteAtMost = MAXDWORD;
        gFlushFails = TRUE;
        EXPECT_FALSE(file.Append(row(4, u"设置语言")));
        gFlushFails = FALSE;
        EXPECT_TRUE(file.Append(station::CsvAuditRow(station::StartedRow(u"t", 5, u"COM2"))));
    }
    std::vector<std::u16string> messages;
    std::u16string error;
    {
        AuditLogFile file;
        station::AuditLogReading reading;
        ASSERT_TRUE(OpenAuditLogForUnits(path, file, reading, messages, error)) << Utf16ToUtf8(error);
        EXPECT_EQ(reading.lastUnit, 5);
        EXPECT_EQ(reading.tornLines, std::vector<int>{4});
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[0].find(u"第 4 行是不完整的记录"), std::u16string::npos) << Utf16ToUtf8(messages[0]);
        EXPECT_NE(messages[1].find(u"第 5 台（COM2）"), std::u16string::npos) << Utf16ToUtf8(messages[1]);
    }
    // The interrupted row is there for the next reader.
    struct Removed {
        const std::u16string& path;
        ~Removed() { DeleteFileW(winkit::W(path.c_str())); }
    } removed{path};
    AuditLogFile again;
    station::AuditLogReading after;
    messages.clear();
    ASSERT_TRUE(OpenAuditLogForUnits(path, again, after, messages, error)) << Utf16ToUtf8(error);
    EXPECT_TRUE(after.interrupted.empty());
    EXPECT_EQ(messages.size(), 1u);  // only the torn row, named again
    winkit::ResetSystemCalls();
}

TEST(PortListFaultTest, SpoolerAnswers) {
    const struct {
        const char* name;
        decltype(&::EnumPortsW) enumPorts;
        std::vector<std::wstring> ports;
        std::wstring report;
    } cases[] = {
        {"fails with 122, then succeeds", PortsAsked, kSpoolerPorts, L""},
        {"the size query succeeds", NoPortsAtOnce, {}, L"GetLastError: Error 122"},
        {"the size query fails with 5", PortsDenied, {}, L"GetLastError: Error 122"},
        {"a port added between the two queries", PortsGrow, {}, L"EnumPorts (error 122)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gInjected = Injected{};
        const DWORD handlesBefore = testkit::ProcessHandleCount();
        {
            SystemCallOverrides o;
            o.Set(gDiscoveryCalls.EnumPortsW, c.enumPorts);
            o.Set(gDiscoveryCalls.OutputDebugStringW, RecordedReport);
            EXPECT_EQ(ListPorts(), c.ports);
        }
        if (!c.report.empty()) {
            EXPECT_TRUE(Reported(c.report));
        }
        EXPECT_EQ(testkit::ProcessHandleCount(), handlesBefore);
    }
}

}  // namespace
}  // namespace qdr
