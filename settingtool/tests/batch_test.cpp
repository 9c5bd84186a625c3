#include "qdrset/core/batch.h"

#include <gtest/gtest.h>

#include <sstream>

#include <atomic>
#include <functional>

#include <deque>
#include <map>
#include <memory>
#include <set>

#include "catalog_fixture.h"
#include "language_scope.h"
#include "core/command.h"
#include "core/text.h"
#include "core/texts.h"
#include "qdrset/core/ctrl_c.h"

namespace qdr::cli {
namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// A printer that answers "OK", or "ERROR" to the messages the test names for a unit.
class FakePrinter final : public PrinterChannel {
public:
    int64_t unit = 0;
    std::map<std::pair<int64_t, std::u16string>, std::string> answers;  // (unit, message hex) -> answer
    // (unit, message hex) whose write is still under way after its wait and fails later
    // (told at the next read); the printer answers nothing to it.
    std::set<std::pair<int64_t, std::u16string>> failsLate;
    std::vector<std::u16string> sent;
    std::function<void()> onWrite;

    common::Status Open(const PrinterPort&) override { return common::Succeeded(); }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t, int32_t) override {
        last_ = BytesToHexText(bytes, static_cast<size_t>(length));
        sent.push_back(last_);
        if (onWrite) onWrite();
        if (failsLate.count({unit, last_})) {
            late_.push_back(common::Failed(u"GetOverlappedResult", 1167));
            return Transfer{0, length, {}};
        }
        return Transfer{length, 0, {}};
    }
    std::vector<common::Status> TakeLateWrites() override {
        std::vector<common::Status> told;
        told.swap(late_);
        return told;
    }
    Transfer Read(uint8_t* buffer, int32_t, uint32_t) override {
        if (failsLate.count({unit, last_})) return Transfer{0, 0, {}};
        const auto it = answers.find({unit, last_});
        const std::string answer = it == answers.end() ? "OK" : it->second;
        std::copy(answer.begin(), answer.end(), buffer);
        return Transfer{static_cast<int32_t>(answer.size()), 0, {}};
    }
    void Close() override {}

private:
    std::u16string last_;
    std::vector<common::Status> late_;
};

// Refuses every transfer once `stopped` says so, as a cancelled port channel does.
class StoppableChannel final : public PrinterChannel {
public:
    static constexpr unsigned long kCancelled = 995;  // ERROR_OPERATION_ABORTED
    StoppableChannel(PrinterChannel& inner, std::function<bool()> stopped)
        : inner_(inner), stopped_(std::move(stopped)) {}
    common::Status Open(const PrinterPort& port) override {
        return stopped_() ? common::Failed(u"Open", kCancelled) : inner_.Open(port);
    }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override {
        return stopped_() ? Transfer{0, 0, common::Failed(u"WriteFile", kCancelled)}
                          : inner_.WriteChunked(bytes, length, timeoutMs, chunkSize);
    }
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override {
        return stopped_() ? Transfer{0, 0, common::Failed(u"ReadFile", kCancelled)}
                          : inner_.Read(buffer, capacity, timeoutMs);
    }
    void Close() override { inner_.Close(); }
    std::vector<common::Status> TakeLateWrites() override { return inner_.TakeLateWrites(); }

private:
    PrinterChannel& inner_;
    std::function<bool()> stopped_;
};

// The console, the USB lookup, Ctrl+C and the clock as a script.
class FakeHost final : public BatchHost {
public:
    std::vector<std::string> out, err;
    std::deque<std::string> input;  // lines typed; "<end>" closes the input, "<ctrl-c>" is a press
    std::deque<bool> usb;           // answers of the lookup in turn; the last one stays
    std::vector<uint32_t> waits;
    std::shared_ptr<ConsoleInterruption> interruption = std::make_shared<ConsoleInterruption>();
    FakePrinter printer;
    SettingCatalog runCatalog = test::BuiltIn();

