#include "station/station.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/decimal.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::station {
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
    for (size_t i = 0; i < units.size(); ++i)
        text += (i ? Tr(CodeText::kListSeparator) : u"") + common::Decimal(units[i]);
    return text;
}

size_t DistinctItems(const std::vector<Collected>& collected) {
    std::set<std::u16string> names;
    for (const Collected& c : collected) names.insert(c.name);
    return names.size();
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
    const int64_t units = tally.done + tally.failedOrCutShort;
    const std::u16string line = Format(CodeText::kStationPortSummary,
                                       {port, common::Decimal(tally.done), common::Decimal(tally.failedOrCutShort)});
    if (units == 0) return line;
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f", tally.seconds / static_cast<double>(units));
    return line + Format(CodeText::kStationPortMean, {Utf8ToUtf16(mean)});
}

namespace {

class Station {
public:
    Station(const UnitJob& job, const StationSettings& settings, StationHost& host, UnitNumbering& numbering,
            AuditRecord* record)
        : settings_(settings), host_(host), numbering_(numbering), runner_(job, host, host.StopRequests(), record) {}

    StationSummary Run();

private:
    struct Port {
        UnitPort where;
        int index = 0;  // the legend's number of a COM port; 0 on USB
        bool busy = false;
        int64_t unit = 0;          // the unit running, or the last one
        bool wantsStart = false;   // a start waits for a unit number
        bool mustGo = false;       // USB: its unit has ended; it starts again once it has gone
        bool ready = false;        // USB: listed with its port number by the last poll
        bool gone = false;         // USB: judged gone; dropped once idle
        double missingSince = -1;  // USB: the first of the polls in a row that missed it; negative: seen
        int64_t pressesBefore = 0;
        std::thread worker;
    };

    // The lines of one unit, each led by its port and number; the item being sent as an event.
    class UnitSink final : public StatusSink {
    public:
        UnitSink(Station& station, StationEvent sending, size_t items)
            : station_(station), sending_(std::move(sending)), prefix_(UnitLinePrefix(sending_.port, sending_.unit)) {
            sending_.items = items;
        }
        void Line(std::u16string_view text) override { station_.Say(prefix_ + std::u16string(text)); }
        void Sending(std::u16string_view item) override {
            ++sending_.item;
            sending_.itemName = std::u16string(item);
            station_.host_.Event(sending_);
        }

    private:
        Station& station_;
        StationEvent sending_;
        const std::u16string prefix_;
    };

    bool Usb() const { return settings_.comPorts.empty(); }
    int64_t Presses() { return host_.StopRequests().PressCount(); }
    void Say(const std::u16string& line) {
        const std::lock_guard<std::mutex> lock(outMutex_);
        host_.Out(line);
    }
    void SayErr(const std::u16string& line) {
        const std::lock_guard<std::mutex> lock(outMutex_);
        host_.Err(line);
    }
    StationEvent EventOf(StationEvent::Kind kind, const Port& port) const {
        StationEvent event;
        event.kind = kind;
        event.port = port.where.name;
        event.portIndex = port.index;
        return event;
    }
    bool CountReached() const { return settings_.count > 0 && started_ >= settings_.count; }
    // The state lock held: from now on no new unit starts (told once).
    void NoNewUnits(StationEvent::Why why);
    // The state lock held: starts the next unit on `port`; false when none starts (a start
    // that waits for a number is kept and tried again).
    bool Start(Port& port);
    // On the port's worker: `where` is the port as the unit started (a poll may change the
    // port's entry meanwhile).
    void Work(Port& port, UnitPort where, int64_t unit, std::vector<Collected> collected);
    // The state lock held: what follows a unit's end.
    void Ended(Port& port, const UnitEnd& end);
    // Whether the station is to end: told to, or every unit of the count has ended.
    bool Ending();
    void RetryWaitingStarts();
    void RunCom();
    // The state lock held: the ports after a poll that listed the printers.
    void TakeUsbPoll(const UsbPoll& poll, double now);
    void RunUsb();
    PortTally& TallyOf(const std::u16string& name);
    StationSummary Finish();

