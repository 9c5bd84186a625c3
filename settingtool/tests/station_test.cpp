#include "station/station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "catalog_fixture.h"
#include "core/command.h"
#include "core/hex_text.h"
#include "core/text.h"
#include "core/texts.h"
#include "language_scope.h"
#include "qdrset/core/batch.h"
#include "qdrset/core/exit_codes.h"
#include "refusing_numbering.h"

namespace qdr::station {
namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

TEST(OperatorLineTest, Lines) {
    using Kind = OperatorCommand::Kind;
    const struct {
        const char16_t* line;
        Kind kind;
        std::vector<int> ports;
    } cases[] = {
        {u"2", Kind::kStart, {2}},
        {u"1 3", Kind::kStart, {1, 3}},
        {u" 4\t1 ", Kind::kStart, {4, 1}},  // in the order typed
        {u"1,3", Kind::kStart, {1, 3}},
        {u"2 2", Kind::kStart, {2}},  // each port once
        {u"a", Kind::kAll, {}},
        {u"A", Kind::kAll, {}},
        {u"q", Kind::kQuit, {}},
        {u" Q\r", Kind::kQuit, {}},
        {u"", Kind::kNothing, {}},
        {u"  ", Kind::kNothing, {}},
        {u"5", Kind::kRefused, {}},  // beyond the legend
        {u"0", Kind::kRefused, {}},
        {u"1 x", Kind::kRefused, {}},  // nothing starts when a word is wrong
        {u"a 1", Kind::kRefused, {}},
        {u"q 1", Kind::kRefused, {}},
        {u"99999999999", Kind::kRefused, {}},
    };
    for (const auto& c : cases) {
        const OperatorCommand command = ParseOperatorLine(c.line, 4);
        EXPECT_EQ(command.kind, c.kind) << U8(c.line);
        EXPECT_EQ(command.ports, c.ports) << U8(c.line);
        EXPECT_EQ(command.error.empty(), c.kind != Kind::kRefused) << U8(c.line);
    }
    EXPECT_EQ(U8(ParseOperatorLine(u"7", 4).error),
              "“7”不是端口号：请输入端口号（1 到 4）或多个端口号（1 3），输入 a 启动所有空闲端口，输入 q 停止");
    const test::LanguageScope english(Language::kEnglish);
    EXPECT_EQ(U8(ParseOperatorLine(u"7", 4).error),
              "“7” is not a port: type a port's number (1 to 4), several (1 3), a for every idle port, or q to stop");
}

TEST(StationTextTest, LegendPrefixAndSummary) {
    EXPECT_EQ(U8(PortLegend({u"COM3", u"COM4", u"COM5"})), "1 COM3, 2 COM4, 3 COM5");
    EXPECT_EQ(U8(UnitLinePrefix(u"COM4", 17)) + "设置蓝牙名称成功！", "COM4 第 17 台：设置蓝牙名称成功！");
    EXPECT_EQ(U8(PortSummaryLine(u"COM4", {3, 1, 49.8})), "COM4：完成 3 台，失败 1 台，平均每台 12.4 秒");
    EXPECT_EQ(U8(PortSummaryLine(u"COM2", {})), "COM2：完成 0 台，失败 0 台");
    const test::LanguageScope english(Language::kEnglish);
    EXPECT_EQ(U8(UnitLinePrefix(u"COM4", 17)), "COM4 unit 17: ");
    EXPECT_EQ(U8(PortSummaryLine(u"COM4", {3, 1, 49.8})), "COM4: 3 done, 1 failed, mean 12.4 s per unit");
}

// Many workers taking numbers at once: each number once.
TEST(NumberingTest, NoNumberTwice) {
    SequentialNumbering numbering(17);
    std::mutex mutex;
    std::vector<int64_t> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                int64_t unit = 0;
                std::u16string why;
                ASSERT_EQ(numbering.Next(unit, why), UnitNumbering::Take::kTaken);
                const std::lock_guard<std::mutex> lock(mutex);
                taken.push_back(unit);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    std::sort(taken.begin(), taken.end());
    ASSERT_EQ(taken.size(), 400u);
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], 17 + static_cast<int64_t>(i));
    EXPECT_EQ(numbering.Upcoming(), 417);
}

// One printer per port: answers "OK" (or what the test sets for a unit's message), records
// what it got, and can hold its writes until the test opens its gate.
class FakePort final : public PrinterChannel {
public:
    std::map<std::u16string, std::string> answers;  // message hex -> answer
    std::vector<std::u16string> sent;
    common::Status openFailure;  // a failure of Open, when set