    void Out(std::u16string_view line) override { out.push_back(U8(line)); }
    void Err(std::u16string_view line) override { err.push_back(U8(line)); }
    bool UsbPrinter(std::u16string& path) override {
        const bool present = usb.empty() ? false : usb.front();
        if (usb.size() > 1) usb.pop_front();
        path = present ? u"\\\\?\\usb#vid_0483&pid_5720#unit#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}" : u"";
        return present;
    }
    Input WaitForLine(std::u16string& line, uint32_t ms) override {
        waits.push_back(ms);
        if (input.empty()) return Input::kTimeout;
        const std::string next = input.front();
        if (next != "<end>") input.pop_front();
        if (next == "<end>") return Input::kEnd;
        if (next == "<ctrl-c>") {
            interruption->Press();
            return Input::kStopped;
        }
        line = Utf8ToUtf16(next);
        return Input::kLine;
    }
    void Pause(uint32_t ms) override { waits.push_back(ms); }
    ConsoleInterruption& Interruption() override { return *interruption; }
    RunRecord RunUnit(const SettingCatalog& items, const std::vector<Collected>&, StatusSink& sink) override {
        ++printer.unit;
        // As the console's channel: cancelled by the press that cuts the unit short.
        bool cancelled = false;
        const ConsoleInterruption::CancelOnCutShort registration(*interruption, [&cancelled] { cancelled = true; });
        StoppableChannel channel(printer, [&cancelled] { return cancelled; });
        SettingRun run(channel, sink, runCatalog, [](uint32_t) {});
        RunRecord record = run.Run(items, 1, 9600);
        sink.Line(EndLine());
        return record;
    }
    std::u16string Now() override { return u"2026-05-01T14:03:07+08:00"; }

    bool Printed(const std::string& line) const { return std::find(out.begin(), out.end(), line) != out.end(); }
};

class BatchTest : public ::testing::Test {
protected:
    int Run(const std::string& profile, BatchSettings settings) {
        std::vector<JobEntry> job;
        std::u16string error;
        EXPECT_TRUE(ProfileJobEntries(u"shop.qdrprofile", profile, job, error)) << U8(error);
        AuditAppend append;
        if (!settings.logName.empty()) {
            append = [this](std::string_view rows) {
                if (logFails) return false;
                log += rows;
                return true;
            };
        }
        return RunBatch(test::BuiltIn(), job, nullptr, settings, host, append);
    }
    // The log's rows as "unit item value result".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        size_t start = 0;
        for (size_t eol; (eol = log.find("\r\n", start)) != std::string::npos; start = eol + 2) {
            std::string row = log.substr(start, eol - start);
            const std::string prefix = "2026-05-01T14:03:07+08:00,";
            EXPECT_EQ(row.substr(0, prefix.size()), prefix);
            row = row.substr(prefix.size());
            rows.push_back(row);
        }
        return rows;
    }

    FakeHost host;
    std::string log;
    bool logFails = false;
    const std::string shop =
        "# qdrset profile 1\n设置蓝牙名称=Shop-{n:03}\n设置蓝牙密码=1234\n设置语言=简体中文\n清除开机LOGO\n";
};

