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
#include "qdrset/core/exit_codes.h"
#include "station/audit_log.h"
#include "station/interruption.h"
#include "station/numbering.h"
#include "refusing_numbering.h"

namespace qdr::cli {
namespace {

using namespace qdr::station;

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

std::string CsvRow(std::u16string_view time, int64_t unit, std::u16string_view port, std::u16string_view item,
                   std::u16string_view value, std::string_view result) {
    return CsvAuditRow(AuditRow{std::u16string(time), unit, std::u16string(port), std::u16string(item),
                                std::u16string(value), result});
}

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

// The unit's port channel over the test's printer: cancelled by the request that cuts the unit
// short (the channel stack registers it), it refuses every transfer from then on, as a
// cancelled port channel does.
class CancellableChannel final : public PrinterChannel {
public:
    static constexpr unsigned long kCancelled = 995;  // ERROR_OPERATION_ABORTED
    explicit CancellableChannel(PrinterChannel& inner) : inner_(inner) {}
    common::Status Open(const PrinterPort& port) override {
        return cancelled_ ? common::Failed(u"Open", kCancelled) : inner_.Open(port);
    }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override {
        return cancelled_ ? Transfer{0, 0, common::Failed(u"WriteFile", kCancelled)}
                          : inner_.WriteChunked(bytes, length, timeoutMs, chunkSize);
    }
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override {
        return cancelled_ ? Transfer{0, 0, common::Failed(u"ReadFile", kCancelled)}
                          : inner_.Read(buffer, capacity, timeoutMs);
    }
    void Close() override { inner_.Close(); }
    std::vector<common::Status> TakeLateWrites() override { return inner_.TakeLateWrites(); }
    void Cancel() override { cancelled_ = true; }
    bool Cancelled() const override { return cancelled_; }

private:
    PrinterChannel& inner_;
    std::atomic<bool> cancelled_{false};
};

// The console, the USB lookup, Ctrl+C and the clock as a script. The clock moves on by each
// wait's time.
class FakeHost final : public BatchHost {
public:
    std::vector<std::string> out, err;
    std::deque<std::string> input;  // lines typed; "<end>" closes the input, "<ctrl-c>" is a press
    // Answers of the USB lookup in turn (the last one stays): a printer connected, none, or a
    // poll that could not list the printers.
    enum class Usb { kConnected, kNone, kUnlisted };
    std::deque<Usb> usb;
    std::vector<uint32_t> waits;
    std::shared_ptr<Interruption> interruption = std::make_shared<Interruption>();
    FakePrinter printer;
    double clock = 0;