    common::Status Open(const PrinterPort&) override { return openFailure.ok ? common::Succeeded() : openFailure; }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t, int32_t) override {
        WaitForGate();
        last_ = BytesToHexText(bytes, static_cast<size_t>(length));
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            sent.push_back(last_);
        }
        return Transfer{length, 0, {}};
    }
    Transfer Read(uint8_t* buffer, int32_t, uint32_t) override {
        const auto it = answers.find(last_);
        const std::string answer = it == answers.end() ? "OK" : it->second;
        std::copy(answer.begin(), answer.end(), buffer);
        return Transfer{static_cast<int32_t>(answer.size()), 0, {}};
    }
    void Close() override {}

    void CloseGate() {
        const std::lock_guard<std::mutex> lock(mutex_);
        gate_ = false;
        held_ = false;
    }
    void OpenGate() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            gate_ = true;
        }
        cv_.notify_all();
    }
    // Whether a write has come to the gate since it was closed (it may have been opened since).
    bool Waiting() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    std::vector<std::u16string> Sent() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return sent;
    }

private:
    void WaitForGate() {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = held_ || !gate_;
        cv_.wait(lock, [this] { return gate_; });
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool gate_ = true, held_ = false;
    std::u16string last_;
};

// A unit's channel to its port's printer, as a port channel: once cancelled (by the request
// that cuts the units short) every transfer fails.
class UnitChannel final : public PrinterChannel {
public:
    UnitChannel(FakePort& port, std::atomic<int>& running, std::atomic<int>& maxRunning)
        : port_(port), running_(running) {
        const int now = ++running_;
        for (int m = maxRunning.load(); now > m && !maxRunning.compare_exchange_weak(m, now);) {
        }
    }
    ~UnitChannel() override { --running_; }
    common::Status Open(const PrinterPort& p) override {
        return cancelled_ ? common::Failed(u"Open", 995) : port_.Open(p);
    }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t t, int32_t c) override {
        if (cancelled_) return Transfer{0, 0, common::Failed(u"WriteFile", 995)};
        const Transfer sent = port_.WriteChunked(bytes, length, t, c);
        return cancelled_ ? Transfer{0, 0, common::Failed(u"WriteFile", 995)} : sent;
    }
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t t) override {
        return cancelled_ ? Transfer{0, 0, common::Failed(u"ReadFile", 995)} : port_.Read(buffer, capacity, t);
    }
    void Close() override {}
    void Cancel() override { cancelled_ = true; }
    bool Cancelled() const override { return cancelled_; }

private:
    FakePort& port_;
    std::atomic<int>& running_;
    std::atomic<bool> cancelled_{false};
};

// The console, Ctrl+C, the USB lookup and the clock as a script. Input lines are typed in
// turn; "<idle>" waits until every unit started has ended, "<held>" until every closed gate
// holds a write, "<running N>" until N units run, "<open>" opens every gate, "<ctrl-c>" is a
// press, "<close>" a closing console, "<tick>" is a wait that gets no line, "<end>" closes
// the input. Every wait moves the clock on by its time.
class FakeStationHost final : public StationHost {
public:
    std::deque<std::string> input;
    std::map<std::u16string, FakePort> printers;  // by port name
    std::deque<UsbPoll> usb;                      // answers of the lookup in turn; the last one stays
    std::atomic<int> running{0}, maxRunning{0};
    Interruption interruption;
    std::vector<PressMessage> messages;  // what each press said
    int failThreadAt = 0;                // the worker start that fails (1: the first)
    std::u16string outOfMemoryAt;        // the port whose unit runs out of memory
    std::vector<StationEvent> events;

    std::vector<std::string> Out() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return out_;
    }
    std::vector<std::string> Err() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return err_;
    }
    std::vector<StationEvent> Events() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return events;
    }
    bool Printed(const std::string& line) {
        const auto out = Out(), err = Err();
        return std::find(out.begin(), out.end(), line) != out.end() ||
               std::find(err.begin(), err.end(), line) != err.end();
    }
    // The lines led by `prefix`, in order.
    std::vector<std::string> LinesOf(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : Out())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        return lines;
    }

    void Out(std::u16string_view line) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        out_.push_back(U8(line));
    }
    void Err(std::u16string_view line) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        err_.push_back(U8(line));
    }
    void Event(const StationEvent& event) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(event);
        if (event.kind == StationEvent::Kind::kUnitStarted) ++started_;
        if (event.kind == StationEvent::Kind::kUnitEnded) ++ended_;
    }
    OperatorInput WaitForLine(std::u16string& line, uint32_t ms) override {
        clock_ = clock_ + ms / 1000.0;
        if (input.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return OperatorInput::kTimeout;
        }
        const std::string next = input.front();
        if (next == "<end>") return OperatorInput::kEnd;
        input.pop_front();
        if (next == "<idle>") {
            // Until the station has told of every unit's end (its ports are idle again then).
            while (started_.load() != ended_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (next == "<held>") {
            for (bool all = false; !all; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
                all = true;
                for (auto& [name, p] : printers)
                    if (gated_.count(name) && !p.Waiting()) all = false;
            }
        } else if (next.rfind("<running ", 0) == 0) {
            const int want = std::stoi(next.substr(9));
            while (running.load() < want) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (next == "<open>") {
            for (auto& [name, p] : printers) p.OpenGate();
            gated_.clear();
        } else if (next == "<ctrl-c>") {
            messages.push_back(interruption.Press().message);
            return OperatorInput::kStopped;
        } else if (next == "<close>") {
            interruption.CutShortNow();
            return OperatorInput::kStopped;
        } else if (next.rfind("<close ", 0) == 0) {
            const std::u16string name = Utf8ToUtf16(next.substr(7, next.size() - 8));
            printers[name].CloseGate();
            gated_.insert(name);
        } else if (next != "<tick>") {
            line = Utf8ToUtf16(next);
            return OperatorInput::kLine;
        }
        return OperatorInput::kTimeout;
    }
    void Pause(uint32_t ms) override {
        clock_ = clock_ + ms / 1000.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Interruption& StopRequests() override { return interruption; }
    UsbPoll PollUsb() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (usb.empty()) return UsbPoll{true, {}, {}};
        const UsbPoll now = usb.front();
        if (usb.size() > 1) usb.pop_front();
        return now;
    }
    std::thread StartWorker(std::function<void()> work) override {
        if (++threads_ == failThreadAt)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(work));
    }
    std::unique_ptr<PrinterChannel> NewChannel(const UnitPort& port) override {
        if (port.name == outOfMemoryAt) throw std::bad_alloc();
        FakePort* printer = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            printer = &printers[port.name];
        }
        return std::make_unique<UnitChannel>(*printer, running, maxRunning);
    }
    void Sleep(uint32_t) override {}
    std::u16string Now() override { return u"2026-05-01T14:03:07+08:00"; }
    double Seconds() override { return clock_.load(); }
    // The system's texts, in the user's language as Windows gives them.
    std::u16string FailureText(const common::Status& failure) override {
        if (EnglishTexts()) return u"The system cannot find the file specified.";
        return failure.kind == common::ErrorKind::kNtStatus ? u"对象名称未找到。" : u"系统找不到指定的文件。";
    }

private:
    std::mutex mutex_;
    std::vector<std::string> out_, err_;
    std::set<std::u16string> gated_;
    std::atomic<int> started_{0}, ended_{0};
    std::atomic<double> clock_{0};
    int threads_ = 0;
};