// Three printers on COM1, the second refuses its language: it fails and the batch goes on.
TEST_F(BatchTest, ThreeComUnitsOneFailing) {
    host.input = {"", ""};
    host.printer.answers[{2, u"1B1601"}] = "ERROR";
    EXPECT_EQ(Run(shop, {1, 1, 3, u"log.csv"}), kExitRunFailed);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{
                  "1,COM1,清除开机LOGO,,ok", "1,COM1,设置蓝牙名称,Shop-001,ok", "1,COM1,设置蓝牙密码,****,ok",
                  "1,COM1,设置语言,简体中文,ok", "2,COM1,清除开机LOGO,,not sent", "2,COM1,设置蓝牙名称,Shop-002,ok",
                  "2,COM1,设置蓝牙密码,****,ok", "2,COM1,设置语言,简体中文,failed", "3,COM1,清除开机LOGO,,ok",
                  "3,COM1,设置蓝牙名称,Shop-003,ok", "3,COM1,设置蓝牙密码,****,ok", "3,COM1,设置语言,简体中文,ok"}))
        << log;
    EXPECT_EQ(std::count(host.out.begin(), host.out.end(), U8(kNextComPrinterPrompt)), 2);
    EXPECT_TRUE(host.Printed("Unit 1: done"));
    EXPECT_TRUE(host.Printed("Unit 2: failed; going on with the next unit"));
    EXPECT_TRUE(host.Printed("Unit 3: done"));
    EXPECT_EQ(host.out.back(), "Batch ended: 3 units, 1 failed (unit 2).");
    EXPECT_TRUE(host.input.empty());
    // Each unit's name, in the messages the printer received.
    for (const char16_t* name : {u"1B130853686F702D303031", u"1B130853686F702D303032", u"1B130853686F702D303033"})
        EXPECT_EQ(std::count(host.printer.sent.begin(), host.printer.sent.end(), name), 1) << U8(name);
}

// An item the printer never answered within the time-out: a success in the status lines and
// the exit code, "unconfirmed" in the log.
TEST_F(BatchTest, AnItemWithoutAnswerIsUnconfirmed) {
    host.printer.answers[{1, u"1B1600"}] = "";
    EXPECT_EQ(Run("设置语言=西文\n", {1, 1, 1, u"log.csv"}), kExitOk);
    EXPECT_TRUE(host.Printed("设置语言成功！"));
    EXPECT_EQ(Rows(), std::vector<std::string>{"1,COM1,设置语言,西文,unconfirmed"});
}

// A write that fails after its time-out fails its item, its unit, the summary and the exit
// code, as the log says.
TEST_F(BatchTest, AWriteThatFailsAfterItsTimeOutFailsTheUnit) {
    host.input = {""};
    host.printer.failsLate = {{1, u"1B1600"}};
    EXPECT_EQ(Run("设置语言=西文\n", {1, 1, 2, u"log.csv"}), kExitRunFailed);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1,COM1,设置语言,西文,failed", "2,COM1,设置语言,西文,ok"}));
    EXPECT_TRUE(host.Printed("设置语言失败！"));
    EXPECT_TRUE(host.Printed("Unit 1: failed; going on with the next unit"));
    EXPECT_EQ(host.out.back(), "Batch ended: 2 units, 1 failed (unit 1).");
}

TEST_F(BatchTest, StatusLinesOfEachUnit) {
    host.input = {"q"};
    EXPECT_EQ(Run("设置语言=西文\n", {3, 5, 0, u""}), kExitOk);
    EXPECT_EQ(host.out, (std::vector<std::string>{"Unit 5:", "开始设置！", "进入设置模式成功！", "设置语言成功！",
                                                  "退出设置模式成功！", "设置结束！", "Unit 5: done",
                                                  U8(kNextComPrinterPrompt), "Batch ended: 1 unit, none failed."}));
    EXPECT_EQ(Rows(), std::vector<std::string>{});  // no log given
}

// Pseudo-translated, every line a batch prints is marked: none comes from outside the tables.
TEST_F(BatchTest, NoTextOutsideTheTables) {
    host.input = {"", "q"};
    host.printer.answers[{1, u"1B1600"}] = "ERROR";
    {
        const test::LanguageScope pseudo(Language::kPseudo);
        Run("设置语言=西文\n", {1, 1, 0, u"log.csv"});
    }
    ASSERT_GT(host.out.size(), 10u);
    for (const std::vector<std::string>* lines : {&host.out, &host.err}) {
        for (const std::string& line : *lines) {
            EXPECT_EQ(line.front(), '[') << line;
            EXPECT_EQ(line.back(), ']') << line;
        }
    }
}