    const StationSettings& settings_;
    StationHost& host_;
    UnitNumbering& numbering_;
    UnitRunner runner_;

    std::mutex mutex_;     // the state below
    std::mutex outMutex_;  // one line at a time
    std::vector<std::unique_ptr<Port>> ports_;
    std::vector<std::pair<std::u16string, PortTally>> tallies_;  // each port's, in the order it came
    int running_ = 0;
    int64_t started_ = 0;
    bool stopping_ = false;  // no new unit starts
    bool notStartingTold_ = false;
    bool usbFullTold_ = false;
    StationSummary summary_;
};

PortTally& Station::TallyOf(const std::u16string& name) {
    for (auto& [port, tally] : tallies_)
        if (port == name) return tally;
    tallies_.emplace_back(name, PortTally{});
    return tallies_.back().second;
}

void Station::NoNewUnits(StationEvent::Why why) {
    if (why != StationEvent::Why::kCountReached) stopping_ = true;
    if (notStartingTold_) return;
    notStartingTold_ = true;
    StationEvent event;
    event.kind = StationEvent::Kind::kNotStarting;
    event.why = why;
    host_.Event(event);
}

bool Station::Start(Port& port) {
    if (stopping_ || port.busy || CountReached()) return false;
    int64_t unit = 0;
    std::u16string why;
    switch (numbering_.Next(unit, why)) {
        case UnitNumbering::Take::kTaken:
            break;
        case UnitNumbering::Take::kNotNow:
            port.wantsStart = true;
            return false;
        case UnitNumbering::Take::kRefused:
            // Said once: from now on nothing starts, so nothing asks again.
            port.wantsStart = false;
            SayErr(why);
            summary_.numbersRefused = true;
            NoNewUnits(StationEvent::Why::kNoNumbers);
            return false;
    }
    port.wantsStart = false;
    std::vector<Collected> collected;
    std::u16string error;
    if (!runner_.Collect(unit, collected, error)) {
        SayErr(Format(CodeText::kBatchUnitError, {common::Decimal(unit), error}));
        summary_.refused = true;
        NoNewUnits(StationEvent::Why::kValuesRefused);
        return false;
    }
    if (port.worker.joinable()) port.worker.join();
    port.busy = true;
    port.unit = unit;
    Interruption& stops = host_.StopRequests();
    // The first press while units run lets them finish; the second cuts them all short.
    if (running_++ == 0) stops.RunBegins(2);
    stops.SetRunningUnits(running_);
    ++started_;
    port.pressesBefore = Presses();
    TallyOf(port.where.name);
    Say(UnitLinePrefix(port.where.name, unit) + StartLine());
    StationEvent started = EventOf(StationEvent::Kind::kUnitStarted, port);
    started.unit = unit;
    started.items = DistinctItems(collected);
    host_.Event(started);
    if (CountReached()) NoNewUnits(StationEvent::Why::kCountReached);
    try {
        port.worker = host_.StartWorker([this, &port, where = port.where, unit, c = collected]() mutable {
            Work(port, where, unit, std::move(c));
        });
    } catch (...) {
        UnitFailure failure;
        failure.kind = UnitFailure::Kind::kProgram;
        failure.text = Tr(CodeText::kUnitNoThread);
        Ended(port, runner_.NotRun(unit, port.where, collected, failure));
    }
    return true;
}

void Station::Work(Port& port, UnitPort where, int64_t unit, std::vector<Collected> collected) {
    StationEvent sending;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        sending = EventOf(StationEvent::Kind::kItemSending, port);
    }
    sending.unit = unit;
    UnitSink sink(*this, std::move(sending), DistinctItems(collected));
    const UnitEnd end = runner_.Run(unit, where, collected, sink);
    const std::lock_guard<std::mutex> lock(mutex_);
    Ended(port, end);
}

