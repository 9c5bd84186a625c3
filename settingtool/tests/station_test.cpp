#include "qdrset/core/station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "catalog_fixture.h"
#include "core/command.h"
#include "core/hex_text.h"
#include "core/text.h"
#include "core/texts.h"
#include "language_scope.h"

namespace qdr::cli {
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
              "“7” is not a port: type a port's number (1 to 4), several (1 3), a for every idle port, or q to stop");
}

TEST(StationTextTest, LegendPrefixAndSummary) {
    EXPECT_EQ(U8(PortLegend({u"COM3", u"COM4", u"COM5"})), "1 COM3, 2 COM4, 3 COM5");
    EXPECT_EQ(U8(UnitLinePrefix(u"COM4", 17)) + "设置蓝牙名称成功！", "COM4 unit 17: 设置蓝牙名称成功！");
    EXPECT_EQ(U8(PortSummaryLine(u"COM4", {3, 1, 49.8})), "COM4: 3 done, 1 failed, mean 12.4 s per unit");
    EXPECT_EQ(U8(PortSummaryLine(u"COM2", {})), "COM2: 0 done, 0 failed");
}

// Many workers taking numbers at once: each number once, none beyond the count.
TEST(UnitCounterTest, NoNumberTwice) {
    UnitCounter counter(17, 400);
    std::mutex mutex;
    std::vector<int64_t> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&] {
            for (int64_t unit; counter.Take(unit);) {
                const std::lock_guard<std::mutex> lock(mutex);
                taken.push_back(unit);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    std::sort(taken.begin(), taken.end());
    ASSERT_EQ(taken.size(), 400u);
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], 17 + static_cast<int64_t>(i));
    EXPECT_TRUE(counter.Exhausted());
}

// One printer per port: answers "OK" (or what the test sets for a unit's message), records
// what it got, and can hold its writes until the test opens its gate.
class FakePort final : public PrinterChannel {
public:
    std::map<std::u16string, std::string> answers;  // message hex -> answer
    std::vector<std::u16string> sent;
    bool openFails = false;
    std::function<bool()> cancelled;

    common::Status Open(const PrinterPort&) override {
        if (openFails) return common::Failed(u"CreateFileW", 2);
        return Cancelled() ? common::Failed(u"Open", 995) : common::Succeeded();
    }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t, int32_t) override {
        WaitForGate();
        if (Cancelled()) return Transfer{0, 0, common::Failed(u"WriteFile", 995)};
        last_ = BytesToHexText(bytes, static_cast<size_t>(length));
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            sent.push_back(last_);
        }
        return Transfer{length, 0, {}};
    }
    Transfer Read(uint8_t* buffer, int32_t, uint32_t) override {
        if (Cancelled()) return Transfer{0, 0, common::Failed(u"ReadFile", 995)};
        const auto it = answers.find(last_);
        const std::string answer = it == answers.end() ? "OK" : it->second;
        std::copy(answer.begin(), answer.end(), buffer);
        return Transfer{static_cast<int32_t>(answer.size()), 0, {}};
    }
    void Close() override {}

    void CloseGate() {
        const std::lock_guard<std::mutex> lock(mutex_);
        gate_ = false;
    }
    void OpenGate() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            gate_ = true;
        }
        cv_.notify_all();
    }
    // Whether a write waits at the closed gate.
    bool Waiting() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }
    std::vector<std::u16string> Sent() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return sent;
    }

private:
    bool Cancelled() { return cancelled && cancelled(); }
    void WaitForGate() {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = !gate_;
        cv_.wait(lock, [this] { return gate_; });
        waiting_ = false;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool gate_ = true, waiting_ = false;
    std::u16string last_;
};

// The console, Ctrl+C, the USB lookup and the clock as a script. Input lines are typed in turn;
// "<idle>" waits until every unit started has ended, "<held>" until every closed gate holds a
// write, "<open>" opens every gate, "<ctrl-c>" is a press, "<end>" closes the input.
class FakeStationHost final : public StationHost {
public:
    std::deque<std::string> input;
    std::map<std::u16string, FakePort> printers;  // by port name
    std::deque<std::vector<std::u16string>> usb;  // answers of the lookup in turn; the last one stays
    std::atomic<int> running{0}, maxRunning{0};
    ConsoleInterruption interruption;
    // One press, as the console's handler makes it.
    void Press() { interruption.Press(); }