UsbPoll Listed(std::vector<std::u16string> paths, std::vector<std::u16string> unsettled = {}) {
    UsbPoll poll;
    poll.listed = true;
    int32_t number = 1;
    for (std::u16string& path : paths) poll.ready.push_back({std::move(path), number++});
    poll.unsettled = std::move(unsettled);
    return poll;
}

std::u16string UsbPath(const std::string& serial) {
    return Utf8ToUtf16("\\\\?\\usb#vid_0483&pid_5720#" + serial + "#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
}

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* name : {u"COM1", u"COM2", u"COM3", u"COM4"}) host.printers[name];
    }
    StationSummary Run(StationSettings settings, int64_t start = 1, const std::string& profile = {}) {
        std::vector<JobEntry> job;
        std::u16string error;
        EXPECT_TRUE(ProfileJobEntries(u"shop.qdrprofile", profile.empty() ? shop : profile, job, error)) << U8(error);
        settings.logName = u"log.csv";
        CsvAuditRecord record([this](std::string_view rows) {
            const std::lock_guard<std::mutex> lock(logMutex);
            if (logFails || (failWrite && failWrite(rows))) return false;
            log.emplace_back(rows);
            return true;
        });
        const UnitJob unitJob{test::BuiltIn(), job, nullptr, false};
        SequentialNumbering sequential(start);
        return RunStation(unitJob, settings, host, numbering ? *numbering : sequential, &record);
    }
    // Every row of the log as "unit,port,item,value,result".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const std::string& unitRows : log) {
            size_t start = 0;
            for (size_t eol; (eol = unitRows.find("\r\n", start)) != std::string::npos; start = eol + 2)
                rows.push_back(unitRows.substr(start + 26, eol - start - 26));  // without the time
        }
        return rows;
    }
    // The units whose item rows each write of the log holds: one unit a write, each unit once.
    std::vector<int64_t> LoggedUnits() const {
        std::vector<int64_t> units;
        for (const std::string& unitRows : log) {
            if (unitRows.find(",started\r\n") != std::string::npos) continue;
            std::set<int64_t> in;
            size_t start = 0;
            for (size_t eol; (eol = unitRows.find("\r\n", start)) != std::string::npos; start = eol + 2)
                in.insert(std::stoll(unitRows.substr(start + 26)));
            EXPECT_EQ(in.size(), 1u) << unitRows;
            if (!in.empty()) units.push_back(*in.begin());
        }
        std::sort(units.begin(), units.end());
        return units;
    }
    // The names (设置蓝牙名称 Shop-NNN) that `port`'s printer received, as unit numbers.
    std::vector<int> NamesSent(const std::u16string& port) {
        std::vector<int> units;
        for (const std::u16string& hex : host.printers[port].Sent()) {
            if (hex.rfind(u"1B1308", 0) != 0) continue;
            const Bytes bytes = HexTextToBytes(hex.substr(6));
            const std::string name(bytes.begin(), bytes.end());
            units.push_back(std::stoi(name.substr(5)));
        }
        return units;
    }
    // The units whose rows name `port`.
    std::set<int64_t> UnitsOn(const std::u16string& port) {
        std::set<int64_t> units;
        const std::string at = "," + U8(port) + ",";
        for (const std::string& row : Rows())
            if (row.find(at) != std::string::npos) units.insert(std::stoll(row));
        return units;
    }
    size_t EventsOf(StationEvent::Kind kind) {
        const std::vector<StationEvent> events = host.Events();
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(), [kind](const StationEvent& e) { return e.kind == kind; }));
    }

    FakeStationHost host;
    UnitNumbering* numbering = nullptr;  // null: numbers from `start` on
    std::mutex logMutex;
    std::vector<std::string> log;
    bool logFails = false;
    std::function<bool(std::string_view rows)> failWrite;  // which writes fail
    const std::string shop = "# qdrset profile 1\n设置蓝牙名称=Shop-{n:03}\n设置语言=简体中文\n清除开机LOGO\n";
};