void Station::Ended(Port& port, const UnitEnd& end) {
    const std::u16string prefix = UnitLinePrefix(port.where.name, end.unit);
    summary_.interrupted = summary_.interrupted || Presses() > port.pressesBefore;
    ++summary_.ended;
    const bool done = end.outcome == UnitOutcome::kDone;
    PortTally& tally = TallyOf(port.where.name);
    if (done) ++tally.done;
    else ++tally.failedOrCutShort;
    tally.seconds += end.seconds;
    if (!done) summary_.failed.push_back(end.unit);
    if (!end.logged) {
        const std::u16string problem = Format(CodeText::kStationLogWriteError, {settings_.logName});
        if (!summary_.recordFailed) {
            // Every port that runs a unit says so: none of them starts another.
            for (const auto& other : ports_)
                if (other->busy && other.get() != &port)
                    SayErr(UnitLinePrefix(other->where.name, other->unit) + problem);
        }
        SayErr(prefix + problem);
        summary_.recordFailed = true;
        NoNewUnits(StationEvent::Why::kRecordFailed);
    }
    if (end.failure.kind == UnitFailure::Kind::kProgram) SayErr(prefix + end.failure.text);
    Say(prefix + Tr(done                                       ? CodeText::kStationUnitDone
                    : end.outcome == UnitOutcome::kInterrupted ? CodeText::kStationUnitCutShort
                                                               : CodeText::kStationUnitFailed));
    StationEvent ended = EventOf(StationEvent::Kind::kUnitEnded, port);
    ended.unit = end.unit;
    ended.outcome = end.outcome;
    ended.failure = end.failure;
    host_.Event(ended);
    port.busy = false;
    port.mustGo = Usb();
    Interruption& stops = host_.StopRequests();
    if (--running_ == 0) stops.RunEnds();
    stops.SetRunningUnits(running_);
}

bool Station::Ending() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopping_ || (running_ == 0 && CountReached());
}

void Station::RetryWaitingStarts() {
    for (auto& port : ports_)
        if (port->wantsStart && !port->busy) Start(*port);
}

void Station::RunCom() {
    std::vector<std::u16string> names;
    for (int32_t number : settings_.comPorts) {
        auto port = std::make_unique<Port>();
        port->where = UnitPort{u"COM" + common::Decimal(number), number, 0, settings_.baudRate};
        port->index = static_cast<int>(ports_.size()) + 1;
        names.push_back(port->where.name);
        TallyOf(port->where.name);
        ports_.push_back(std::move(port));
    }
    const int count = static_cast<int>(ports_.size());
    Say(Format(CodeText::kStationLegend, {PortLegend(names)}));
    Say(Tr(CodeText::kStationPrompt));
    while (!Ending() && Presses() == 0) {
        std::u16string line;
        const OperatorInput input = host_.WaitForLine(line, kStationPollMs);
        if (input == OperatorInput::kEnd || input == OperatorInput::kStopped) break;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            RetryWaitingStarts();
        }
        if (input != OperatorInput::kLine) continue;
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
                } else if (!stopping_ && CountReached()) {
                    Say(Format(CodeText::kStationCountStarted, {common::Decimal(settings_.count)}));
                    break;
                } else {
                    Start(port);
                }
            }
        }
    }
}

void Station::TakeUsbPoll(const UsbPoll& poll, double now) {
    const auto readyAt = [&poll](const std::u16string& path) -> const UsbPoll::Printer* {
        for (const UsbPoll::Printer& p : poll.ready)
            if (p.path == path) return &p;
        return nullptr;
    };
    for (auto& port : ports_) {
        const UsbPoll::Printer* ready = readyAt(port->where.name);
        const bool seen =
            ready || std::find(poll.unsettled.begin(), poll.unsettled.end(), port->where.name) != poll.unsettled.end();
        port->ready = ready != nullptr;
        if (ready) port->where.usbPortNumber = ready->portNumber;
        if (seen) {
            port->missingSince = -1;
            if (port->gone) {
                // Back before its port was dropped: connected again, so it gets a new unit.
                port->gone = port->mustGo = false;
                host_.Event(EventOf(StationEvent::Kind::kPrinterArrived, *port));
            }
            continue;
        }
        if (port->missingSince < 0) port->missingSince = now;
        if (!port->gone && now - port->missingSince >= kUsbGoneSeconds) {
            port->gone = true;
            port->mustGo = false;
            host_.Event(EventOf(StationEvent::Kind::kPrinterGone, *port));
        }
    }
    // A port whose printer has gone and whose worker is idle is dropped.
    for (auto it = ports_.begin(); it != ports_.end();) {
        Port& port = **it;
        if (!port.gone || port.busy) {
            ++it;
            continue;
        }
        if (port.worker.joinable()) port.worker.join();
        it = ports_.erase(it);
    }
    for (const UsbPoll::Printer& printer : poll.ready) {
        const bool known = std::any_of(ports_.begin(), ports_.end(),
                                       [&](const std::unique_ptr<Port>& p) { return p->where.name == printer.path; });
        if (known) continue;
        auto port = std::make_unique<Port>();
        port->where = UnitPort{printer.path, 0, printer.portNumber, 9600};
        port->ready = true;
        host_.Event(EventOf(StationEvent::Kind::kPrinterArrived, *port));
        ports_.push_back(std::move(port));
    }
}