    std::vector<std::string> Out() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return out_;
    }
    std::vector<std::string> Err() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return err_;
    }
    bool Printed(const std::string& line) {
        const auto out = Out();
        return std::find(out.begin(), out.end(), line) != out.end();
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
        const std::string& l = out_.back();
        const auto endsWith = [&l](const std::string& tail) {
            return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith("开始设置！")) ++started_;
        if (endsWith(": done") || endsWith(": failed") || endsWith(": cut short by Ctrl+C")) ++ended_;
    }
    void Err(std::u16string_view line) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        err_.push_back(U8(line));
    }
    Input WaitForLine(std::u16string& line, uint32_t) override {
        {
            if (input.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Input::kTimeout;
            }
            const std::string next = input.front();
            if (next == "<end>") return Input::kEnd;
            input.pop_front();
            if (next == "<idle>") {
                // Until the station has told of every unit's end (its ports are idle again then).
                while (started_.load() != ended_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Input::kTimeout;
            } else if (next == "<held>") {
                for (bool all = false; !all; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
                    all = true;
                    for (auto& [name, p] : printers)
                        if (gated_.count(name) && !p.Waiting()) all = false;
                }
                return Input::kTimeout;
            } else if (next == "<open>") {
                for (auto& [name, p] : printers) p.OpenGate();
                gated_.clear();
                return Input::kTimeout;
            } else if (next == "<ctrl-c>") {
                Press();
                return Input::kStopped;
            } else if (next.rfind("<close ", 0) == 0) {
                const std::u16string name = Utf8ToUtf16(next.substr(7, next.size() - 8));
                printers[name].CloseGate();
                gated_.insert(name);
                return Input::kTimeout;
            } else {
                line = Utf8ToUtf16(next);
                return Input::kLine;
            }
        }
    }
    void Pause(uint32_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    ConsoleInterruption& Interruption() override { return interruption; }
    std::vector<std::u16string> UsbPrinters() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (usb.empty()) return {};
        const auto now = usb.front();
        if (usb.size() > 1) usb.pop_front();
        return now;
    }
    RunRecord RunUnit(const StationPort& port, const SettingCatalog& items, const std::vector<Collected>&,
                      StatusSink& sink) override {
        const int now = ++running;
        for (int m = maxRunning.load(); now > m && !maxRunning.compare_exchange_weak(m, now);) {
        }
        FakePort& printer = printers[port.name];
        // As the console's channel: cancelled by the press that cuts the units short.
        std::atomic<bool> cancelled{false};
        const ConsoleInterruption::CancelOnCutShort registration(interruption, [&cancelled] { cancelled = true; });
        printer.cancelled = [&cancelled] { return cancelled.load(); };
        SettingCatalog runCatalog = test::BuiltIn();  // each run its own, as each unit's worker has
        SettingRun run(printer, sink, runCatalog, [](uint32_t) {});
        const RunRecord record = run.Run(items, port.portNumber, 9600);
        sink.Line(EndLine());
        --running;
        return record;
    }
    std::u16string Now() override { return u"2026-05-01T14:03:07+08:00"; }
    double Seconds() override { return 0; }

private:
    std::mutex mutex_;
    std::vector<std::string> out_, err_;
    std::set<std::u16string> gated_;
    std::atomic<int> started_{0}, ended_{0};
};

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* name : {u"COM1", u"COM2", u"COM3", u"COM4"}) host.printers[name];
    }
    int Run(StationSettings settings, const std::string& profile = {}) {
        std::vector<JobEntry> job;
        std::u16string error;
        EXPECT_TRUE(ProfileJobEntries(u"shop.qdrprofile", profile.empty() ? shop : profile, job, error)) << U8(error);
        settings.logName = u"log.csv";
        const AuditAppend append = [this](std::string_view rows) {
            const std::lock_guard<std::mutex> lock(logMutex);
            if (logFails) return false;
            log.emplace_back(rows);
            return true;
        };
        return RunStation(test::BuiltIn(), job, nullptr, settings, host, append);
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
    // The units each write of the log holds: one unit a write, each unit once.
    std::vector<int64_t> LoggedUnits() const {
        std::vector<int64_t> units;
        for (const std::string& unitRows : log) {
            std::set<int64_t> in;
            size_t start = 0;
            for (size_t eol; (eol = unitRows.find("\r\n", start)) != std::string::npos; start = eol + 2)
                in.insert(std::stoll(unitRows.substr(start + 26)));
            EXPECT_EQ(in.size(), 1u) << unitRows;
            if (!in.empty()) units.push_back(*in.begin());
        }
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

    FakeStationHost host;
    std::mutex logMutex;
    std::vector<std::string> log;
    bool logFails = false;
    const std::string shop = "# qdrset profile 1\n设置蓝牙名称=Shop-{n:03}\n设置语言=简体中文\n清除开机LOGO\n";
};

StationSettings Com(std::vector<int32_t> ports, int64_t start = 1, int64_t count = 0) {
    StationSettings s;
    s.comPorts = std::move(ports);
    s.start = start;
    s.count = count;
    return s;
}

// Four ports, twelve units started in several orders: every number once, each printer got
// exactly its units' names, each unit's rows together.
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
    EXPECT_EQ(Run(Com({1, 2, 3, 4}, 1, 12)), kExitOk);
    const std::vector<std::string> out = host.Out();
    EXPECT_EQ(out[0], "Ports: 1 COM1, 2 COM2, 3 COM3, 4 COM4");
    std::vector<int64_t> units = LoggedUnits();
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Rows().size(), 36u);
    std::vector<int> all;
    std::map<std::u16string, size_t> perPort;
    for (const char16_t* port : {u"COM1", u"COM2", u"COM3", u"COM4"}) {
        const std::vector<int> names = NamesSent(port);
        perPort[port] = names.size();
        all.insert(all.end(), names.begin(), names.end());
        // Each unit's lines are led by its port and its number, and it ran where its rows say.
        for (int unit : names) {
            const std::string prefix = U8(port) + " unit " + std::to_string(unit) + ": ";
            EXPECT_EQ(
                host.LinesOf(prefix),
                (std::vector<std::string>{"开始设置！", "进入设置模式成功！", "设置蓝牙名称成功！", "设置语言成功！",
                                          "退出设置模式成功！", "清除开机LOGO成功！", "设置结束！", "done"}));
            char name[16];
            std::snprintf(name, sizeof name, "Shop-%03d", unit);
            const std::vector<std::string> rows = Rows();
            EXPECT_NE(std::find(rows.begin(), rows.end(),
                                std::to_string(unit) + "," + U8(port) + ",设置蓝牙名称," + name + ",ok"),
                      rows.end());
        }
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // a, 2, 4 1, 3, 1 2 3 4: port 1 three times, 2 three, 3 three, 4 three (the last a: none left).
    EXPECT_EQ(perPort[u"COM1"], 3u);
    EXPECT_EQ(perPort[u"COM2"], 3u);
    EXPECT_EQ(perPort[u"COM3"], 3u);
    EXPECT_EQ(perPort[u"COM4"], 3u);
    EXPECT_TRUE(host.Printed("COM1: 3 done, 0 failed, mean 0.0 s per unit"));
    EXPECT_EQ(out.back(), "Batch ended: 12 units, none failed.");
    EXPECT_EQ(host.maxRunning.load(), 4);
    // The twelfth unit ends the station (q never read).
    EXPECT_FALSE(host.input.empty());
}