TEST_F(BatchTest, StopsBetweenUnits) {
    const struct {
        std::deque<std::string> input;
        int units;
        int code;
    } cases[] = {
        {{"q"}, 1, kExitOk},
        {{" Q \r"}, 1, kExitOk},
        {{"<end>"}, 1, kExitOk},
        {{"", "<end>"}, 2, kExitOk},
        {{"<ctrl-c>"}, 1, kExitOk},  // Ctrl+C while waiting for the next printer: a clean stop
        {{"", "", "", "q"}, 4, kExitOk},
    };
    for (const auto& c : cases) {
        host = FakeHost();
        log.clear();
        host.input = c.input;
        EXPECT_EQ(Run("设置语言=西文\n", {1, 1, 0, u""}), c.code) << c.units;
        EXPECT_TRUE(host.Printed("Batch ended: " + std::to_string(c.units) + (c.units == 1 ? " unit" : " units") +
                                 ", none failed."))
            << host.out.back();
    }
}

// Ctrl+C during a unit: the unit ends and is logged, then the batch stops with 130. A second
// one cuts the unit short: nothing more goes to the printer.
TEST_F(BatchTest, CtrlCDuringAUnit) {
    const struct {
        const char* name;
        std::vector<int> pressAtWrite;  // a press while this write is under way (1: enter)
        size_t sent;                    // messages the printer received
        std::string said;
        std::vector<std::string> rows;
    } cases[] = {
        {"one press during the first item",
         {2},
         6,
         "Stopped by Ctrl+C after unit 1",
         {"1,COM1,清除开机LOGO,,ok", "1,COM1,设置蓝牙名称,Shop-001,ok", "1,COM1,设置蓝牙密码,****,ok",
          "1,COM1,设置语言,简体中文,ok"}},
        {"a second press cuts the unit short",
         {2, 3},
         3,  // enter, the first item, and the one cut short
         "Unit 1 was cut short by Ctrl+C: configure it again with --start 1",
         {"1,COM1,清除开机LOGO,,not sent", "1,COM1,设置蓝牙名称,Shop-001,ok", "1,COM1,设置蓝牙密码,****,failed",
          "1,COM1,设置语言,简体中文,failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = FakeHost();
        log.clear();
        int writes = 0;
        host.printer.onWrite = [&] {
            ++writes;
            for (int at : c.pressAtWrite)
                if (writes == at) host.interruption->Press();
        };
        host.input = {"", ""};
        EXPECT_EQ(Run(shop, {1, 1, 3, u"log.csv"}), kExitInterrupted);
        EXPECT_EQ(host.printer.sent.size(), c.sent);
        EXPECT_TRUE(host.Printed(c.said)) << host.out.back();
        EXPECT_FALSE(host.Printed(U8(kNextComPrinterPrompt)));
        EXPECT_EQ(Rows(), c.rows);
    }
}

// USB: after each unit the printer must go away and another come; the lookup is polled every
// 500 ms, and the log names the device each unit was.
TEST_F(BatchTest, UsbUnitsFollowTheDevice) {
    const std::string device = "\\\\?\\usb#vid_0483&pid_5720#unit#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const struct {
        const char* name;
        std::deque<bool> usb;  // the lookup's answers in turn; the last one stays
        std::deque<std::string> input;
        int64_t count;
        std::vector<std::string> said;  // lines printed, in order (others may come between)
        std::string last;
        std::vector<uint32_t> waits;
        std::vector<std::string> rows;
    } cases[] = {
        {"two units, the printer unplugged and another plugged in between",
         {true, true /* unit 1 */, true, true, false, false, false, true, true /* unit 2 */},
         {},
         2,
         {"Waiting for the printer to be disconnected (q or Ctrl+C stops the batch)",
          "Waiting for the next printer to be connected"},
         "Batch ended: 2 units, none failed.",
         {500, 500, 500, 500},  // two lookups each way
         {"1," + device + ",设置语言,西文,ok", "2," + device + ",设置语言,西文,ok"}},
        {"no printer at the start: the batch waits for one",
         {false, false, true, true},
         {""},  // a line typed while waiting changes nothing
         1,
         {"Waiting for a printer to be connected (q or Ctrl+C stops the batch)"},
         "Batch ended: 1 unit, none failed.",
         {500},
         {"1," + device + ",设置语言,西文,ok"}},
        {"q while waiting for the first printer", {false}, {"x", "q"}, 1, {}, "Batch ended: 0 units.", {500, 500}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = FakeHost();
        log.clear();
        host.usb = c.usb;
        host.input = c.input;
        EXPECT_EQ(Run("设置语言=西文\n", {0, 1, c.count, u"log.csv"}), kExitOk);
        auto from = host.out.begin();
        for (const std::string& line : c.said) {
            from = std::find(from, host.out.end(), line);
            EXPECT_NE(from, host.out.end()) << line;
        }
        EXPECT_EQ(host.out.back(), c.last);
        EXPECT_EQ(host.waits, c.waits);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// A unit whose values the panel would refuse stops the batch before it is sent.
TEST_F(BatchTest, RefusedExpansions) {
    const std::string nfc = "设置NFC校验密码=12345{n}\n";  // six characters up to unit 9
    host.input = {"", ""};
    EXPECT_EQ(Run(nfc, {1, 9, 3, u"log.csv"}), kExitRunFailed);
    EXPECT_EQ(host.err,
              (std::vector<std::string>{
                  "unit 10: shop.qdrprofile line 1: 设置NFC校验密码: 输入失败: 超过限制长度（最多 6 个字符）"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"9,COM1,设置NFC校验密码,****,ok"}));
    EXPECT_EQ(host.printer.unit, 1);

    host = FakeHost();
    log.clear();
    EXPECT_EQ(Run(nfc, {1, 10, 3, u"log.csv"}), kExitUsage);  // before the first unit
    EXPECT_EQ(host.printer.unit, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(BatchTest, ALogThatCannotBeWrittenStopsTheBatch) {
    logFails = true;
    host.input = {"", ""};
    EXPECT_EQ(Run("设置语言=西文\n", {1, 1, 3, u"审计.csv"}), kExitRunFailed);
    EXPECT_EQ(host.err, (std::vector<std::string>{"cannot write to the audit log 审计.csv; the batch stops"}));
    EXPECT_EQ(host.printer.unit, 1);
}

// What each press does, from a script of the program's steps: "claim" (set or set --batch
// starts), "set" (a plain set's run begins), "unit" (a batch's unit begins), "end" (the run
// ends), "^C" (a press, whose effect is written after it).
TEST(CtrlC, PressPolicy) {
    using E = PressEffect;
    const struct {
        const char* name;
        std::vector<std::pair<std::string, E>> steps;
        bool interrupted;  // the run under way or the last one
        bool cutShort;
    } cases[] = {
        {"a command that does not claim presses", {{"^C", E::kNotOurs}}, false, false},
        {"set: a press during the run cuts it short",
         {{"claim", E::kNone}, {"set", E::kNone}, {"^C", E::kCutShort}, {"^C", E::kNone}, {"end", E::kNone}},
         true,
         true},
        {"set: a press after the run changes nothing",
         {{"claim", E::kNone}, {"set", E::kNone}, {"end", E::kNone}, {"^C", E::kStop}},
         false,
         false},
        {"set: a press before the run", {{"claim", E::kNone}, {"^C", E::kStop}, {"set", E::kNone}}, false, false},
        {"batch: between units a press stops", {{"claim", E::kNone}, {"^C", E::kStop}}, false, false},
        {"batch: one press during a unit lets it finish",
         {{"claim", E::kNone}, {"unit", E::kNone}, {"^C", E::kStopAfterRun}, {"end", E::kNone}},
         true,
         false},
        {"batch: a second press cuts the unit short",
         {{"claim", E::kNone}, {"unit", E::kNone}, {"^C", E::kStopAfterRun}, {"^C", E::kCutShort}, {"^C", E::kNone}},
         true,
         true},
        {"batch: presses between units do not count for the next",
         {{"claim", E::kNone},
          {"unit", E::kNone},
          {"end", E::kNone},
          {"^C", E::kStop},
          {"unit", E::kNone},
          {"^C", E::kStopAfterRun}},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PressPolicy policy;
        for (const auto& [step, effect] : c.steps) {
            if (step == "claim") policy.Claim();
            else if (step == "set") policy.RunBegins(1);
            else if (step == "unit") policy.RunBegins(2);
            else if (step == "end") policy.RunEnds();
            else {
                const PressOutcome outcome = policy.Press();
                EXPECT_EQ(outcome.effect, effect) << step;
                const bool told = effect == E::kStopAfterRun || (effect == E::kCutShort && c.name[0] == 'b');
                EXPECT_EQ(!outcome.message.empty(), told) << U8(outcome.message);
            }
        }
        EXPECT_EQ(policy.RunInterrupted(), c.interrupted);
        EXPECT_EQ(policy.CutShort(), c.cutShort);
    }
}

// An atomic that lets a test run something just before one of its operations, to interleave
// two calls of the policy deterministically (the console runs each press's handler on a
// thread of its own).
struct Interleaving {
    static inline int operations = 0;  // counted while a step is armed
    static inline int at = -1;         // the operation before which the step runs
    static inline std::function<void()> step;
    static void Before() {
        if (!step || operations++ != at) return;
        const std::function<void()> run = std::move(step);
        step = nullptr;
        run();
    }
};

template <typename T>
class SteppedAtomic {
public:
    SteppedAtomic(T value) : value_(value) {}  // NOLINT: as std::atomic
    T load() const {
        Interleaving::Before();
        return value_.load();
    }
    void store(T value) {
        Interleaving::Before();
        value_.store(value);
    }
    SteppedAtomic& operator=(T value) {
        store(value);
        return *this;
    }
    T operator++() {
        Interleaving::Before();
        return ++value_;
    }
    bool compare_exchange_weak(T& expected, T desired) {
        Interleaving::Before();
        return value_.compare_exchange_strong(expected, desired);
    }

private:
    std::atomic<T> value_;
};

// Two presses whose handlers overlap, the second one run before each operation of the first in
// turn: whatever the interleaving, both count, and the run is cut short (a batch's unit by the
// second press) with "stopping at once" said once.
TEST(CtrlC, OverlappingPressesAreNeverLost) {
    using Policy = BasicPressPolicy<SteppedAtomic>;
    for (const int toCutShort : {1, 2}) {
        for (int at = 0; at < 16; ++at) {
            SCOPED_TRACE(std::to_string(toCutShort) + " to cut short, the second press before operation " +
                         std::to_string(at));
            Policy policy;
            policy.Claim();
            policy.RunBegins(toCutShort);
            PressOutcome second{};
            bool secondRan = false;
            Interleaving::operations = 0;
            Interleaving::at = at;
            Interleaving::step = [&] {
                second = policy.Press();
                secondRan = true;
            };
            const PressOutcome first = policy.Press();
            Interleaving::step = nullptr;
            if (!secondRan) second = policy.Press();  // the first had no operation left

            EXPECT_EQ(policy.PressCount(), 2);
            EXPECT_TRUE(policy.RunInterrupted());
            EXPECT_TRUE(policy.CutShort());
            const int cuts = (first.effect == PressEffect::kCutShort) + (second.effect == PressEffect::kCutShort);
            EXPECT_EQ(cuts, 1);
            const int atOnce = (first.message == kStopAtOnceMessage) + (second.message == kStopAtOnceMessage);
            EXPECT_EQ(atOnce, toCutShort == 2 ? 1 : 0);
        }
    }
}

// The channel registered for a run is cancelled by the press that cuts the run short, at once
// when it is registered after that press, and never once its registration has gone.
TEST(CtrlC, TheCutShortCancelsTheRegisteredChannel) {
    const struct {
        const char* name;
        int toCutShort;
        int pressesBefore, pressesDuring, pressesAfter;  // around the channel's registration
        int cancels;
    } cases[] = {
        {"set: a press during the registration", 1, 0, 1, 0, 1},
        {"set: a press before the channel was there", 1, 1, 0, 0, 1},
        {"batch: one press lets the unit go on", 2, 0, 1, 0, 0},
        {"batch: the second press cancels, once", 2, 0, 3, 0, 1},
        {"batch: one press before and one during", 2, 1, 1, 0, 1},
        {"presses after the registration went", 1, 0, 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleInterruption interruption;
        interruption.Claim();
        interruption.RunBegins(c.toCutShort);
        int cancels = 0;
        for (int i = 0; i < c.pressesBefore; ++i) interruption.Press();
        {
            const ConsoleInterruption::CancelOnCutShort registration(interruption, [&cancels] { ++cancels; });
            for (int i = 0; i < c.pressesDuring; ++i) interruption.Press();
        }
        for (int i = 0; i < c.pressesAfter; ++i) interruption.Press();
        EXPECT_EQ(cancels, c.cancels);
    }
}

TEST(AuditLog, FieldsAndRows) {
    const struct {
        std::string text, field;
    } fields[] = {
        {"Shop-001", "Shop-001"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"", ""},
        {"简体中文", "简体中文"},
    };
    for (const auto& f : fields) EXPECT_EQ(CsvField(f.text), f.field);
    EXPECT_EQ(AuditRow(u"2026-05-01T14:03:07+08:00", 12, u"COM1", u"下载位图", u"第一张,a \"b\".bmp", kResultNotSent),
              "2026-05-01T14:03:07+08:00,12,COM1,下载位图,\"第一张,a \"\"b\"\".bmp\",not sent\r\n");
}

TEST(AuditLog, ReadingAnExistingLog) {
    const std::string start(kAuditLogStart);
    const auto row = [](int64_t unit, std::string_view result = kResultOk) {
        return AuditRow(u"t", unit, u"COM1", u"设置蓝牙名称", u"x", result);
    };
    const std::string rows =
        AuditRow(u"t", 7, u"COM1", u"设置蓝牙名称", u"a,\"b\"\r\nc", kResultOk) + row(8, kResultFailed);
    const struct {
        std::string bytes;
        bool ok;
        int64_t last;
        std::vector<int> torn;
        std::string error;
    } cases[] = {
        {"", true, 0, {}, ""},
        {start, true, 0, {}, ""},
        {start.substr(3), true, 0, {}, ""},  // no byte-order mark
        {start + rows, true, 8, {}, ""},
        {start + rows + "\r\n", true, 8, {}, ""},
        {start + row(9, kResultUnconfirmed), true, 9, {}, ""},
        // A unit configured again later (--start 3) does not move the resumption back.
        {start + row(8) + row(3), true, 8, {}, ""},
        // A row torn in its unit number ("12" cut to "1"): resumed after unit 12, not 1.
        {start + row(11) + row(12) + "2026-05-01T14:03:07+08:00,1", true, 12, {4}, ""},
        // Cut within its result, and followed by the rows of a later batch.
        {start + row(5) + "t,6,COM1,设置语言,西文,fai\r\n" + row(6), true, 6, {3}, ""},
        {start + row(5) + "t,6,COM1,设置语言,西", true, 5, {3}, ""},
        {start + row(5) + "t,6,COM1,设置语言,西文,ok\r", true, 6, {}, ""},  // cut between CR and LF
        {start + "2026-05", true, 0, {2}, ""},
        {"name,phone\r\nA,1\r\n",
         false,
         0,
         {},
         "is not an audit log of qdrset: its first line is not time,unit,port,item,value,result"},
        {start + "t,x,COM1,i,v,ok\r\n", false, 0, {}, "line 2 is not a row of an audit log: its unit is not a number"},
        {start + rows + "t,9,COM1,i,v,done\r\n",
         false,
         0,
         {},
         "line 5 is not a row of an audit log: its result is not one of ok, failed, not sent, unconfirmed"},
        {start + "t,9,COM1,i,v,ok,more\r\n",
         false,
         0,
         {},
         "line 2 is not a row of an audit log: it has 7 fields, not 6"},
    };
    for (const auto& c : cases) {
        AuditLogReading reading;
        reading.lastUnit = -1;
        std::u16string error;
        EXPECT_EQ(ReadAuditLog(c.bytes, reading, error), c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(reading.lastUnit, c.last) << c.bytes;
            EXPECT_EQ(reading.tornLines, c.torn) << c.bytes;
        }
        EXPECT_EQ(U8(error), c.error);
    }
}

// The rows the line's database gets: the complete ones, numbered among themselves.
TEST(AuditLog, RowsWithTheirPlaces) {
    const std::string start(kAuditLogStart);
    const std::string quoted = AuditRow(u"t1", 7, u"COM1", u"设置蓝牙名称", u"a,\"b\"\r\nc", kResultOk);
    const std::string later = AuditRow(u"t2", 8, u"COM2", u"设置语言", u"简体中文", kResultFailed);
    const std::vector<LogRow> rows = AuditLogRows(start + quoted + "t,6,COM1,设置语言,西文,fai\r\n" + later);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].place, 1);
    EXPECT_EQ(rows[0].value, u"a,\"b\"\r\nc");
    EXPECT_EQ(rows[1].place, 2);
    EXPECT_EQ(rows[1].unit, 8);
    EXPECT_EQ(rows[1].port, u"COM2");
    EXPECT_EQ(rows[1].result, u"failed");
    // Rows alone, as a unit's are appended.
    EXPECT_EQ(AuditLogRows(later).size(), 1u);
    EXPECT_TRUE(AuditLogRows(start).empty());
}

// Rows appended after the lead make a log that reads back with those rows.
TEST(AuditLog, LeadBeforeAppendedRows) {
    const std::string start(kAuditLogStart);
    const std::string header = start.substr(3);
    const std::string row = AuditRow(u"t", 4, u"COM1", u"设置语言", u"西文", kResultOk);
    const struct {
        std::string existing;
        std::string lead;
    } cases[] = {
        {"", start},
        {"\xEF\xBB\xBF", header},  // saved empty by a spreadsheet program
        {"\r\n\r\n", header},      // blank lines only
        {"\xEF\xBB\xBF\r\n", header},
        {start, ""},
        {start + row, ""},
        {start + row.substr(0, row.size() - 2), "\r\n"},  // torn last row
        {start + row.substr(0, row.size() - 1), "\n"},    // cut between its CR and LF
        {start + "t,8,COM1,x,\"torn, within", "\"\r\n"},  // cut within a quoted value
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AuditLogLead(c.existing), c.lead) << c.existing;
        const std::string grown = c.existing + AuditLogLead(c.existing) + row;
        AuditLogReading reading;
        std::u16string error;
        EXPECT_TRUE(ReadAuditLog(grown, reading, error)) << grown << U8(error);
        EXPECT_EQ(reading.lastUnit, 4) << grown;
    }
}

TEST(AuditLog, IsoLocalTime) {
    EXPECT_EQ(U8(IsoLocalTime(2026, 5, 1, 14, 3, 7, 480)), "2026-05-01T14:03:07+08:00");
    EXPECT_EQ(U8(IsoLocalTime(2026, 12, 31, 23, 59, 59, -330)), "2026-12-31T23:59:59-05:30");
    EXPECT_EQ(U8(IsoLocalTime(2026, 1, 2, 3, 4, 5, 0)), "2026-01-02T03:04:05+00:00");
}

}  // namespace
}  // namespace qdr::cli