    void Out(std::u16string_view line) override { out.push_back(U8(line)); }
    void Err(std::u16string_view line) override { err.push_back(U8(line)); }
    UsbPoll PollUsb() override {
        const Usb now = usb.empty() ? Usb::kNone : usb.front();
        if (usb.size() > 1) usb.pop_front();
        UsbPoll poll;
        poll.listed = now != Usb::kUnlisted;
        if (now == Usb::kConnected)
            poll.ready.push_back({u"\\\\?\\usb#vid_0483&pid_5720#unit#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", 3});
        return poll;
    }
    Input WaitForLine(std::u16string& line, uint32_t ms) override {
        waits.push_back(ms);
        clock += ms / 1000.0;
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
    void Pause(uint32_t ms) override {
        waits.push_back(ms);
        clock += ms / 1000.0;
    }
    Interruption& StopRequests() override { return *interruption; }
    std::unique_ptr<PrinterChannel> NewChannel(const UnitPort&) override {
        ++printer.unit;
        return std::make_unique<CancellableChannel>(printer);
    }
    void Sleep(uint32_t) override {}
    std::u16string Now() override { return u"2026-05-01T14:03:07+08:00"; }
    double Seconds() override { return clock; }
    std::u16string FailureText(const common::Status&) override { return u"the system's reason"; }

    bool Printed(const std::string& line) const { return std::find(out.begin(), out.end(), line) != out.end(); }
};

class BatchTest : public ::testing::Test {
protected:
    // A batch on COM`port` (0: USB) from unit `start`, `count` units (0: until stopped), with a
    // log when `logName` is given.
    int Run(const std::string& profile, int32_t port, int64_t start, int64_t count, const std::u16string& logName) {
        std::vector<JobEntry> job;
        std::u16string error;
        EXPECT_TRUE(ProfileJobEntries(u"shop.qdrprofile", profile, job, error)) << U8(error);
        CsvAuditRecord record([this](std::string_view rows) {
            if (logFails) return false;
            log += rows;
            return true;
        });
        const UnitJob unitJob{test::BuiltIn(), job, nullptr, false};
        BatchSettings settings;
        settings.portNumber = port;
        settings.count = count;
        settings.logName = logName;
        SequentialNumbering sequential(start);
        return RunBatch(unitJob, settings, host, numbering ? *numbering : sequential,
                        logName.empty() ? nullptr : &record);
    }
    // The log's rows as "unit,port,item,value,result".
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
    UnitNumbering* numbering = nullptr;  // null: numbers from `start` on
    std::string log;
    bool logFails = false;
    const std::string shop =
        "# qdrset profile 1\n设置蓝牙名称=Shop-{n:03}\n设置蓝牙密码=1234\n设置语言=简体中文\n清除开机LOGO\n";
};

// Three printers on COM1, the second refuses its language: it fails and the batch goes on.
// Each unit's started row comes before its first byte reached the printer.
TEST_F(BatchTest, ThreeComUnitsOneFailing) {
    host.input = {"", ""};
    host.printer.answers[{2, u"1B1601"}] = "ERROR";
    size_t sentBeforeStart[3] = {};
    host.printer.onWrite = [&] {
        const int64_t unit = host.printer.unit;
        if (log.find("," + std::to_string(unit) + ",COM1,,,started\r\n") == std::string::npos)
            ++sentBeforeStart[unit - 1];
    };
    EXPECT_EQ(Run(shop, 1, 1, 3, u"log.csv"), kExitRunFailed);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{
                  "1,COM1,,,started", "1,COM1,清除开机LOGO,,ok", "1,COM1,设置蓝牙名称,Shop-001,ok",
                  "1,COM1,设置蓝牙密码,****,ok", "1,COM1,设置语言,简体中文,ok", "2,COM1,,,started",
                  "2,COM1,清除开机LOGO,,not sent", "2,COM1,设置蓝牙名称,Shop-002,ok", "2,COM1,设置蓝牙密码,****,ok",
                  "2,COM1,设置语言,简体中文,failed", "3,COM1,,,started", "3,COM1,清除开机LOGO,,ok",
                  "3,COM1,设置蓝牙名称,Shop-003,ok", "3,COM1,设置蓝牙密码,****,ok", "3,COM1,设置语言,简体中文,ok"}))
        << log;
    EXPECT_EQ(sentBeforeStart[0] + sentBeforeStart[1] + sentBeforeStart[2], 0u);
    EXPECT_EQ(std::count(host.out.begin(), host.out.end(), "请连接下一台打印机并按回车键（输入 q 停止）"), 2);
    EXPECT_TRUE(host.Printed("第 1 台：完成"));
    EXPECT_TRUE(host.Printed("第 2 台：失败，继续下一台"));
    EXPECT_TRUE(host.Printed("第 3 台：完成"));
    EXPECT_EQ(host.out.back(), "批量设置结束：共 3 台，1 台失败（第 2 台）。");
    EXPECT_TRUE(host.input.empty());
    // Each unit's name, in the messages the printer received.
    for (const char16_t* name : {u"1B130853686F702D303031", u"1B130853686F702D303032", u"1B130853686F702D303033"})
        EXPECT_EQ(std::count(host.printer.sent.begin(), host.printer.sent.end(), name), 1) << U8(name);
}

// The numbering will give no number again (the line's database refused the station): the
// batch says why once and ends with exit code 1, after the units it had numbers for; refused
// from the start, nothing reaches the printer.
TEST_F(BatchTest, ANumberingThatRefusesEndsTheBatch) {
    test::RefusingNumbering refusing(5, 1);
    numbering = &refusing;
    host.input = {"", ""};
    EXPECT_EQ(Run(shop, 1, 1, 0, u"log.csv"), kExitRunFailed);
    EXPECT_EQ(host.err, std::vector<std::string>{U8(test::kNumbersRefused)});
    EXPECT_EQ(refusing.asked, 2);
    EXPECT_TRUE(host.Printed("第 5 台：完成"));
    EXPECT_EQ(host.out.back(), "批量设置结束：共 1 台，全部成功。");
    EXPECT_EQ(host.input.size(), 2u) << "no next printer is asked for";
}

TEST_F(BatchTest, ANumberingThatRefusesFromTheStartSendsNothing) {
    test::RefusingNumbering none(1, 0);
    numbering = &none;
    EXPECT_EQ(Run(shop, 1, 1, 0, u"log.csv"), kExitRunFailed);
    EXPECT_EQ(host.err, std::vector<std::string>{U8(test::kNumbersRefused)});
    EXPECT_TRUE(host.printer.sent.empty());
    EXPECT_TRUE(log.empty());
}

// An item the printer never answered within the time-out: a success in the status lines and
// the exit code, "unconfirmed" in the log.
TEST_F(BatchTest, AnItemWithoutAnswerIsUnconfirmed) {
    host.printer.answers[{1, u"1B1600"}] = "";
    EXPECT_EQ(Run("设置语言=西文\n", 1, 1, 1, u"log.csv"), kExitOk);
    EXPECT_TRUE(host.Printed("设置语言成功！"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1,COM1,,,started", "1,COM1,设置语言,西文,unconfirmed"}));
}

// A write that fails after its time-out fails its item, its unit, the summary and the exit
// code, as the log says.
TEST_F(BatchTest, AWriteThatFailsAfterItsTimeOutFailsTheUnit) {
    host.input = {""};
    host.printer.failsLate = {{1, u"1B1600"}};
    EXPECT_EQ(Run("设置语言=西文\n", 1, 1, 2, u"log.csv"), kExitRunFailed);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1,COM1,,,started", "1,COM1,设置语言,西文,failed", "2,COM1,,,started",
                                                "2,COM1,设置语言,西文,ok"}));
    EXPECT_TRUE(host.Printed("设置语言失败！"));
    EXPECT_TRUE(host.Printed("第 1 台：失败，继续下一台"));
    EXPECT_EQ(host.out.back(), "批量设置结束：共 2 台，1 台失败（第 1 台）。");
}

