#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "catalog_fixture.h"
#include "core/command.h"
#include "core/setting_run.h"
#include "core/text.h"

namespace qdr {
namespace {

// A printer as a script: the answer to each message (by its hex), "OK" by default.
class ScriptedChannel final : public PrinterChannel {
public:
    bool openFails = false;
    // "" = no answer; "<fail>" = read fails; "<framing>", "<parity>", "<overrun>" = read fails
    // with that line error
    std::map<std::u16string, std::string> answers;
    std::map<std::u16string, int32_t> writeResults;  // a short write, or -1: a failed one
    std::set<std::u16string> underWay;               // writes still in the system after their wait
    std::deque<common::Status> lateWrites;           // how those writes end, told at the next read
    std::u16string tellLateAt;                       // or at the read after this message ("<close>": at Close)
    std::vector<std::u16string> written;
    std::vector<PrinterPort> opened;
    int closes = 0;
    uint32_t lineErrors = 0;

    common::Status Open(const PrinterPort& port) override {
        opened.push_back(port);
        lineErrors = 0;
        underWayWritten_ = false;
        return openFails ? common::Failed(u"CreateFileW", 2) : common::Succeeded();
    }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t, int32_t) override {
        last_ = BytesToHexText(bytes, static_cast<size_t>(length));
        written.push_back(last_);
        Transfer sent;
        if (underWay.count(last_)) {
            underWayWritten_ = true;
            sent.pending = length;
            return sent;
        }
        auto w = writeResults.find(last_);
        sent.done = w == writeResults.end() ? length : w->second;
        if (sent.done < 0) sent = Transfer{0, 0, common::Failed(u"WriteFile", 1167)};
        return sent;
    }
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t) override {
        if (tellLateAt.empty() || tellLateAt == last_) TellLateWrites();
        auto a = answers.find(last_);
        const std::string answer = a == answers.end() ? "OK" : a->second;
        const Transfer failed{0, 0, common::Failed(u"ReadFile", 1117)};
        if (answer == "<fail>") return failed;
        if (answer == "<framing>" || answer == "<parity>" || answer == "<overrun>") {
            lineErrors |= answer == "<framing>" ? kLineFraming : answer == "<parity>" ? kLineParity : kLineOverrun;
            return failed;
        }
        const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(answer.size()));
        std::copy(answer.begin(), answer.begin() + n, buffer);
        return Transfer{n, 0, {}};
    }
    void Close() override {
        ++closes;
        if (tellLateAt == u"<close>") TellLateWrites();
    }
    uint32_t LineErrors() const override { return lineErrors; }
    bool Cancelled() const override { return cancelled; }
    bool cancelled = false;
    std::vector<common::Status> TakeLateWrites() override {
        std::vector<common::Status> told;
        told.swap(told_);
        return told;
    }

private:
    // A write's end can be told only once it has been written.
    void TellLateWrites() {
        if (!underWayWritten_) return;
        told_.insert(told_.end(), lateWrites.begin(), lateWrites.end());
        lateWrites.clear();
    }

    std::u16string last_;
    std::vector<common::Status> told_;
    bool underWayWritten_ = false;
};

class Lines final : public StatusSink {
public:
    std::vector<std::u16string> lines;
    void Line(std::u16string_view text) override { lines.emplace_back(text); }
};

// The record's items as "NAME ok", "NAME unconfirmed" or "NAME failed", in the order sent.
// The record's items with their outcomes, and its failed setting-mode steps where they stand.
std::vector<std::u16string> Results(const RunRecord& record) {
    std::vector<std::u16string> results;
    const auto failedStep = [&](RunStep step) {
        const RunRecord::Step* entry = record.FindStep(step);
        if (entry && entry->outcome == ItemOutcome::kFailed)
            results.push_back(std::u16string(RunStepItem(step)) + u" failed");
    };
    failedStep(RunStep::kEnterSettingMode);
    for (const RunRecord::Item& item : record.Items()) {
        const char16_t* word = item.outcome == ItemOutcome::kOk            ? u" ok"
                               : item.outcome == ItemOutcome::kUnconfirmed ? u" unconfirmed"
                                                                           : u" failed";
        results.push_back(item.name + word);
    }
    failedStep(RunStep::kExitSettingMode);
    return results;
}

