// The port channel and the setting run against the virtual printer, which holds COM<N> of
// this prefix through a pseudo-terminal (see tools/vprinter/with-vprinter.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "core/command.h"
#include "core/text.h"
#include "run_fixture.h"
#include "win/app_messages.h"
#include "win/port_channel.h"
#include "win/run_worker.h"

namespace qdr {
namespace {

using test::Commands;
using test::Field;
using test::Lines;
using test::NoMessageBox;
using test::UnderWine;
using test::VPrinterTest;

using ChannelTest = VPrinterTest;

TEST_F(ChannelTest, OpensTheComPortWithItsSettings) {
    PortChannel channel;
    ASSERT_TRUE(channel.Open(Com(19200)));
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(channel.NativeHandle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    // Wine takes DTR handshake but reads it back as DTR enabled (a terminal has no such mode).
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(UnderWine() ? DTR_CONTROL_ENABLE : DTR_CONTROL_HANDSHAKE));
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    COMMTIMEOUTS t{};
    ASSERT_TRUE(GetCommTimeouts(channel.NativeHandle(), &t));
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 3000u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 1u);  // a byte's time at 19200 baud, rounded up

    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_TRUE(channel.Open(Com()));
}

// The port is opened without sharing: while one channel holds it a second cannot have it.
// Windows' serial driver enforces that; Wine checks sharing for files only, not devices.
TEST_F(ChannelTest, SecondOpenOfAHeldPortFails) {
    if (UnderWine()) GTEST_SKIP() << "wine does not enforce exclusive opens of devices";
    PortChannel channel, second;
    ASSERT_TRUE(channel.Open(Com()));
    EXPECT_FALSE(second.Open(Com()));
    EXPECT_FALSE(second.IsOpen());
    channel.Close();
    EXPECT_TRUE(second.Open(Com()));
}

TEST_F(ChannelTest, OpenFailures) {
    PortChannel channel;
    EXPECT_FALSE(channel.Open(PrinterPort{7, 9600, printer.Com()}));  // no such kind
    EXPECT_FALSE(channel.Open(PrinterPort{kPortCom, 9600, 63}));      // no such port
    EXPECT_FALSE(channel.Open(PrinterPort{kPortUsb, 9600, 0}));       // no USB printer here
    channel.Close();                                                  // closing a closed channel
    EXPECT_EQ(ComDeviceName(0), L"COM1:");
    EXPECT_EQ(ComDeviceName(3), L"COM3:");
    EXPECT_EQ(ComDeviceName(12), L"\\\\.\\COM12");
}

TEST_F(ChannelTest, ChunkedWriteAndAnswer) {
    PortChannel channel;
    ASSERT_TRUE(channel.Open(Com()));
    const uint8_t message[] = {0x1B, 0x1B, 0x07, 'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    const Transfer sent = channel.WriteChunked(message, 10, 1000, 4);
    EXPECT_TRUE(sent.ok());
    EXPECT_EQ(sent.done, 10);
    uint8_t answer[256] = {};
    // The printer answers once it has framed the message, which its log then shows.
    ASSERT_TRUE(test::WaitUntil([&] { return printer.Log().size() == 1; }, 10000));
    EXPECT_EQ(channel.Read(answer, 256, 1000).done, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 5), "ERROR");  // a setting-mode command outside it
    const auto log = printer.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Field(log[0], "command"), "设置制造商名称");
    EXPECT_EQ(Field(log[0], "value"), "ABCDEFG");
    const Transfer none = channel.WriteChunked(message, 0, 1000, 4);
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.done, 0);
}

TEST_F(ChannelTest, ReadWithoutAnswerReturnsZero) {
    PortChannel channel;
    ASSERT_TRUE(channel.Open(Com()));
    uint8_t answer[256];
    for (uint32_t timeoutMs : {300u, 1000u}) {
        const Transfer received = channel.Read(answer, 256, timeoutMs);
        EXPECT_TRUE(received.ok()) << received.status.error;
        EXPECT_EQ(received.done, 0);
    }
}