StationSettings Com(std::vector<int32_t> ports, int64_t count = 0) {
    StationSettings s;
    s.comPorts = std::move(ports);
    s.count = count;
    return s;
}

std::vector<int64_t> Numbers(int64_t first, int64_t last) {
    std::vector<int64_t> units;
    for (int64_t u = first; u <= last; ++u) units.push_back(u);
    return units;
}

// Four ports, twelve units started in several orders: every number once, each printer got
// exactly its units' names, each unit's rows together, its started row first and its events.
TEST_F(StationTest, TwelveUnitsOnFourPorts) {
    // The first four run at once (each held at its first write until all four are there).
    host.input = {"<close COM1>",
                  "<close COM2>",
                  "<close COM3>",
                  "<close COM4>",
                  "a",
                  "<held>",
                  "<open>",
                  "<idle>",
                  "2",
                  "4 1",
                  "<idle>",
                  "3",
                  "<idle>",
                  "1 2 3 4",
                  "<idle>",
                  "a",
                  "<idle>",
                  "q"};
    const StationSummary summary = Run(Com({1, 2, 3, 4}, 12));
    EXPECT_EQ(summary.ended, 12);
    EXPECT_TRUE(summary.failed.empty());
    EXPECT_FALSE(summary.interrupted);
    const std::vector<std::string> out = host.Out();
    EXPECT_EQ(out[0], "端口：1 COM1, 2 COM2, 3 COM3, 4 COM4");
    EXPECT_EQ(LoggedUnits(), Numbers(1, 12));
    EXPECT_EQ(Rows().size(), 48u);  // a started row and three items a unit
    std::vector<int> all;
    std::map<std::u16string, size_t> perPort;
    for (const char16_t* port : {u"COM1", u"COM2", u"COM3", u"COM4"}) {
        const std::vector<int> names = NamesSent(port);
        perPort[port] = names.size();
        all.insert(all.end(), names.begin(), names.end());
        // Each unit's lines are led by its port and its number, and it ran where its rows say.
        for (int unit : names) {
            const std::string prefix = U8(port) + " 第 " + std::to_string(unit) + " 台：";
            EXPECT_EQ(
                host.LinesOf(prefix),
                (std::vector<std::string>{"开始设置！", "进入设置模式成功！", "设置蓝牙名称成功！", "设置语言成功！",
                                          "退出设置模式成功！", "清除开机LOGO成功！", "设置结束！", "完成"}));
            char name[16];
            std::snprintf(name, sizeof name, "Shop-%03d", unit);
            const std::vector<std::string> rows = Rows();
            const auto startedAt =
                std::find(rows.begin(), rows.end(), std::to_string(unit) + "," + U8(port) + ",,,started");
            const auto nameAt = std::find(rows.begin(), rows.end(),
                                          std::to_string(unit) + "," + U8(port) + ",设置蓝牙名称," + name + ",ok");
            EXPECT_NE(nameAt, rows.end());
            EXPECT_LT(startedAt, nameAt);
        }
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // a, 2, 4 1, 3, 1 2 3 4: port 1 three times, 2 three, 3 three, 4 three (the last a: none left).
    for (const char16_t* port : {u"COM1", u"COM2", u"COM3", u"COM4"}) EXPECT_EQ(perPort[port], 3u) << U8(port);
    EXPECT_EQ(host.LinesOf("COM1：完成 3 台，失败 0 台，平均每台 ").size(), 1u);
    EXPECT_EQ(out.back(), "工位结束：共 12 台，全部成功。");
    EXPECT_EQ(host.maxRunning.load(), 4);
    // The twelfth unit ends the station (q never read).
    EXPECT_FALSE(host.input.empty());
    // The same work as events: each unit started, each item sent in turn, each unit ended.
    EXPECT_EQ(EventsOf(StationEvent::Kind::kUnitStarted), 12u);
    EXPECT_EQ(EventsOf(StationEvent::Kind::kUnitEnded), 12u);
    EXPECT_EQ(EventsOf(StationEvent::Kind::kItemSending), 36u);
    for (const StationEvent& e : host.Events()) {
        if (e.kind == StationEvent::Kind::kUnitStarted) {
            EXPECT_EQ(e.items, 3u);
        }
        if (e.kind == StationEvent::Kind::kItemSending) {
            EXPECT_TRUE(e.item >= 1 && e.item <= 3 && e.items == 3);
        }
        if (e.kind == StationEvent::Kind::kUnitEnded) {
            EXPECT_EQ(e.outcome, UnitOutcome::kDone);
        }
        if (e.kind != StationEvent::Kind::kNotStarting) {
            EXPECT_EQ(U8(e.port), "COM" + std::to_string(e.portIndex));
        }
    }
    std::vector<StationEvent::Why> notStarting;
    for (const StationEvent& e : host.Events())
        if (e.kind == StationEvent::Kind::kNotStarting) notStarting.push_back(e.why);
    EXPECT_EQ(notStarting, std::vector<StationEvent::Why>{StationEvent::Why::kCountReached});
}

// A busy port is told so and otherwise ignored; the station then ends at the end of input.
TEST_F(StationTest, BusyPortIsAnsweredAndIgnored) {
    host.input = {"<close COM2>", "2", "<held>", "2 1", "<open>", "<idle>", "<end>"};
    EXPECT_TRUE(Run(Com({1, 2})).failed.empty());
    EXPECT_TRUE(host.Printed("2 COM2 正在设置，完成后请再输入一次它的号码"));
    EXPECT_EQ(NamesSent(u"COM2"), std::vector<int>{1});
    EXPECT_EQ(NamesSent(u"COM1"), std::vector<int>{2});
    EXPECT_EQ(host.Out().back(), "工位结束：共 2 台，全部成功。");
}

// An ERROR printer, a port that cannot be opened, a unit that runs out of memory and a worker
// that cannot start fail their units, each with its reason; the others go on.
TEST_F(StationTest, FaultsStayOnTheirPort) {
    host.printers[u"COM2"].answers[u"1B1601"] = "ERROR";
    host.printers[u"COM3"].openFailure = common::Failed(u"CreateFileW", 2);
    host.printers[u"COM5"];
    host.printers[u"COM6"];
    host.outOfMemoryAt = u"COM5";
    host.failThreadAt = 6;  // COM6's, the sixth start
    host.input = {"a", "<idle>"};
    const StationSummary summary = Run(Com({1, 2, 3, 4, 5, 6}, 6), 5);
    EXPECT_EQ(summary.failed, (std::vector<int64_t>{6, 7, 9, 10}));
    const std::vector<std::string> out = host.Out();
    EXPECT_EQ(out.back(), "工位结束：共 6 台，4 台失败（第 6、7、9、10 台）。");
    EXPECT_EQ(host.LinesOf("COM3 第 7 台："),
              (std::vector<std::string>{"开始设置！", "打印机未连接！",
                                        "CreateFileW 失败（error 2）：系统找不到指定的文件。", "设置结束！", "失败"}));
    EXPECT_TRUE(host.Printed("COM2 第 6 台：设置语言失败！"));
    EXPECT_TRUE(host.Printed("COM5 第 9 台：内存不足，这一台无法继续设置"));
    EXPECT_TRUE(host.Printed("COM6 第 10 台：无法启动这一台的工作线程"));
    EXPECT_EQ(host.LinesOf("COM2：完成 0 台，失败 1 台，平均每台 ").size(), 1u);
    const std::vector<std::string> rows = Rows();
    for (const char* row :
         {"6,COM2,设置语言,简体中文,failed", "7,COM3,设置语言,简体中文,not sent", "5,COM1,设置语言,简体中文,ok",
          "8,COM4,清除开机LOGO,,ok", "9,COM5,设置语言,简体中文,not sent", "10,COM6,设置语言,简体中文,not sent"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    // Each reason as the events carry it.
    std::map<int64_t, std::string> reasons;
    for (const StationEvent& e : host.Events())
        if (e.kind == StationEvent::Kind::kUnitEnded && e.outcome == UnitOutcome::kFailed)
            reasons[e.unit] = U8(UnitFailureText(e.failure));
    EXPECT_EQ(reasons[6], "设置语言失败：打印机回答“ERROR”");
    EXPECT_EQ(reasons[7], "CreateFileW 失败（error 2）：系统找不到指定的文件。");
    EXPECT_EQ(reasons[9], "内存不足，这一台无法继续设置");
    EXPECT_EQ(reasons[10], "无法启动这一台的工作线程");
}

// A failed call is told by its kind: an NTSTATUS as an NTSTATUS, with its own text.
TEST_F(StationTest, AFailedCallIsToldByItsKind) {
    host.printers[u"COM1"].openFailure =
        common::Failed(u"BCryptOpenAlgorithmProvider", 0xC0000034, common::ErrorKind::kNtStatus);
    host.input = {"1", "<idle>", "<end>"};
    Run(Com({1}));
    EXPECT_TRUE(
        host.Printed("COM1 第 1 台：BCryptOpenAlgorithmProvider 失败（NTSTATUS 0xC0000034）：对象名称未找到。"));
}

TEST_F(StationTest, APortIsRetriedAtItsNextStart) {
    host.printers[u"COM1"].openFailure = common::Failed(u"CreateFileW", 2);
    host.input = {"1", "<idle>", "<end>"};
    EXPECT_EQ(Run(Com({1})).failed, std::vector<int64_t>{1});
    host.printers[u"COM1"].openFailure = common::Succeeded();
    log.clear();
    host.input = {"1", "<idle>", "<end>"};
    EXPECT_TRUE(Run(Com({1}), 2).failed.empty());
    EXPECT_EQ(NamesSent(u"COM1"), std::vector<int>{2});
}

// Ctrl+C once while four units run: all four finish, none starts, and the press says so.
TEST_F(StationTest, CtrlCOnceLetsRunningUnitsFinish) {
    host.input = {"<close COM1>", "<close COM2>", "<close COM3>", "<close COM4>", "a", "<held>", "<ctrl-c>"};
    std::thread opener([this] {
        while (host.interruption.PressCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& [name, p] : host.printers) p.OpenGate();
    });
    const StationSummary summary = Run(Com({1, 2, 3, 4}));
    opener.join();
    EXPECT_TRUE(summary.interrupted);
    EXPECT_EQ(LoggedUnits().size(), 4u);
    for (const std::string& row : Rows()) {
        const std::string result = row.substr(row.rfind(',') + 1);
        EXPECT_TRUE(result == "ok" || result == "started") << row;
    }
    EXPECT_TRUE(host.Printed("不再开始新的设置；等待正在设置的 4 台完成"));
    EXPECT_EQ(host.Out().back(), "工位结束：共 4 台，全部成功。");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(U8(PressMessageText(host.messages[0])),
              "Ctrl+C：正在设置的几台完成后停止，不再开始新的设置（再按一次立即停止）\n");
    EXPECT_TRUE(host.interruption.RunInterrupted());
    EXPECT_FALSE(host.interruption.CutShort());
}

// Twice, or a closing console: every running unit is cut short; what was not answered is
// failed or not sent, and every unit's rows are written before the station ends.
class CutShortTest : public StationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutShortTest, EveryRunningUnitIsCutShort) {
    const bool close = GetParam();
    host.input = {
        "<close COM1>", "<close COM2>", "<close COM3>", "<close COM4>", "a", "<held>", close ? "<close>" : "<ctrl-c>"};
    std::thread presser([this, close] {
        while (host.interruption.PressCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!close) host.interruption.Press();  // cancels the four units' channels
        for (auto& [name, p] : host.printers) p.OpenGate();
    });
    const StationSummary summary = Run(Com({1, 2, 3, 4}));
    presser.join();
    EXPECT_TRUE(summary.interrupted);
    EXPECT_EQ(LoggedUnits(), Numbers(1, 4));
    for (int unit = 1; unit <= 4; ++unit) {
        int portOf = 0;
        for (int p = 1; p <= 4; ++p)
            if (!host.LinesOf("COM" + std::to_string(p) + " 第 " + std::to_string(unit) + " 台：").empty()) portOf = p;
        ASSERT_NE(portOf, 0);
        EXPECT_EQ(host.LinesOf("COM" + std::to_string(portOf) + " 第 " + std::to_string(unit) + " 台：").back(),
                  "被 Ctrl+C 中断");
    }
    for (const std::string& row : Rows()) {
        const std::string result = row.substr(row.rfind(',') + 1);
        EXPECT_TRUE(result == "failed" || result == "not sent" || result == "started") << row;
    }
    EXPECT_EQ(host.Out().back(), "工位结束：共 4 台，4 台失败（第 1、2、3、4 台）。");
    for (const StationEvent& e : host.Events()) {
        if (e.kind == StationEvent::Kind::kUnitEnded) {
            EXPECT_EQ(e.outcome, UnitOutcome::kInterrupted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PressesAndClose, CutShortTest, ::testing::Values(false, true));

// Every channel registered while units run is cancelled by the request that cuts them short,
// once; one registered after that, as it is registered; none after its registration has gone.
TEST(InterruptionTest, EveryRegisteredChannelIsCancelled) {
    Interruption interruption;
    interruption.Claim();
    interruption.RunBegins(2);
    int cancels[4] = {};
    {
        auto first = std::make_unique<Interruption::CancelOnCutShort>(interruption, [&] { ++cancels[0]; });
        const Interruption::CancelOnCutShort second(interruption, [&] { ++cancels[1]; });
        const Interruption::CancelOnCutShort third(interruption, [&] { ++cancels[2]; });
        first.reset();  // its unit ended
        interruption.Press();
        EXPECT_EQ(cancels[1] + cancels[2], 0);
        interruption.Press();
        interruption.Press();
        const Interruption::CancelOnCutShort late(interruption, [&] { ++cancels[3]; });
    }
    EXPECT_EQ(cancels[0], 0);
    EXPECT_EQ(cancels[1], 1);
    EXPECT_EQ(cancels[2], 1);
    EXPECT_EQ(cancels[3], 1);
}

TEST_F(StationTest, CtrlCBetweenUnitsEndsCleanly) {
    host.input = {"1", "<idle>", "<ctrl-c>"};
    const StationSummary summary = Run(Com({1, 2}));
    EXPECT_FALSE(summary.interrupted);
    EXPECT_TRUE(summary.failed.empty());
    EXPECT_EQ(LoggedUnits(), std::vector<int64_t>{1});
}

// In English only English, pseudo-translated every line marked: none comes from outside the
// tables.
class StationLanguageTest : public StationTest, public ::testing::WithParamInterface<Language> {};

TEST_P(StationLanguageTest, NoTextOutsideTheTables) {
    const Language language = GetParam();
    host.printers[u"COM2"].answers[u"1B1601"] = "ERROR";
    host.printers[u"COM3"].openFailure = common::Failed(u"CreateFileW", 2);
    host.input = {"x", "a", "<idle>", "2", "<end>"};
    std::vector<std::string> out, err;
    {
        const test::LanguageScope scope(language);
        Run(Com({1, 2, 3}, 4));
        out = host.Out();
        err = host.Err();
    }
    ASSERT_GT(out.size(), 10u);
    for (const std::vector<std::string>* lines : {&out, &err}) {
        for (const std::string& line : *lines) {
            if (language == Language::kEnglish) {
                EXPECT_FALSE(HoldsChineseCharacter(Utf8ToUtf16(line))) << line;
            } else {
                EXPECT_EQ(line.front(), '[') << line;
                EXPECT_EQ(line.back(), ']') << line;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EnglishAndPseudo, StationLanguageTest,
                         ::testing::Values(Language::kEnglish, Language::kPseudo));

TEST_F(StationTest, RefusedValues) {
    // The first unit's values: refused before anything starts; a later unit's: no new unit
    // starts.
    const std::string nfc = "设置NFC校验密码=12345{n}\n";  // six characters up to unit 9
    host.input = {"a"};
    EXPECT_TRUE(Run(Com({1, 2}), 10, nfc).firstRefused);
    EXPECT_TRUE(host.Out().empty());
    EXPECT_TRUE(log.empty());
    host.input = {"a", "<idle>", "1", "<idle>", "<end>"};
    const StationSummary summary = Run(Com({1, 2}), 8, nfc);
    EXPECT_TRUE(summary.refused);
    EXPECT_EQ(LoggedUnits(), (std::vector<int64_t>{8, 9}));
    EXPECT_EQ(host.Err(),
              std::vector<std::string>(
                  2, "第 10 台：shop.qdrprofile line 1: 设置NFC校验密码: 输入失败: 超过限制长度（最多 6 个字符）"));
}

// A row that cannot be written: every running port says so, no new unit starts, the running
// units end and the station ends.
TEST_F(StationTest, ALogThatCannotBeWrittenStopsNewUnits) {
    // COM1's unit ends while COM2's is held: COM1's rows cannot be written.
    failWrite = [](std::string_view rows) { return rows.find(",1,COM1,设置") != std::string_view::npos; };
    host.input = {"<close COM2>", "1 2", "<held>"};
    // Once COM1 has told of it, COM2's unit (held at its first write) goes on.
    std::thread opener([this] {
        while (host.Err().empty() || !host.printers[u"COM2"].Waiting())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.printers[u"COM2"].OpenGate();
    });
    const StationSummary summary = Run(Com({1, 2, 3}));
    opener.join();
    EXPECT_TRUE(summary.recordFailed);
    EXPECT_TRUE(NamesSent(u"COM3").empty()) << "no new unit starts";
    const std::vector<std::string> err = host.Err();
    for (const char* line : {"COM1 第 1 台：无法写入审计日志 log.csv，不再开始新的设置",
                             "COM2 第 2 台：无法写入审计日志 log.csv，不再开始新的设置"})
        EXPECT_NE(std::find(err.begin(), err.end(), line), err.end()) << line;
    EXPECT_EQ(NamesSent(u"COM2"), std::vector<int>{2}) << "the running unit ends";
    EXPECT_EQ(LoggedUnits(), std::vector<int64_t>{2});
    EXPECT_EQ(host.Out().back(), "工位结束：共 2 台，全部成功。");
}

// The numbering will give no number again (the line's database refused the station): the
// station says why once, starts nothing more, lets its running units end and ends by itself,
// with exit code 1.
TEST_F(StationTest, ANumberingThatRefusesEndsTheStation) {
    test::RefusingNumbering refusing(7, 2);
    numbering = &refusing;
    host.input = {"a", "1"};
    const StationSummary summary = Run(Com({1, 2, 3, 4}));
    EXPECT_TRUE(summary.numbersRefused);
    EXPECT_EQ(cli::StationExitCode(summary), cli::kExitRunFailed);
    EXPECT_EQ(refusing.asked, 3) << "COM3 is refused, COM4 not asked";
    EXPECT_EQ(host.Err(), std::vector<std::string>{U8(test::kNumbersRefused)});
    EXPECT_EQ(host.input, std::deque<std::string>{"1"}) << "no line is read once nothing can start";
    EXPECT_EQ(LoggedUnits(), (std::vector<int64_t>{7, 8}));
    EXPECT_TRUE(NamesSent(u"COM3").empty());
    EXPECT_TRUE(NamesSent(u"COM4").empty());
    const std::vector<StationEvent> events = host.Events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const StationEvent& e) {
        return e.kind == StationEvent::Kind::kNotStarting && e.why == StationEvent::Why::kNoNumbers;
    }));
    EXPECT_EQ(host.Out().back(), "工位结束：共 2 台，全部成功。");
}

TEST_F(StationTest, CountEndsTheStation) {
    host.input = {"a", "<idle>", "1 2"};
    EXPECT_TRUE(Run(Com({1, 2, 3}, 4)).failed.empty());
    EXPECT_EQ(LoggedUnits(), Numbers(1, 4));
    EXPECT_TRUE(host.Printed("--count 4 台已全部开始"));
}

// USB: every printer connected gets the next unit; after it, it starts again only once it has
// gone (missing from the polls for a second) and come back.
TEST_F(StationTest, UsbPrintersConnectedAndDisconnectedInTurns) {
    const std::u16string a = UsbPath("a"), b = UsbPath("b"), c = UsbPath("c");
    host.usb = {Listed({a, b}), Listed({a, b, c}), Listed({a, c}), Listed({a, c}), Listed({a, c}),
                Listed({c}),    Listed({c}),       Listed({c}),    Listed({a}),    Listed({a, b})};
    host.input = {"<idle>", "<idle>", "<tick>", "<tick>", "<tick>", "<tick>",
                  "<tick>", "<tick>", "<idle>", "<idle>", "q"};
    EXPECT_TRUE(Run(StationSettings{}).failed.empty());
    EXPECT_EQ(UnitsOn(a), (std::set<int64_t>{1, 4}));  // connected, then again after it had gone
    EXPECT_EQ(UnitsOn(b), (std::set<int64_t>{2, 5}));
    EXPECT_EQ(UnitsOn(c), (std::set<int64_t>{3}));
    EXPECT_EQ(LoggedUnits(), Numbers(1, 5));
    EXPECT_EQ(EventsOf(StationEvent::Kind::kPrinterGone), 3u);  // b, a, then c before the q
    EXPECT_EQ(EventsOf(StationEvent::Kind::kPrinterArrived), 5u);
}

// A printer missing from one poll, missing for half a second, seen without its port number or
// unseen by polls that could not list the printers is the same printer: no second unit.
TEST_F(StationTest, APrinterAwayForAMomentGetsNoNewUnit) {
    const std::u16string a = UsbPath("a");
    UsbPoll unlisted;
    host.usb = {Listed({a}), Listed({}), Listed({a}), Listed({}),      Listed({}), Listed({a}),     unlisted,
                unlisted,    unlisted,   unlisted,    Listed({}, {a}), Listed({}), Listed({}, {a}), Listed({a})};
    host.input = {"<idle>", "<tick>", "<tick>", "<tick>", "<tick>", "<tick>", "<tick>", "<tick>",
                  "<tick>", "<tick>", "<tick>", "<tick>", "<tick>", "<tick>", "q"};
    EXPECT_TRUE(Run(StationSettings{}).failed.empty());
    EXPECT_EQ(LoggedUnits(), std::vector<int64_t>{1});
    EXPECT_EQ(EventsOf(StationEvent::Kind::kPrinterGone), 0u);
}

// Forty printers over a shift, connected one at a time and each removed after its unit: forty
// units numbered 1 to 40, however many paths the station has seen.
TEST_F(StationTest, FortyUsbPrintersOneAfterAnother) {
    for (int n = 1; n <= 40; ++n) {
        host.usb.push_back(Listed({UsbPath("p" + std::to_string(n))}));
        host.input.push_back("<idle>");
    }
    host.usb.push_back(Listed({}));
    host.input.push_back("<tick>");
    host.input.push_back("q");
    EXPECT_TRUE(Run(StationSettings{}).failed.empty());
    EXPECT_EQ(LoggedUnits(), Numbers(1, 40));
    for (int n = 1; n <= 40; ++n) EXPECT_EQ(UnitsOn(UsbPath("p" + std::to_string(n))).size(), 1u) << n;
    EXPECT_FALSE(host.Printed("同时设置的打印机已达 16 台：其余的打印机等待前面的设置完成"));
}

// At most 16 workers run at once; the printers beyond wait for a free one, then get theirs.
TEST_F(StationTest, PrintersBeyondTheWorkersWait) {
    std::vector<std::u16string> twenty;
    for (int n = 1; n <= 20; ++n) {
        twenty.push_back(UsbPath("p" + std::to_string(n)));
        host.printers[twenty.back()].CloseGate();
    }
    host.usb = {Listed(twenty)};
    host.input = {"<running 16>", "<tick>", "<open>", "<idle>", "<tick>", "<idle>", "q"};
    EXPECT_TRUE(Run(StationSettings{}).failed.empty());
    EXPECT_EQ(host.maxRunning.load(), 16);
    EXPECT_EQ(LoggedUnits(), Numbers(1, 20));
    EXPECT_TRUE(host.Printed("同时设置的打印机已达 16 台：其余的打印机等待前面的设置完成"));
}

}  // namespace
}  // namespace qdr::station