class SettingRunTest : public ::testing::Test {
protected:
    ScriptedChannel channel;
    Lines sink;
    SettingCatalog runCatalog = test::BuiltIn();
    std::vector<uint32_t> sleeps;
    SettingRun run{channel, sink, runCatalog, [this](uint32_t ms) { sleeps.push_back(ms); }};

    // The job's items with their values collected from entries.
    SettingCatalog Job(std::initializer_list<std::pair<std::u16string, PanelEntry>> entries) {
        SettingCatalog job;
        for (const auto& [name, entry] : entries) {
            SettingItem item = test::Item(name);
            EXPECT_EQ(CollectValue(item, entry), CollectResult::Ok) << Utf16ToUtf8(name);
            job.Put(name, item);
        }
        return job;
    }
    static PanelEntry Pick(std::u16string choice) { return PanelEntry{u"", {std::move(choice)}, nullptr}; }
    static PanelEntry Type(std::u16string text) { return PanelEntry{std::move(text), {}, nullptr}; }
};

// A message that takes the line longer than the answer's read allows: the wait before its answer
// starts once the line can have carried it (waited for in slices of 250 ms), so that the answer
// is not missed and the next message does not reach the printer while it is still receiving
// this one. At 110 baud two bytes take 181 ms and eleven 1000 ms; on USB, and at 19200 (below),
// there is no such wait; a cancelled channel is not waited for.
TEST_F(SettingRunTest, TheAnswerWaitStartsWhenTheLineHasCarriedTheMessage) {
    const SettingCatalog job = Job({{u"设置蓝牙名称", Type(u"Shop-001")}});
    EXPECT_TRUE(run.Run(job, 3, 110).Succeeded());
    EXPECT_EQ(channel.written, (std::vector<std::u16string>{u"1B09", u"1B130853686F702D303031", u"1B15"}));
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{181, 500, 250, 250, 250, 250, 500, 181}));
    sleeps.clear();
    EXPECT_TRUE(run.Run(job, 0, 110).Succeeded());
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{500, 500}));
    sleeps.clear();
    channel.cancelled = true;
    run.Run(job, 3, 110);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{500, 500}));
}

TEST_F(SettingRunTest, SettingModeAroundItsItemsThenTheOthersInKeyOrder) {
    const SettingCatalog job = Job({{u"清除开机LOGO", Type(u"")},
                                    {u"设置语言", Pick(u"简体中文")},
                                    {u"设置蓝牙类型", Pick(u"打印机类型")},
                                    {u"设置打印浓度", Pick(u"3")}});
    EXPECT_TRUE(run.Run(job, 3, 19200).Succeeded());
    EXPECT_EQ(sink.lines,
              (std::vector<std::u16string>{u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！",
                                           u"退出设置模式成功！", u"清除开机LOGO成功！", u"设置蓝牙类型成功！"}));
    EXPECT_EQ(channel.written, (std::vector<std::u16string>{u"1B09", u"1BFD02", u"1B1601", u"1B15", u"1D284C02003130",
                                                            u"1B1406303430363830"}));
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{500, 500, 500}));  // enter and the setting-mode items only
    ASSERT_EQ(channel.opened.size(), 1u);
    EXPECT_EQ(channel.opened[0].kind, kPortCom);
    EXPECT_EQ(channel.opened[0].baudRate, 19200);
    EXPECT_EQ(channel.opened[0].number, 3);
    EXPECT_EQ(channel.closes, 1);
}

TEST_F(SettingRunTest, NoSettingModeWithoutItsItemsAndUsbForPortZero) {
    EXPECT_TRUE(run.Run(Job({{u"打印位图", Pick(u"第一张")}, {u"清除开机LOGO", Type(u"")}}), 0, 115200).Succeeded());
    EXPECT_EQ(channel.written, (std::vector<std::u16string>{u"1C5000", u"1D284C02003130"}));
    EXPECT_EQ(channel.opened[0].kind, kPortUsb);
    EXPECT_EQ(channel.opened[0].baudRate, 9600);
    EXPECT_EQ(channel.opened[0].number, 0);
}