// The exit command's write fails after its time-out: the printer may never have left setting
// mode, so the run fails, the deferred items are not sent, the unit is failed and its rows say
// which step failed.
TEST_F(BatchTest, AnExitCommandThatFailsLateFailsTheUnit) {
    host.printer.failsLate = {{1, u"1B15"}};
    EXPECT_EQ(Run(shop, 1, 1, 1, u"log.csv"), kExitRunFailed);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1,COM1,,,started", "1,COM1,清除开机LOGO,,not sent",
                                                "1,COM1,设置蓝牙名称,Shop-001,ok", "1,COM1,设置蓝牙密码,****,ok",
                                                "1,COM1,设置语言,简体中文,ok", "1,COM1,退出设置模式,,failed"}));
    EXPECT_TRUE(host.Printed("退出设置模式失败！"));
    EXPECT_FALSE(host.Printed("退出设置模式成功！"));
    EXPECT_EQ(host.out.back(), "批量设置结束：共 1 台，1 台失败（第 1 台）。");
}

TEST_F(BatchTest, StatusLinesOfEachUnit) {
    host.input = {"q"};
    EXPECT_EQ(Run("设置语言=西文\n", 3, 5, 0, u""), kExitOk);
    EXPECT_EQ(host.out, (std::vector<std::string>{"第 5 台：", "开始设置！", "进入设置模式成功！", "设置语言成功！",
                                                  "退出设置模式成功！", "设置结束！", "第 5 台：完成",
                                                  "请连接下一台打印机并按回车键（输入 q 停止）",
                                                  "批量设置结束：共 1 台，全部成功。"}));
    EXPECT_EQ(Rows(), std::vector<std::string>{});  // no log given
}