// A printer that takes the bytes slower than the write's time-out: the write reports its bytes
// as pending, not written, goes on in the system, and every byte arrives, in order, by the
// time the channel is closed, which then tells that the write ended well.
TEST_F(ChannelTest, WriteThatOutlastsItsTimeoutStillDeliversEveryByte) {
    constexpr int32_t kBytes = 96 * 1024;
    constexpr int kRate = 48 * 1024;
    printer.Command("rate " + std::to_string(kRate));
    std::vector<uint8_t> data(kBytes);
    for (int32_t i = 0; i < kBytes; ++i) data[i] = static_cast<uint8_t>('a' + i % 26);
    PortChannel channel;
    ASSERT_TRUE(channel.Open(Com()));
    const auto start = std::chrono::steady_clock::now();
    const Transfer sent = channel.WriteChunked(data.data(), kBytes, 200, 0);
    EXPECT_TRUE(sent.ok());
    EXPECT_EQ(sent.done + sent.pending, kBytes);
    const bool pending = channel.PendingWrites() > 0;
    if (pending) {
        EXPECT_EQ(sent.pending, kBytes);
    }
    channel.Close();
    const std::vector<common::Status> late = channel.TakeLateWrites();
    if (pending) {
        ASSERT_EQ(late.size(), 1u);
        EXPECT_TRUE(late[0].ok) << late[0].error;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(pending) << "the write finished within its time-out; the printer was not slow enough";
    EXPECT_GT(took, std::chrono::milliseconds(200));
    std::string expected;
    for (int32_t i = 0; i < kBytes; ++i) {
        static const char kHex[] = "0123456789ABCDEF";
        if (i) expected += ' ';
        expected += kHex[data[i] >> 4];
        expected += kHex[data[i] & 15];
    }
    // The closed channel's last bytes may still wait in the terminal for the slow printer,
    // which logs the message once it has taken them all.
    std::string received;
    const DWORD deadline = GetTickCount() + 20000;
    do {
        Sleep(100);
        received.clear();
        for (const std::string& line : printer.Log()) received += Field(line, "payload");
    } while (received.size() < expected.size() && static_cast<LONG>(GetTickCount() - deadline) < 0);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    printer.Command("rate 0");
    EXPECT_TRUE(channel.Open(Com()));  // closing and opening again
}

// A channel that reads only once the printer has framed the message last written (its log
// shows it), so that an answer the printer sends at once is on the line whatever the load of
// the machine.
class SettledChannel final : public PrinterChannel {
public:
    explicit SettledChannel(test::VPrinter& printer) : printer_(printer) {}
    common::Status Open(const PrinterPort& port) override {
        messages_ = printer_.Log().size();
        return channel_.Open(port);
    }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override {
        const Transfer written = channel_.WriteChunked(bytes, length, timeoutMs, chunkSize);
        if (length > 0 && written.done == length) ++messages_;
        return written;
    }
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override {
        WaitForPrinter();
        return channel_.Read(buffer, capacity, timeoutMs);
    }
    // Until the printer has framed the message last written.
    void WaitForPrinter() {
        EXPECT_TRUE(test::WaitUntil([&] { return printer_.Log().size() >= messages_; }, 10000));
    }
    void Close() override { channel_.Close(); }

private:
    test::VPrinter& printer_;
    PortChannel channel_;
    size_t messages_ = 0;
};

class RunTest : public VPrinterTest {
protected:
    SettingCatalog Job(std::initializer_list<std::pair<std::u16string, PanelEntry>> entries) {
        SettingCatalog job;
        for (const auto& [name, entry] : entries) {
            SettingItem item = test::Item(name);
            EXPECT_EQ(CollectValue(item, entry), CollectResult::Ok);
            job.Put(name, item);
        }
        return job;
    }
    static PanelEntry Pick(std::u16string choice) { return PanelEntry{u"", {std::move(choice)}, nullptr}; }
    static PanelEntry Type(std::u16string text) { return PanelEntry{std::move(text), {}, nullptr}; }

    // Runs the job as Set does; returns the status lines.
    std::vector<std::u16string> Run(const SettingCatalog& job, int32_t port = -1, bool* ok = nullptr) {
        PortChannel channel;
        Lines sink;
        const bool result = RunJob(job, port < 0 ? printer.Com() : port, 9600, channel, sink, NoMessageBox).Succeeded();
        if (ok) *ok = result;
        return sink.lines;
    }

    // Runs the job as Set does, each read once the printer has framed the message, and each
    // wait of setting mode as long as the printer takes to send all it still holds.
    std::vector<std::u16string> RunSettled(const SettingCatalog& job, bool& ok) {
        SettledChannel channel(printer);
        Lines sink;
        SettingCatalog runCatalog = CatalogLoad(NoMessageBox);
        SettingRun run(channel, sink, runCatalog, [&](uint32_t) {
            channel.WaitForPrinter();
            printer.Command("release");
        });
        ok = run.Run(job, printer.Com(), 9600).Succeeded();
        sink.Line(u"设置结束！");
        return sink.lines;
    }
};

TEST_F(RunTest, Scenarios) {
    const auto all = [&] {
        return Job({{u"设置语言", Pick(u"简体中文")},
                    {u"设置打印浓度", Pick(u"3")},
                    {u"设置蓝牙类型", Pick(u"打印机类型")},
                    {u"清除开机LOGO", Type(u"")}});
    };
    SettingItem empty;  // an item whose message is empty
    empty.type = 42;
    SettingCatalog withEmpty = Job({{u"清除开机LOGO", Type(u"")}});
    withEmpty.Put(u"空", empty);

    const struct {
        const char* name;
        SettingCatalog job;
        std::vector<std::pair<std::string, std::string>> faults;
        std::vector<std::u16string> lines;
        std::vector<std::string> commands;  // what the printer received, in order
        bool ok;
    } cases[] = {
        {"everything answered",
         all(),
         {},
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"退出设置模式成功！", u"清除开机LOGO成功！",
          u"设置蓝牙类型成功！", u"设置结束！"},
         {"进入设置模式", "设置打印浓度", "设置语言", "退出设置模式", "清除开机LOGO", "设置蓝牙类型"},
         true},
        {"no setting-mode items",
         Job({{u"打印位图", Pick(u"第二张")}, {u"清除开机LOGO", Type(u"")}}),
         {},
         {u"打印位图成功！", u"清除开机LOGO成功！", u"设置结束！"},
         {"打印位图", "清除开机LOGO"},
         true},
        {"a setting-mode item refused",
         all(),
         {{"设置打印浓度", "error"}},
         {u"进入设置模式成功！", u"设置打印浓度失败！", u"设置语言成功！", u"退出设置模式成功！", u"设置结束！"},
         {"进入设置模式", "设置打印浓度", "设置语言", "退出设置模式"},
         false},
        {"no answer counts as success",
         Job({{u"设置语言", Pick(u"西文")}}),
         {{"设置语言", "silent"}},
         {u"进入设置模式成功！", u"设置语言成功！", u"退出设置模式成功！", u"设置结束！"},
         {"进入设置模式", "设置语言", "退出设置模式"},
         true},
        {"a deferred item refused",
         Job({{u"打印位图", Pick(u"第二张")}, {u"清除开机LOGO", Type(u"")}}),
         {{"打印位图", "error"}},
         {u"打印位图失败！", u"设置结束！"},
         {"打印位图"},
         false},
        // One read judges what it got: after the wait of setting mode both halves are there,
        // without a wait only the first is (the second is held until a wait lets it go).
        {"split answer in setting mode",
         Job({{u"设置语言", Pick(u"西文")}}),
         {{"设置语言", "split:600000"}},
         {u"进入设置模式成功！", u"设置语言成功！", u"退出设置模式成功！", u"设置结束！"},
         {"进入设置模式", "设置语言", "退出设置模式"},
         true},
        {"split answer after setting mode",
         Job({{u"清除开机LOGO", Type(u"")}}),
         {{"清除开机LOGO", "split:600000"}},
         {u"清除开机LOGO失败！", u"设置结束！"},
         {"清除开机LOGO"},
         false},
        // The printer drops the line: what follows can be neither read nor written.
        {"the line drops",
         all(),
         {{"设置打印浓度", "hangup"}},
         {u"进入设置模式成功！", u"设置打印浓度失败！", u"设置语言失败！", u"退出设置模式失败！", u"设置结束！"},
         {"进入设置模式", "设置打印浓度"},
         false},
        {"an empty message",
         withEmpty,
         {},
         {u"清除开机LOGO成功！", u"空成功！", u"设置结束！"},
         {"清除开机LOGO"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.Reset();
        for (const auto& [item, kind] : c.faults) printer.Fault(item, kind);
        bool ok = !c.ok;
        EXPECT_EQ(RunSettled(c.job, ok), c.lines);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(Commands(printer.Log()), c.commands);
    }
}

TEST_F(RunTest, PortThatDoesNotOpenAndASecondRunOnTheSamePort) {
    bool ok = true;
    EXPECT_EQ(Run(Job({{u"设置语言", Pick(u"西文")}}), 63, &ok),
              (std::vector<std::u16string>{u"打印机未连接！", u"设置结束！"}));
    EXPECT_FALSE(ok);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Run(Job({{u"清除开机LOGO", Type(u"")}}), -1, &ok),
                  (std::vector<std::u16string>{u"清除开机LOGO成功！", u"设置结束！"}));
        EXPECT_TRUE(ok);
    }
}