TEST_F(SettingRunTest, AFailedSettingModeItemStopsTheDeferredOnesButNotTheOthers) {
    channel.answers[u"1B1601"] = "ERROR";
    const RunRecord record = run.Run(Job({{u"设置语言", Pick(u"简体中文")},
                                          {u"设置打印浓度", Pick(u"3")},
                                          {u"设置打印速度", Pick(u"2")},
                                          {u"清除开机LOGO", Type(u"")}}),
                                     1, 9600);
    EXPECT_FALSE(record.Succeeded());
    EXPECT_EQ(sink.lines,
              (std::vector<std::u16string>{u"进入设置模式成功！", u"设置打印浓度成功！", u"设置打印速度成功！",
                                           u"设置语言失败！", u"退出设置模式成功！"}));
    // Items are reported as judged; the deferred one was never sent.
    EXPECT_EQ(Results(record),
              (std::vector<std::u16string>{u"设置打印浓度 ok", u"设置打印速度 ok", u"设置语言 failed"}));
    EXPECT_EQ(channel.closes, 1);
}

TEST_F(SettingRunTest, AFailedDeferredItemStopsTheRest) {
    channel.answers[u"1C5000"] = "ERROR";
    const RunRecord record = run.Run(Job({{u"打印位图", Pick(u"第一张")}, {u"清除开机LOGO", Type(u"")}}), 1, 9600);
    EXPECT_FALSE(record.Succeeded());
    EXPECT_EQ(sink.lines, (std::vector<std::u16string>{u"打印位图失败！"}));
    EXPECT_EQ(Results(record), (std::vector<std::u16string>{u"打印位图 failed"}));
}

TEST_F(SettingRunTest, EnterAndExitFailures) {
    channel.writeResults[u"1B09"] = 1;  // short write
    EXPECT_FALSE(run.Run(Job({{u"设置语言", Pick(u"西文")}}), 1, 9600).Succeeded());
    EXPECT_EQ(sink.lines, (std::vector<std::u16string>{u"进入设置模式失败！"}));
    EXPECT_EQ(channel.written.size(), 1u);

    sink.lines.clear();
    channel.writeResults = {{u"1B15", -1}};  // a failed write
    EXPECT_FALSE(run.Run(Job({{u"设置语言", Pick(u"西文")}, {u"清除开机LOGO", Type(u"")}}), 1, 9600).Succeeded());
    EXPECT_EQ(sink.lines,
              (std::vector<std::u16string>{u"进入设置模式成功！", u"设置语言成功！", u"退出设置模式失败！"}));
    EXPECT_EQ(channel.closes, 2);
}

TEST_F(SettingRunTest, ChannelThatDoesNotOpen) {
    channel.openFails = true;
    EXPECT_FALSE(run.Run(Job({{u"设置语言", Pick(u"西文")}}), 4, 9600).Succeeded());
    EXPECT_EQ(sink.lines, (std::vector<std::u16string>{u"打印机未连接！"}));
    EXPECT_TRUE(channel.written.empty());
}

TEST_F(SettingRunTest, MissingSettingModeCommandsSendNothingAndSucceed) {
    runCatalog.clear();  // the run's catalogue could not be loaded
    EXPECT_TRUE(run.Run(Job({{u"设置语言", Pick(u"西文")}}), 1, 9600).Succeeded());
    EXPECT_EQ(sink.lines,
              (std::vector<std::u16string>{u"进入设置模式成功！", u"设置语言成功！", u"退出设置模式成功！"}));
    EXPECT_EQ(channel.written, (std::vector<std::u16string>{u"", u"1B1600", u""}));
}