// In English, and pseudo-translated: every line a batch prints is marked, none comes from
// outside the tables.
TEST_F(BatchTest, NoTextOutsideTheTables) {
    {
        const test::LanguageScope english(Language::kEnglish);
        host.input = {"q"};
        Run("设置语言=西文\n", 1, 1, 0, u"");
        EXPECT_EQ(host.out.back(), "Batch ended: 1 unit, none failed.");
    }
    host = FakeHost();
    host.input = {"", "q"};
    host.printer.answers[{1, u"1B1600"}] = "ERROR";
    {
        const test::LanguageScope pseudo(Language::kPseudo);
        Run("设置语言=西文\n", 1, 1, 0, u"log.csv");
        // What Ctrl+C says, too.
        for (const PressMessage message :
             {PressMessage::kStopAfterUnit, PressMessage::kStopAfterUnits, PressMessage::kStopAtOnce})
            host.err.push_back(U8(PressMessageText(message)).substr(0, U8(PressMessageText(message)).size() - 1));
        host.err.push_back(U8(UnitInterruptedMessage(3, true)));
        host.err.push_back(U8(UnitInterruptedMessage(3, false)));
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
        EXPECT_EQ(Run("设置语言=西文\n", 1, 1, 0, u""), c.code) << c.units;
        EXPECT_TRUE(host.Printed("批量设置结束：共 " + std::to_string(c.units) + " 台，全部成功。")) << host.out.back();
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
         "第 1 台完成后已按 Ctrl+C 停止",
         {"1,COM1,,,started", "1,COM1,清除开机LOGO,,ok", "1,COM1,设置蓝牙名称,Shop-001,ok",
          "1,COM1,设置蓝牙密码,****,ok", "1,COM1,设置语言,简体中文,ok"}},
        {"a second press cuts the unit short",
         {2, 3},
         3,  // enter, the first item, and the one cut short
         "第 1 台被 Ctrl+C 中断：请用 --start 1 重新设置这一台",
         {"1,COM1,,,started", "1,COM1,清除开机LOGO,,not sent", "1,COM1,设置蓝牙名称,Shop-001,ok",
          "1,COM1,设置蓝牙密码,****,failed", "1,COM1,设置语言,简体中文,failed", "1,COM1,退出设置模式,,failed"}},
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
        EXPECT_EQ(Run(shop, 1, 1, 3, u"log.csv"), kExitInterrupted);
        EXPECT_EQ(host.printer.sent.size(), c.sent);
        EXPECT_TRUE(host.Printed(c.said)) << host.out.back();
        EXPECT_FALSE(host.Printed("请连接下一台打印机并按回车键（输入 q 停止）"));
        EXPECT_EQ(Rows(), c.rows);
    }
}