void Station::RunUsb() {
    Say(Tr(CodeText::kStationUsbWaiting));
    while (!Ending() && Presses() == 0) {
        const UsbPoll poll = host_.PollUsb();
        const double now = host_.Seconds();
        if (poll.listed) {
            const std::lock_guard<std::mutex> lock(mutex_);
            TakeUsbPoll(poll, now);
            for (auto& port : ports_) {
                if (port->busy || port->mustGo || port->gone || !port->ready) continue;
                if (running_ >= kMaxStationWorkers) {
                    if (!usbFullTold_) Say(Format(CodeText::kStationUsbFull, {common::Decimal(kMaxStationWorkers)}));
                    usbFullTold_ = true;
                    break;
                }
                if (Start(*port)) usbFullTold_ = false;
            }
        }
        std::u16string line;
        switch (host_.WaitForLine(line, kStationPollMs)) {
            case OperatorInput::kLine:
                if (ParseOperatorLine(line, 0).kind == OperatorCommand::Kind::kQuit) return;
                break;
            case OperatorInput::kStopped:
                return;
            case OperatorInput::kEnd:
                // No input: the station goes on polling.
                host_.Pause(kStationPollMs);
                break;
            case OperatorInput::kTimeout:
                break;
        }
    }
}

StationSummary Station::Finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        NoNewUnits(StationEvent::Why::kStopped);
        if (running_ > 0)
            Say(Format(running_ == 1 ? CodeText::kStationWaitingOne : CodeText::kStationWaitingMany,
                       {common::Decimal(running_)}));
    }
    for (auto& port : ports_)
        if (port->worker.joinable()) port->worker.join();
    for (const auto& [port, tally] : tallies_) Say(PortSummaryLine(port, tally));
    const int64_t ended = summary_.ended;
    const std::vector<int64_t>& failed = summary_.failed;
    std::u16string line =
        Format(ended == 1 ? CodeText::kStationEndedOne : CodeText::kStationEndedMany, {common::Decimal(ended)});
    if (failed.empty()) line += Tr(ended > 0 ? CodeText::kBatchNoneFailed : CodeText::kBatchEndedFullStop);
    else
        line += Format(failed.size() == 1 ? CodeText::kBatchFailedOne : CodeText::kBatchFailedMany,
                       {common::Decimal(static_cast<int64_t>(failed.size())), UnitList(failed)});
    Say(line);
    std::sort(summary_.failed.begin(), summary_.failed.end());
    return summary_;
}

StationSummary Station::Run() {
    host_.StopRequests().Claim();
    // The first unit's values are checked before anything starts.
    if (const std::optional<int64_t> first = numbering_.Upcoming()) {
        std::vector<Collected> collected;
        std::u16string error;
        if (!runner_.Collect(*first, collected, error)) {
            SayErr(Format(CodeText::kBatchUnitError, {common::Decimal(*first), error}));
            summary_.firstRefused = true;
            return summary_;
        }
    }
    if (Usb()) RunUsb();
    else RunCom();
    return Finish();
}

}  // namespace

StationSummary RunStation(const UnitJob& job, const StationSettings& settings, StationHost& host,
                          UnitNumbering& numbering, AuditRecord* record) {
    return Station(job, settings, host, numbering, record).Run();
}

}  // namespace qdr::station