// A framing or parity error points at the port's settings, once per run, after the line of
// the step that failed.
TEST_F(SettingRunTest, LineErrorsPointAtThePortSettingsOncePerRun) {
    const std::u16string line(u"串口通信错误，请检查波特率和串口参数！");
    const struct {
        const char* name;
        std::map<std::u16string, std::string> answers;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"framing on an item",
         {{u"1BFD02", "<framing>"}},
         {u"进入设置模式成功！", u"设置打印浓度失败！", line, u"设置语言成功！", u"退出设置模式成功！"}},
        {"parity on two items",
         {{u"1BFD02", "<parity>"}, {u"1B1600", "<parity>"}},
         {u"进入设置模式成功！", u"设置打印浓度失败！", line, u"设置语言失败！", u"退出设置模式成功！"}},
        {"an overrun has no line",
         {{u"1BFD02", "<overrun>"}},
         {u"进入设置模式成功！", u"设置打印浓度失败！", u"设置语言成功！", u"退出设置模式成功！"}},
        {"met on the enter's ignored answer, shown at the first failure",
         {{u"1B09", "<framing>"}, {u"1B1600", "ERROR"}},
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言失败！", line, u"退出设置模式成功！"}},
        {"met where nothing fails",
         {{u"1B15", "<framing>"}},
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"退出设置模式成功！",
          u"清除开机LOGO成功！"}},
        {"on the item after setting mode",
         {{u"1D284C02003130", "<parity>"}},
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"退出设置模式成功！", u"清除开机LOGO失败！",
          line}},
    };
    const SettingCatalog job =
        Job({{u"设置打印浓度", Pick(u"3")}, {u"设置语言", Pick(u"西文")}, {u"清除开机LOGO", Type(u"")}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel.answers = c.answers;
        for (int pass = 0; pass < 2; ++pass) {  // once in each run
            sink.lines.clear();
            run.Run(job, 1, 9600);
            EXPECT_EQ(sink.lines, c.lines);
        }
    }
}

TEST_F(SettingRunTest, JudgingAnswers) {
    using O = ItemOutcome;
    const struct {
        std::string answer;
        ItemOutcome outcome;
    } cases[] = {
        {"OK", O::kOk},         {"OK\r\n", O::kOk},
        {"ERROR", O::kFailed},  {"OK ERROR", O::kFailed},
        {"ok", O::kFailed},     {"", O::kUnconfirmed},  // no answer within the time-out
        {"<fail>", O::kFailed}, {std::string("O\0K", 3), O::kFailed},
        {"xxOKxx", O::kOk},
    };
    const SettingItem item = *Job({{u"设置语言", Pick(u"西文")}}).Find(u"设置语言");
    for (const auto& c : cases) {
        channel.answers[u"1B1600"] = c.answer;
        EXPECT_EQ(run.Exchange(item, 0, u"OK"), c.outcome) << c.answer;
        // Answers to enter and exit are not judged.
        EXPECT_EQ(run.Exchange(item, 0, u""), O::kOk) << c.answer;
    }
}

