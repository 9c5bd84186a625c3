#include "qdrset/core/station.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "core/decimal.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::cli {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u','; }

std::vector<std::u16string_view> Words(std::u16string_view line) {
    std::vector<std::u16string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::u16string Lower(std::u16string_view word) {
    std::u16string out(word);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::u16string UnitList(std::vector<int64_t> units) {
    std::sort(units.begin(), units.end());
    std::u16string text;
    for (size_t i = 0; i < units.size(); ++i) text += (i ? u", " : u"") + common::Decimal(units[i]);
    return text;
}

}  // namespace

OperatorCommand ParseOperatorLine(std::u16string_view line, int portCount) {
    OperatorCommand command;
    const std::vector<std::u16string_view> words = Words(line);
    if (words.empty()) return command;
    if (words.size() == 1) {
        const std::u16string word = Lower(words[0]);
        if (word == u"q") {
            command.kind = OperatorCommand::Kind::kQuit;
            return command;
        }
        if (word == u"a") {
            command.kind = OperatorCommand::Kind::kAll;
            return command;
        }
    }
    for (std::u16string_view word : words) {
        int number = 0;
        bool digits = word.size() <= 3;
        for (size_t i = 0; digits && i < word.size(); ++i) {
            if (word[i] < u'0' || word[i] > u'9') digits = false;
            else number = number * 10 + (word[i] - u'0');
        }
        if (!digits || number < 1 || number > portCount) {
            command.kind = OperatorCommand::Kind::kRefused;
            command.error = Format(CodeText::kStationNotAPort, {word, common::Decimal(portCount)});
            command.ports.clear();
            return command;
        }
        if (std::find(command.ports.begin(), command.ports.end(), number) == command.ports.end())
            command.ports.push_back(number);
    }
    command.kind = OperatorCommand::Kind::kStart;
    return command;
}

std::u16string PortLegend(const std::vector<std::u16string>& ports) {
    std::u16string text;
    for (size_t i = 0; i < ports.size(); ++i)
        text += (i ? u", " : u"") + common::Decimal(static_cast<int64_t>(i + 1)) + u" " + ports[i];
    return text;
}

std::u16string UnitLinePrefix(std::u16string_view port, int64_t unit) {
    return Format(CodeText::kStationUnitPrefix, {port, common::Decimal(unit)});
}

std::u16string PortSummaryLine(std::u16string_view port, const PortTally& tally) {
    const int64_t units = tally.done + tally.failed;
    const std::u16string line =
        Format(CodeText::kStationPortSummary, {port, common::Decimal(tally.done), common::Decimal(tally.failed)});
    if (units == 0) return line;
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f", tally.seconds / static_cast<double>(units));
    return line + Format(CodeText::kStationPortMean, {Utf8ToUtf16(mean)});
}

namespace {

class Station {
public:
    Station(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
            const StationSettings& settings, StationHost& host, const AuditAppend& log)
        : catalog_(catalog), job_(job), read_(read), settings_(settings), host_(host), log_(log),
          counted_(settings.start, settings.count), numbers_(settings.numbers ? *settings.numbers : counted_) {}

    int Run();

private:
    struct Port {
        StationPort where;
        bool busy = false;
        bool mustGo = false;   // USB: its unit has ended; it starts again once it has gone
        bool waiting = false;  // asked to start while no number could be had: started once one can
        int64_t pressesBefore = 0;
        PortTally tally;
        std::thread worker;
    };

    // The lines of one unit, each led by its port and number.
    class UnitSink final : public StatusSink {
    public:
        UnitSink(Station& station, std::u16string prefix) : station_(station), prefix_(std::move(prefix)) {}
        void Line(std::u16string_view text) override { station_.Say(prefix_ + std::u16string(text)); }

    private:
        Station& station_;
        const std::u16string prefix_;
    };

    bool Usb() const { return settings_.comPorts.empty(); }
    int64_t Presses() { return host_.Interruption().PressCount(); }
    void Say(const std::u16string& line) {
        const std::lock_guard<std::mutex> lock(outMutex_);
        host_.Out(line);
    }
    void SayErr(const std::u16string& line) {
        const std::lock_guard<std::mutex> lock(outMutex_);
        host_.Err(line);
    }
    // The unit's entries with their placeholders filled in, collected; the refusal is printed.
    bool Collect(int64_t unit, std::vector<Collected>& collected);
    // Starts the next unit on `port` (the state lock held); false when none may start.
    bool Start(Port& port);
    void Work(Port& port, int64_t unit, std::vector<Collected> collected);
    // Whether the station is to end: told to, or every unit of the count has ended.
    bool Ending();
    void RunCom();
    void RunUsb();
    int Finish();

    const SettingCatalog& catalog_;
    const std::vector<JobEntry>& job_;
    const FileReader& read_;
    const StationSettings& settings_;
    StationHost& host_;
    AuditWriter log_;
    CountedNumbers counted_;
    UnitNumbers& numbers_;

    std::mutex mutex_;     // the state below
    std::mutex outMutex_;  // one line at a time
    std::vector<std::unique_ptr<Port>> ports_;
    int running_ = 0;
    int64_t started_ = 0;
    bool stopping_ = false;  // no new unit starts
    bool refused_ = false;   // a unit's values were refused
    bool logFailed_ = false;
    bool numbersStopped_ = false;  // no number will come
    bool interrupted_ = false;     // a stop request came during a unit
    std::vector<int64_t> failed_;
    int64_t ended_ = 0;
};

bool Station::Collect(int64_t unit, std::vector<Collected>& collected) {
    std::u16string error;
    if (CollectJob(catalog_, ExpandJob(job_, unit), read_, collected, error)) return true;
    SayErr(Format(CodeText::kBatchUnitError, {common::Decimal(unit), error}));
    return false;
}

bool Station::Start(Port& port) {
    if (stopping_ || port.busy) return false;
    int64_t unit = 0;
    switch (numbers_.Next(unit)) {
        case UnitNumbers::Take::kNumber:
            break;
        case UnitNumbers::Take::kWait:
            port.waiting = true;
            return false;
        case UnitNumbers::Take::kStopped:
            stopping_ = numbersStopped_ = true;
            port.waiting = false;
            return false;
        case UnitNumbers::Take::kDone:
            port.waiting = false;
            return false;
    }
    port.waiting = false;
    std::vector<Collected> collected;
    if (!Collect(unit, collected)) {
        refused_ = stopping_ = true;
        return false;
    }
    if (port.worker.joinable()) port.worker.join();
    port.busy = true;
    // The first press while units run lets them finish; the second cuts them all short.
    if (running_++ == 0) host_.Interruption().RunBegins(2);
    ++started_;
    port.pressesBefore = Presses();
    Say(UnitLinePrefix(port.where.name, unit) + StartLine());
    port.worker =
        std::thread([this, &port, unit, c = std::move(collected)]() mutable { Work(port, unit, std::move(c)); });
    return true;
}

void Station::Work(Port& port, int64_t unit, std::vector<Collected> collected) {
    const std::u16string prefix = UnitLinePrefix(port.where.name, unit);
    const double began = host_.Seconds();
    SettingCatalog items;
    for (const Collected& c : collected) items.Put(c.name, c.item);
    UnitSink sink(*this, prefix);
    const RunRecord record = host_.RunUnit(port.where, items, collected, sink);
    const bool ok = record.Succeeded();
    const double seconds = host_.Seconds() - began;
    const bool logged = log_.WriteUnit(UnitAuditRows(host_.Now(), unit, port.where.name, collected, record));

    const std::lock_guard<std::mutex> lock(mutex_);
    const int64_t stopsDuring = Presses() - port.pressesBefore;
    interrupted_ = interrupted_ || stopsDuring > 0;
    ++ended_;
    if (ok) ++port.tally.done;
    else ++port.tally.failed;
    port.tally.seconds += seconds;
    if (!ok) failed_.push_back(unit);
    if (!logged) {
        logFailed_ = stopping_ = true;
        SayErr(prefix + Format(CodeText::kStationLogWriteError, {settings_.logName}));
    }
    Say(prefix + Tr(ok                ? CodeText::kStationUnitDone
                    : stopsDuring > 1 ? CodeText::kStationUnitCutShort
                                      : CodeText::kStationUnitFailed));
    port.busy = false;
    port.mustGo = Usb();
    if (--running_ == 0) host_.Interruption().RunEnds();
}

bool Station::Ending() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopping_ || (running_ == 0 && numbers_.Done());
}

void Station::RunCom() {
    std::vector<std::u16string> names;
    for (int32_t number : settings_.comPorts) {
        auto port = std::make_unique<Port>();
        port->where = StationPort{u"COM" + common::Decimal(number), number};
        names.push_back(port->where.name);
        ports_.push_back(std::move(port));
    }
    const int count = static_cast<int>(ports_.size());
    Say(Format(CodeText::kStationLegend, {PortLegend(names)}));
    Say(Tr(CodeText::kStationPrompt));
    while (!Ending() && Presses() == 0) {
        std::u16string line;
        const StationHost::Input input = host_.WaitForLine(line, kStationPollMs);
        if (input == StationHost::Input::kEnd || input == StationHost::Input::kStopped) break;
        if (input != StationHost::Input::kLine) {
            // Ports asked to start while no number could be had start once one can.
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto& port : ports_)
                if (port->waiting) Start(*port);
            continue;
        }
        const OperatorCommand command = ParseOperatorLine(line, count);
        if (command.kind == OperatorCommand::Kind::kQuit) break;
        if (command.kind == OperatorCommand::Kind::kRefused) Say(command.error);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (command.kind == OperatorCommand::Kind::kAll) {
            for (auto& port : ports_)
                if (!port->busy) Start(*port);
        } else if (command.kind == OperatorCommand::Kind::kStart) {
            for (int number : command.ports) {
                Port& port = *ports_[static_cast<size_t>(number - 1)];
                if (port.busy) {
                    Say(Format(CodeText::kStationBusy, {common::Decimal(number), port.where.name}));
                } else if (!stopping_ && numbers_.Done()) {
                    Say(Format(CodeText::kStationCountStarted, {common::Decimal(settings_.count)}));
                    break;
                } else {
                    Start(port);
                }
            }
        }
    }
}