// The window the worker reports to: the lines and the Set button's state. A named window
// procedure, not a lambda: lambdas convert only to the default calling convention, which is
// not CALLBACK on i686.
struct ReportWindow {
    std::vector<std::u16string> lines;
    bool enabled = false;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* s = reinterpret_cast<ReportWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (s && msg == WM_APP_LOG) {
            if (lp == 1) s->lines.clear();
            else s->lines.emplace_back(reinterpret_cast<const char16_t*>(wp));
            return 0;
        }
        if (s && msg == WM_APP_ENABLE_SET) {
            s->enabled = wp != 0;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
};

// The worker thread reports to a window with the two messages, then frees its job.
TEST_F(RunTest, WorkerReportsToTheWindow) {
    ReportWindow state;
    WNDCLASSW wc{};
    wc.lpszClassName = L"QdrRunWorkerTest";
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpfnWndProc = ReportWindow::Proc;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    auto* job = new SetJob{hwnd, Job({{u"设置语言", Pick(u"西文")}}), printer.Com(), 9600};
    winkit::UniqueHandle thread(CreateThread(nullptr, 0, RunWorker, job, 0, nullptr));
    ASSERT_TRUE(thread);
    // The worker's sends are delivered while this thread looks at its messages.
    const DWORD deadline = GetTickCount() + 20000;
    while (!state.enabled && GetTickCount() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(WaitForSingleObject(thread.get(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(state.lines, (std::vector<std::u16string>{u"进入设置模式成功！", u"设置语言成功！", u"退出设置模式成功！",
                                                        u"设置结束！"}));
    DestroyWindow(hwnd);
}

}  // namespace
}  // namespace qdr