// A busy port is told so and otherwise ignored; the station then ends at the end of input.
TEST_F(StationTest, BusyPortIsAnsweredAndIgnored) {
    host.input = {"<close COM2>", "2", "<held>", "2 1", "<open>", "<idle>", "<end>"};
    EXPECT_EQ(Run(Com({1, 2})), kExitOk);
    EXPECT_TRUE(host.Printed("2 COM2 is busy; type its number again once it is done"));
    EXPECT_EQ(NamesSent(u"COM2"), std::vector<int>{1});
    EXPECT_EQ(NamesSent(u"COM1"), std::vector<int>{2});
    EXPECT_EQ(host.Out().back(), "Batch ended: 2 units, none failed.");
}

// An ERROR printer and a port that cannot be opened fail their units; the others go on, and
// the port that failed to open works at its next start.
TEST_F(StationTest, FaultsStayOnTheirPort) {
    host.printers[u"COM2"].answers[u"1B1601"] = "ERROR";
    host.printers[u"COM3"].openFails = true;
    host.input = {"a", "<idle>"};
    EXPECT_EQ(Run(Com({1, 2, 3, 4}, 5, 4)), kExitRunFailed);
    const std::vector<std::string> out = host.Out();
    EXPECT_EQ(out.back(), "Batch ended: 4 units, 2 failed (units 6, 7).");
    EXPECT_EQ(host.LinesOf("COM3 unit 7: "),
              (std::vector<std::string>{"开始设置！", "打印机未连接！", "设置结束！", "failed"}));
    EXPECT_TRUE(host.Printed("COM2 unit 6: 设置语言失败！"));
    EXPECT_TRUE(host.Printed("COM2: 0 done, 1 failed, mean 0.0 s per unit"));
    const std::vector<std::string> rows = Rows();
    for (const char* row : {"6,COM2,设置语言,简体中文,failed", "7,COM3,设置语言,简体中文,not sent",
                            "5,COM1,设置语言,简体中文,ok", "8,COM4,清除开机LOGO,,ok"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
}

TEST_F(StationTest, APortIsRetriedAtItsNextStart) {
    host.printers[u"COM1"].openFails = true;
    host.input = {"1", "<idle>", "<end>"};
    EXPECT_EQ(Run(Com({1})), kExitRunFailed);
    host.printers[u"COM1"].openFails = false;
    log.clear();
    host.input = {"1", "<idle>", "<end>"};
    EXPECT_EQ(Run(Com({1}, 2)), kExitOk);
    EXPECT_EQ(NamesSent(u"COM1"), std::vector<int>{2});
}

// Ctrl+C once while four units run: all four finish, none starts; 130.
TEST_F(StationTest, CtrlCOnceLetsRunningUnitsFinish) {
    host.input = {"<close COM1>", "<close COM2>", "<close COM3>", "<close COM4>", "a", "<held>", "<ctrl-c>"};
    std::thread opener([this] {
        while (host.interruption.PressCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& [name, p] : host.printers) p.OpenGate();
    });
    EXPECT_EQ(Run(Com({1, 2, 3, 4})), kExitInterrupted);
    opener.join();
    EXPECT_EQ(LoggedUnits().size(), 4u);
    for (const std::string& row : Rows()) EXPECT_EQ(row.substr(row.rfind(',')), ",ok") << row;
    EXPECT_TRUE(host.Printed("No new unit starts; waiting for 4 running units"));
    EXPECT_EQ(host.Out().back(), "Batch ended: 4 units, none failed.");
    EXPECT_TRUE(host.interruption.RunInterrupted());
    EXPECT_FALSE(host.interruption.CutShort());
}

// Twice: every running unit is cut short; what was not answered is failed or not sent.
TEST_F(StationTest, CtrlCTwiceCutsEveryUnitShort) {
    host.input = {"<close COM1>", "<close COM2>", "<close COM3>", "<close COM4>", "a", "<held>", "<ctrl-c>"};
    std::thread presser([this] {
        while (host.interruption.PressCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.Press();  // cancels the four units' channels
        for (auto& [name, p] : host.printers) p.OpenGate();
    });
    EXPECT_EQ(Run(Com({1, 2, 3, 4})), kExitInterrupted);
    presser.join();
    EXPECT_EQ(LoggedUnits().size(), 4u);
    for (int unit = 1; unit <= 4; ++unit) {
        int portOf = 0;
        for (int p = 1; p <= 4; ++p)
            if (!host.LinesOf("COM" + std::to_string(p) + " unit " + std::to_string(unit) + ": ").empty()) portOf = p;
        ASSERT_NE(portOf, 0);
        EXPECT_EQ(host.LinesOf("COM" + std::to_string(portOf) + " unit " + std::to_string(unit) + ": ").back(),
                  "cut short by Ctrl+C");
    }
    for (const std::string& row : Rows()) {
        const std::string result = row.substr(row.rfind(',') + 1);
        EXPECT_TRUE(result == "failed" || result == "not sent") << row;
    }
    EXPECT_EQ(host.Out().back(), "Batch ended: 4 units, 4 failed (units 1, 2, 3, 4).");
}

// Every channel registered while units run is cancelled by the press that cuts them short,
// once; one registered after that, as it is registered; none after its registration has gone.
TEST(ConsoleInterruptionTest, EveryRegisteredChannelIsCancelled) {
    ConsoleInterruption interruption;
    interruption.Claim();
    interruption.RunBegins(2);
    int cancels[4] = {};
    {
        auto first = std::make_unique<ConsoleInterruption::CancelOnCutShort>(interruption, [&] { ++cancels[0]; });
        const ConsoleInterruption::CancelOnCutShort second(interruption, [&] { ++cancels[1]; });
        const ConsoleInterruption::CancelOnCutShort third(interruption, [&] { ++cancels[2]; });
        first.reset();  // its unit ended
        interruption.Press();
        EXPECT_EQ(cancels[1] + cancels[2], 0);
        interruption.Press();
        interruption.Press();
        const ConsoleInterruption::CancelOnCutShort late(interruption, [&] { ++cancels[3]; });
    }
    EXPECT_EQ(cancels[0], 0);
    EXPECT_EQ(cancels[1], 1);
    EXPECT_EQ(cancels[2], 1);
    EXPECT_EQ(cancels[3], 1);
}

TEST_F(StationTest, CtrlCBetweenUnitsEndsCleanly) {
    host.input = {"1", "<idle>", "<ctrl-c>"};
    EXPECT_EQ(Run(Com({1, 2})), kExitOk);
    EXPECT_EQ(LoggedUnits(), std::vector<int64_t>{1});
}

// Pseudo-translated, every line a station prints is marked: none comes from outside the tables.
TEST_F(StationTest, NoTextOutsideTheTables) {
    host.printers[u"COM2"].answers[u"1B1601"] = "ERROR";
    host.input = {"x", "a", "<end>"};
    {
        const test::LanguageScope pseudo(Language::kPseudo);
        EXPECT_EQ(Run(Com({1, 2}, 1, 2)), kExitRunFailed);
    }
    const std::vector<std::string> out = host.Out(), err = host.Err();
    ASSERT_GT(out.size(), 10u);
    for (const std::vector<std::string>* lines : {&out, &err}) {
        for (const std::string& line : *lines) {
            EXPECT_EQ(line.front(), '[') << line;
            EXPECT_EQ(line.back(), ']') << line;
        }
    }
}

TEST_F(StationTest, RefusedValuesAndLogFailures) {
    // The first unit's values: refused before anything starts; a later unit's: no new unit
    // starts, and the station ends with 1.
    const std::string nfc = "设置NFC校验密码=12345{n}\n";  // six characters up to unit 9
    host.input = {"a"};
    EXPECT_EQ(Run(Com({1, 2}, 10), nfc), kExitUsage);
    EXPECT_TRUE(host.Out().empty());
    EXPECT_TRUE(log.empty());
    host.input = {"a", "<idle>", "1", "<idle>", "<end>"};
    EXPECT_EQ(Run(Com({1, 2}, 8), nfc), kExitRunFailed);
    std::vector<int64_t> units = LoggedUnits();
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int64_t>{8, 9}));
    EXPECT_EQ(host.Err(),
              std::vector<std::string>(
                  2, "unit 10: shop.qdrprofile line 1: 设置NFC校验密码: 输入失败: 超过限制长度（最多 6 个字符）"));
    log.clear();
    // A log that cannot be written: the unit is told, no new unit starts, 1.
    logFails = true;
    host.input = {"1", "<idle>", "2", "<idle>", "<end>"};
    EXPECT_EQ(Run(Com({1, 2})), kExitRunFailed);
    EXPECT_TRUE(NamesSent(u"COM2").empty());
    EXPECT_FALSE(host.Err().empty());
}

TEST_F(StationTest, CountEndsTheStation) {
    host.input = {"a", "<idle>", "1 2"};
    EXPECT_EQ(Run(Com({1, 2, 3}, 1, 4)), kExitOk);
    std::vector<int64_t> units = LoggedUnits();
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(host.Printed("every unit of --count 4 has been started"));
}

// USB: every printer connected gets the next unit; after it, it starts again only once it has
// gone and come back.
TEST_F(StationTest, UsbPrintersConnectedAndDisconnectedInTurns) {
    const std::u16string a = u"\\\\?\\usb#vid_0483&pid_5720#a#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::u16string b = u"\\\\?\\usb#vid_0483&pid_5720#b#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::u16string c = u"\\\\?\\usb#vid_0483&pid_5720#c#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    for (const std::u16string& path : {a, b, c}) host.printers[path];
    host.usb = {{a, b}, {a, b}, {a, b}, {a, b, c}, {a, c}, {c}, {}, {a}, {a}, {a}};
    host.input = {"<idle>", "<idle>", "<idle>", "<idle>", "<idle>", "<idle>", "<idle>", "<idle>", "<idle>", "q"};
    StationSettings usb;
    usb.start = 1;
    EXPECT_EQ(Run(usb), kExitOk);
    std::map<std::u16string, int> unitsOf;
    for (const std::string& row : Rows()) {
        const size_t comma = row.find(',');
        const std::string port = row.substr(comma + 1, row.find(',', comma + 1) - comma - 1);
        if (row.find("设置语言") != std::string::npos) ++unitsOf[Utf8ToUtf16(port)];
    }
    EXPECT_EQ(unitsOf[a], 2);  // connected, then again after it had gone
    EXPECT_EQ(unitsOf[b], 1);
    EXPECT_EQ(unitsOf[c], 1);
    std::vector<int64_t> units = LoggedUnits();
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int64_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace qdr::cli