void Station::RunUsb() {
    Say(Tr(CodeText::kStationUsbWaiting));
    bool full = false;
    while (!Ending() && Presses() == 0) {
        const std::vector<std::u16string> connected = host_.UsbPrinters();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto& port : ports_) {
                const bool present = std::find(connected.begin(), connected.end(), port->where.name) != connected.end();
                if (!present && port->mustGo && !port->busy) port->mustGo = false;
            }
            for (const std::u16string& path : connected) {
                auto it = std::find_if(ports_.begin(), ports_.end(),
                                       [&](const std::unique_ptr<Port>& p) { return p->where.name == path; });
                if (it == ports_.end()) {
                    if (ports_.size() >= static_cast<size_t>(kMaxStationPorts)) {
                        if (!full) Say(Format(CodeText::kStationUsbFull, {common::Decimal(kMaxStationPorts)}));
                        full = true;
                        continue;
                    }
                    auto port = std::make_unique<Port>();
                    port->where = StationPort{path, 0};
                    ports_.push_back(std::move(port));
                    it = ports_.end() - 1;
                }
                Port& port = **it;
                if (!port.busy && !port.mustGo) Start(port);
            }
        }
        std::u16string line;
        switch (host_.WaitForLine(line, kStationPollMs)) {
            case StationHost::Input::kLine:
                if (ParseOperatorLine(line, 0).kind == OperatorCommand::Kind::kQuit) return;
                break;
            case StationHost::Input::kStopped:
                return;
            case StationHost::Input::kEnd:
                // No input: the station goes on polling.
                host_.Pause(kStationPollMs);
                break;
            case StationHost::Input::kTimeout:
                break;
        }
    }
}