// What the printer never confirmed is told apart in the record, while the status lines and the
// run's result stay those of a success.
TEST_F(SettingRunTest, UnconfirmedItems) {
    const SettingCatalog job = Job({{u"设置打印浓度", Pick(u"3")}, {u"设置语言", Pick(u"西文")}});
    const std::vector<std::u16string> allWell = {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！",
                                                 u"退出设置模式成功！"};
    const struct {
        const char* name;
        std::map<std::u16string, std::string> answers;
        std::set<std::u16string> underWay;
        std::deque<common::Status> lateWrites;
        std::vector<std::u16string> results;
    } cases[] = {
        {"no answer within the time-out", {{u"1B1600", ""}}, {}, {}, {u"设置打印浓度 ok", u"设置语言 unconfirmed"}},
        // A write still under way after its wait is not counted as done.
        {"a write under way that ends well, without an answer",
         {{u"1BFD02", ""}},
         {u"1BFD02"},
         {common::Succeeded()},
         {u"设置打印浓度 unconfirmed", u"设置语言 ok"}},
        // The printer answered after all: its answer confirms the item.
        {"a write under way, then the answer",
         {},
         {u"1BFD02"},
         {common::Succeeded()},
         {u"设置打印浓度 ok", u"设置语言 ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel.answers = c.answers;
        channel.underWay = c.underWay;
        channel.lateWrites = c.lateWrites;
        sink = Lines();
        const RunRecord record = run.Run(job, 1, 9600);
        EXPECT_TRUE(record.Succeeded());
        EXPECT_EQ(sink.lines, allWell);
        EXPECT_EQ(Results(record), c.results);
    }
}

// A write still under way after its wait that fails later fails its item everywhere: the
// record, the run's result, and a failure line when it is learnt (in place of the item's line
// when that has not been shown yet). As any failed setting-mode item, it stops the items after
// setting mode.
TEST_F(SettingRunTest, AWriteThatFailsAfterItsTimeOutFailsTheItem) {
    const SettingCatalog job =
        Job({{u"设置打印浓度", Pick(u"3")}, {u"设置语言", Pick(u"西文")}, {u"清除开机LOGO", Type(u"")}});
    const std::u16string density = u"1BFD02", logo = u"1D284C02003130", enter = u"1B09", exit = u"1B15";
    const struct {
        const char* name;
        std::u16string underWay;  // the write that fails after its wait; no answer comes to it
        std::u16string toldAt;    // where its failure is learnt (see ScriptedChannel::tellLateAt)
        std::vector<std::u16string> lines;
        std::vector<std::u16string> results;
    } cases[] = {
        {"learnt at its own read",
         density,
         u"",
         {u"进入设置模式成功！", u"设置打印浓度失败！", u"设置语言成功！", u"退出设置模式成功！"},
         {u"设置打印浓度 failed", u"设置语言 ok"}},
        {"learnt at the next item's read",
         density,
         u"1B1600",
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置打印浓度失败！", u"设置语言成功！",
          u"退出设置模式成功！"},
         {u"设置打印浓度 failed", u"设置语言 ok"}},
        {"learnt at the exit command",
         density,
         u"1B15",
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"设置打印浓度失败！",
          u"退出设置模式成功！"},
         {u"设置打印浓度 failed", u"设置语言 ok"}},
        // The setting-mode commands are steps of the record: a printer that never left setting
        // mode may not keep its settings, so a late failure of either fails the run.
        {"the exit command's, learnt at its own read",
         exit,
         u"",
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"退出设置模式失败！"},
         {u"设置打印浓度 ok", u"设置语言 ok", u"退出设置模式 failed"}},
        {"the exit command's, learnt when the channel closes",
         exit,
         u"<close>",
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"退出设置模式成功！", u"清除开机LOGO成功！",
          u"退出设置模式失败！"},
         {u"设置打印浓度 ok", u"设置语言 ok", u"清除开机LOGO ok", u"退出设置模式 failed"}},
        {"the enter command's, learnt at the first item's read",
         enter,
         u"1BFD02",
         {u"进入设置模式成功！", u"进入设置模式失败！", u"设置打印浓度成功！", u"设置语言成功！",
          u"退出设置模式成功！"},
         {u"进入设置模式 failed", u"设置打印浓度 ok", u"设置语言 ok"}},
        {"the last item's, learnt when the channel closes",
         logo,
         u"<close>",
         {u"进入设置模式成功！", u"设置打印浓度成功！", u"设置语言成功！", u"退出设置模式成功！", u"清除开机LOGO成功！",
          u"清除开机LOGO失败！"},
         {u"设置打印浓度 ok", u"设置语言 ok", u"清除开机LOGO failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel.answers = {{c.underWay, ""}};
        channel.underWay = {c.underWay};
        channel.lateWrites = {common::Failed(u"GetOverlappedResult", 1167)};
        channel.tellLateAt = c.toldAt;
        sink = Lines();
        const RunRecord record = run.Run(job, 1, 9600);
        EXPECT_FALSE(record.Succeeded());
        EXPECT_EQ(sink.lines, c.lines);
        EXPECT_EQ(Results(record), c.results);
        EXPECT_TRUE(channel.lateWrites.empty());
    }
}

}  // namespace
}  // namespace qdr