// USB: after each unit the printer must go away and another come; the lookup is polled every
// 500 ms, and the log names the device each unit was. A printer has gone only once every poll
// for a second has missed it; a poll that could not list the printers counts for nothing.
TEST_F(BatchTest, UsbUnitsFollowTheDevice) {
    using U = FakeHost::Usb;
    const U C = U::kConnected, N = U::kNone, X = U::kUnlisted;
    const std::string device = "\\\\?\\usb#vid_0483&pid_5720#unit#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::string wantGone = "等待拔下打印机（按 q 或 Ctrl+C 停止批量设置）";
    const struct {
        const char* name;
        std::deque<U> usb;  // the lookup's answers in turn; the last one stays
        std::deque<std::string> input;
        int64_t count;
        std::vector<std::string> said;  // lines printed, in order (others may come between)
        std::string last;
        std::vector<uint32_t> waits;
        std::vector<std::string> rows;
    } cases[] = {
        {"two units, the printer unplugged and another plugged in between",
         {C, C /* unit 1 */, C, C, N, N, N /* a second missing: gone */, N, C, C /* unit 2 */},
         {},
         2,
         {wantGone, "等待连接下一台打印机"},
         "批量设置结束：共 2 台，全部成功。",
         {500, 500, 500, 500, 500},
         {"1," + device + ",,,started", "1," + device + ",设置语言,西文,ok", "2," + device + ",,,started",
          "2," + device + ",设置语言,西文,ok"}},
        {"missing from one poll, or from polls that could not list the printers: the same printer",
         {C, C /* unit 1 */, C, N, C, X, X, X, X, C},
         {"", "", "", "", "", "", "", "q"},
         2,
         {wantGone},
         "批量设置结束：共 1 台，全部成功。",
         {500, 500, 500, 500, 500, 500, 500, 500},
         {"1," + device + ",,,started", "1," + device + ",设置语言,西文,ok"}},
        {"no printer at the start: the batch waits for one",
         {N, N, C, C},
         {""},  // a line typed while waiting changes nothing
         1,
         {"等待连接打印机（按 q 或 Ctrl+C 停止批量设置）"},
         "批量设置结束：共 1 台，全部成功。",
         {500},
         {"1," + device + ",,,started", "1," + device + ",设置语言,西文,ok"}},
        {"q while waiting for the first printer", {N}, {"x", "q"}, 1, {}, "批量设置结束：共 0 台。", {500, 500}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = FakeHost();
        log.clear();
        host.usb = c.usb;
        host.input = c.input;
        EXPECT_EQ(Run("设置语言=西文\n", 0, 1, c.count, u"log.csv"), kExitOk);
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
    EXPECT_EQ(Run(nfc, 1, 9, 3, u"log.csv"), kExitRunFailed);
    EXPECT_EQ(host.err,
              (std::vector<std::string>{
                  "第 10 台：shop.qdrprofile line 1: 设置NFC校验密码: 输入失败: 超过限制长度（最多 6 个字符）"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"9,COM1,,,started", "9,COM1,设置NFC校验密码,****,ok"}));
    EXPECT_EQ(host.printer.unit, 1);

    host = FakeHost();
    log.clear();
    EXPECT_EQ(Run(nfc, 1, 10, 3, u"log.csv"), kExitUsage);  // before the first unit
    EXPECT_EQ(host.printer.unit, 0);
    EXPECT_TRUE(log.empty());
}

// A log that cannot be written stops the batch: a unit whose started row is not written sends
// nothing; one whose rows are not written is the last.
TEST_F(BatchTest, ALogThatCannotBeWrittenStopsTheBatch) {
    logFails = true;
    host.input = {"", ""};
    EXPECT_EQ(Run("设置语言=西文\n", 1, 1, 3, u"审计.csv"), kExitRunFailed);
    EXPECT_EQ(host.err, (std::vector<std::string>{"无法写入审计日志 审计.csv，批量设置停止"}));
    EXPECT_EQ(host.printer.unit, 0);
    EXPECT_TRUE(host.printer.sent.empty());

    host = FakeHost();
    log.clear();
    logFails = false;
    host.input = {"", ""};
    host.printer.onWrite = [this] { logFails = true; };
    EXPECT_EQ(Run("设置语言=西文\n", 1, 1, 3, u"审计.csv"), kExitRunFailed);
    EXPECT_EQ(host.err, (std::vector<std::string>{"无法写入审计日志 审计.csv，批量设置停止"}));
    EXPECT_EQ(host.printer.unit, 1);
    EXPECT_EQ(Rows(), std::vector<std::string>{"1,COM1,,,started"});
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
        // A closing console cuts the run short at once, as a second press does.
        {"batch: a close during a unit cuts it short",
         {{"claim", E::kNone}, {"unit", E::kNone}, {"close", E::kCutShort}, {"^C", E::kNone}},
         true,
         true},
        {"batch: a close after one press",
         {{"claim", E::kNone}, {"unit", E::kNone}, {"^C", E::kStopAfterRun}, {"close", E::kCutShort}},
         true,
         true},
        {"batch: a close between units stops", {{"claim", E::kNone}, {"close", E::kStop}}, false, false},
        {"set: a close during the run", {{"claim", E::kNone}, {"set", E::kNone}, {"close", E::kCutShort}}, true, true},
        {"a close where nothing claimed the presses", {{"close", E::kNotOurs}}, false, false},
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
                const PressOutcome outcome = step == "close" ? policy.CutShortNow() : policy.Press();
                EXPECT_EQ(outcome.effect, effect) << step;
                const bool told = effect == E::kStopAfterRun || (effect == E::kCutShort && c.name[0] == 'b');
                EXPECT_EQ(outcome.message != PressMessage::kNone, told);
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
            const int atOnce =
                (first.message == PressMessage::kStopAtOnce) + (second.message == PressMessage::kStopAtOnce);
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
        Interruption interruption;
        interruption.Claim();
        interruption.RunBegins(c.toCutShort);
        int cancels = 0;
        for (int i = 0; i < c.pressesBefore; ++i) interruption.Press();
        {
            const Interruption::CancelOnCutShort registration(interruption, [&cancels] { ++cancels; });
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
    EXPECT_EQ(CsvRow(u"2026-05-01T14:03:07+08:00", 12, u"COM1", u"下载位图", u"第一张,a \"b\".bmp", kResultNotSent),
              "2026-05-01T14:03:07+08:00,12,COM1,下载位图,\"第一张,a \"\"b\"\".bmp\",not sent\r\n");
}

TEST(AuditLog, ReadingAnExistingLog) {
    const std::string start(kAuditLogStart);
    const auto row = [](int64_t unit, std::string_view result = kResultOk) {
        return CsvRow(u"t", unit, u"COM1", u"设置蓝牙名称", u"x", result);
    };
    const std::string rows =
        CsvRow(u"t", 7, u"COM1", u"设置蓝牙名称", u"a,\"b\"\r\nc", kResultOk) + row(8, kResultFailed);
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
        {"name,phone\r\nA,1\r\n", false, 0, {}, "不是 qdrset 的审计日志：第一行不是 time,unit,port,item,value,result"},
        {start + "t,x,COM1,i,v,ok\r\n", false, 0, {}, "第 2 行不是审计日志的记录：它的 unit 不是数字"},
        {start + rows + "t,9,COM1,i,v,done\r\n",
         false,
         0,
         {},
         "第 5 行不是审计日志的记录：它的 result 不是 ok、failed、not sent、unconfirmed、started、interrupted 之一"},
        {start + "t,9,COM1,i,v,ok,more\r\n", false, 0, {}, "第 2 行不是审计日志的记录：它有 7 个字段，不是 6 个"},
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

// What a host that sends every row on reads of a log: its complete rows, in order.
TEST(AuditLog, CompleteRows) {
    const std::string start(kAuditLogStart);
    const std::string quoted = CsvAuditRow(AuditRow{u"t1", 7, u"COM1", u"设置蓝牙名称", u"a,\"b\"\r\nc", kResultOk});
    const std::string later = CsvAuditRow(AuditRow{u"t2", 8, u"COM2", u"", u"", kResultInterrupted});
    const std::vector<AuditRow> rows = CompleteAuditRows(start + quoted + "t,6,COM1,设置语言,西文,fai\r\n" + later);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value, u"a,\"b\"\r\nc");
    EXPECT_EQ(rows[0].result, kResultOk);
    EXPECT_EQ(rows[1].unit, 8);
    EXPECT_EQ(rows[1].port, u"COM2");
    EXPECT_EQ(rows[1].result, kResultInterrupted);
    // Rows alone, as a unit's are appended.
    EXPECT_EQ(CompleteAuditRows(later).size(), 1u);
    EXPECT_TRUE(CompleteAuditRows(start).empty());
}

// Rows appended after the lead make a log that reads back with those rows.
TEST(AuditLog, LeadBeforeAppendedRows) {
    const std::string start(kAuditLogStart);
    const std::string header = start.substr(3);
    const std::string row = CsvRow(u"t", 4, u"COM1", u"设置语言", u"西文", kResultOk);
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

// A unit whose started row has no row after it was cut off by the program's end: the next
// run marks it interrupted, after which it is ended; numbers go on after the highest started.
TEST(AuditLog, UnitsStartedAndNeverEnded) {
    const std::string start(kAuditLogStart);
    const auto started = [](int64_t unit, std::u16string port) { return CsvAuditRow(StartedRow(u"t", unit, port)); };
    const auto row = [](int64_t unit, std::u16string_view port) {
        return CsvRow(u"t", unit, port, u"设置蓝牙名称", u"x", kResultOk);
    };
    const auto interrupted = [](int64_t unit, std::u16string_view port) {
        return CsvRow(u"t", unit, port, u"", u"", kResultInterrupted);
    };
    const struct {
        std::string bytes;
        int64_t last;
        std::vector<int64_t> open;
        std::string said;
    } cases[] = {
        {start + started(5, u"COM1") + row(5, u"COM1"), 5, {}, ""},
        {start + started(5, u"COM1") + row(5, u"COM1") + started(6, u"COM2"), 6, {6}, "第 6 台（COM2）"},
        {start + started(3, u"COM1") + started(4, u"COM2") + row(4, u"COM2"), 4, {3}, "第 3 台（COM1）"},
        {start + started(3, u"COM1") + started(4, u"COM2"), 4, {3, 4}, "第 3 台（COM1）、第 4 台（COM2）"},
        {start + started(7, u"COM1") + interrupted(7, u"COM1"), 7, {}, ""},
        // Configured again (--start 3) and cut off again.
        {start + started(3, u"COM1") + row(3, u"COM1") + started(3, u"COM1"), 3, {3}, "第 3 台（COM1）"},
        // A started row torn while it was written counts for nothing (nothing was sent).
        {start + row(2, u"COM1") + "t,3,COM1,,,sta", 2, {}, ""},
    };
    for (const auto& c : cases) {
        AuditLogReading reading;
        std::u16string error;
        ASSERT_TRUE(ReadAuditLog(c.bytes, reading, error)) << c.bytes << U8(error);
        EXPECT_EQ(reading.lastUnit, c.last) << c.bytes;
        std::vector<int64_t> open;
        for (const AuditLogReading::Unended& u : reading.interrupted) open.push_back(u.unit);
        EXPECT_EQ(open, c.open) << c.bytes;
        EXPECT_EQ(U8(InterruptedUnitList(reading)), c.said);
        // Marked, they are ended.
        std::string marked = c.bytes + AuditLogLead(c.bytes);
        for (const AuditRow& r : InterruptedRows(u"t", reading)) marked += CsvAuditRow(r);
        AuditLogReading after;
        ASSERT_TRUE(ReadAuditLog(marked, after, error)) << marked;
        EXPECT_TRUE(after.interrupted.empty()) << marked;
        EXPECT_EQ(after.lastUnit, c.last);
    }
    AuditLogReading reading;
    std::u16string error;
    ASSERT_TRUE(ReadAuditLog(start + started(6, u"COM2"), reading, error));
    EXPECT_EQ(InterruptedRows(u"2026-05-01T14:03:07+08:00", reading).size(), 1u);
    EXPECT_EQ(CsvAuditRow(InterruptedRows(u"2026-05-01T14:03:07+08:00", reading)[0]),
              "2026-05-01T14:03:07+08:00,6,COM2,,,interrupted\r\n");
}

// After a write cut short, the next rows begin on a line of their own.
TEST(AuditLog, LeadAfterATornWrite) {
    const std::string row = CsvRow(u"t", 4, u"COM1", u"设置语言", u"a,\"b\"", kResultOk);
    for (size_t cut = 0; cut <= row.size(); ++cut) {
        const std::string torn = row.substr(0, cut);
        const std::string log = std::string(kAuditLogStart) + torn + AuditLeadAfterTornWrite(torn) +
                                CsvRow(u"t", 5, u"COM1", u"设置语言", u"西文", kResultOk);
        AuditLogReading reading;
        std::u16string error;
        ASSERT_TRUE(ReadAuditLog(log, reading, error)) << cut << U8(error);
        EXPECT_EQ(reading.lastUnit, 5) << cut;
        // Up to its CR the row is whole.
        EXPECT_EQ(reading.tornLines.size(), cut > 0 && cut < row.size() - 2 ? 1u : 0u) << cut << log;
    }
}

TEST(AuditLog, IsoLocalTime) {
    EXPECT_EQ(U8(IsoLocalTime(2026, 5, 1, 14, 3, 7, 480)), "2026-05-01T14:03:07+08:00");
    EXPECT_EQ(U8(IsoLocalTime(2026, 12, 31, 23, 59, 59, -330)), "2026-12-31T23:59:59-05:30");
    EXPECT_EQ(U8(IsoLocalTime(2026, 1, 2, 3, 4, 5, 0)), "2026-01-02T03:04:05+00:00");
}

}  // namespace
}  // namespace qdr::cli