int Station::Finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        if (running_ > 0)
            Say(Format(running_ == 1 ? CodeText::kStationWaitingOne : CodeText::kStationWaitingMany,
                       {common::Decimal(running_)}));
    }
    for (auto& port : ports_)
        if (port->worker.joinable()) port->worker.join();
    for (const auto& port : ports_) Say(PortSummaryLine(port->where.name, port->tally));
    std::u16string summary =
        Format(ended_ == 1 ? CodeText::kBatchEndedOne : CodeText::kBatchEndedMany, {common::Decimal(ended_)});
    if (failed_.empty()) summary += Tr(ended_ > 0 ? CodeText::kBatchNoneFailed : CodeText::kBatchEndedFullStop);
    else
        summary += Format(failed_.size() == 1 ? CodeText::kBatchFailedOne : CodeText::kBatchFailedMany,
                          {common::Decimal(static_cast<int64_t>(failed_.size())), UnitList(failed_)});
    Say(summary);
    if (interrupted_) return kExitInterrupted;
    return failed_.empty() && !logFailed_ && !refused_ && !numbersStopped_ ? kExitOk : kExitRunFailed;
}

int Station::Run() {
    host_.Interruption().Claim();
    {
        // The first unit's values are checked before anything starts.
        std::vector<Collected> collected;
        if (!Collect(settings_.start, collected)) return kExitUsage;
    }
    if (Usb()) RunUsb();
    else RunCom();
    return Finish();
}

}  // namespace

int RunStation(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
               const StationSettings& settings, StationHost& host, const AuditAppend& log) {
    return Station(catalog, job, read, settings, host, log).Run();
}

}  // namespace qdr::cli
