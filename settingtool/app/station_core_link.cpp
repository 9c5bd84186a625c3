// The station core (station/station.h) hosted for the window: the station runs on a thread of
// its own, the window's requests reach it as the lines an operator types at qdrset's console,
// and its events go to the window's queue. The window's process has one owner of stop requests,
// this link's: a close that cuts the running units short goes through it. With a line's
// database the numbers and the record are the line's (win/line_ledger.h), as in qdrset.
#include "app/station_link.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/decimal.h"
#include "core/texts.h"
#include "station/audit_log.h"
#include "station/job.h"
#include "station/ledger.h"
#include "station/numbering.h"
#include "station/station.h"
#include "station/unit.h"
#include "win/audit_log_file.h"
#include "win/catalog_load.h"
#include "win/file_io.h"
#include "win/line_ledger.h"
#include "win/port_discovery.h"
#include "win/station_services.h"
#include "winkit/handles.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

TileState TileResult(station::UnitOutcome outcome) {
    switch (outcome) {
        case station::UnitOutcome::kDone:
            return TileState::kDone;
        case station::UnitOutcome::kInterrupted:
            return TileState::kInterrupted;
        case station::UnitOutcome::kFailed:
            break;
    }
    return TileState::kFailed;
}

class CoreStationLink final : public StationLink, private WithWindowsUnits<station::StationHost> {
public:
    explicit CoreStationLink(StationOptions options)
        : options_(std::move(options)), linesWaiting_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          stopped_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    ~CoreStationLink() override {
        // The window has gone: whatever still runs is cut short, and its rows are written
        // before the link and its log go.
        if (thread_.joinable()) {
            CutShort();
            thread_.join();
        }
    }

    bool Begin(std::u16string& error) override;
    StationEventQueue& Events() override { return events_; }
    void Start(const std::u16string& port) override {
        // A COM port is typed by its number in the legend, as at qdrset's console.
        for (size_t i = 0; i < options_.comPorts.size(); ++i)
            if (port == u"COM" + common::Decimal(options_.comPorts[i]))
                Type(common::Decimal(static_cast<int64_t>(i + 1)));
    }
    void StartAllIdle() override { Type(u"a"); }
    void End() override { Type(u"q"); }
    void CutShort() override {
        stops_.CutShortNow();
        SetEvent(stopped_.get());
    }

private:
    void Type(std::u16string line) {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
        SetEvent(linesWaiting_.get());
    }

    // StationHost: the station's lines for people go to the window's notice line only when they
    // are for standard error (a refusal, the log that cannot be written): the tiles show the rest.
    void Out(std::u16string_view) override {}
    void Err(std::u16string_view line) override {
        StationEvent notice;
        notice.kind = StationEvent::Kind::kNotice;
        notice.reason = std::u16string(line);
        events_.Push(std::move(notice));
    }
    station::OperatorInput WaitForLine(std::u16string& line, uint32_t ms) override {
        const HANDLE waits[2] = {stopped_.get(), linesWaiting_.get()};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, ms);
        if (woke == WAIT_OBJECT_0) return station::OperatorInput::kStopped;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (lines_.empty()) return station::OperatorInput::kTimeout;
        line = std::move(lines_.front());
        lines_.pop_front();
        if (lines_.empty()) ResetEvent(linesWaiting_.get());
        return station::OperatorInput::kLine;
    }
    void Pause(uint32_t ms) override { WaitForSingleObject(stopped_.get(), ms); }
    station::Interruption& StopRequests() override { return stops_; }
    station::UsbPoll PollUsb() override {
        station::UsbPoll poll = PollUsbPrinters();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const station::UsbPoll::Printer& printer : poll.ready) usbLabels_[printer.path] = printer.portNumber;
        return poll;
    }
    void Event(const station::StationEvent& event) override;
    // The line's client says what the database is doing: the window shows it in a word or two
    // beside the line's name (the console's long lines quote the driver).
    void LineSaid(station::LedgerNews news);

    void Run();

    StationOptions options_;
    StationEventQueue events_;
    station::Interruption stops_;
    std::mutex mutex_;  // lines_ and usbLabels_
    std::deque<std::u16string> lines_;
    std::map<std::u16string, int32_t> usbLabels_;  // each USB printer's port number
    winkit::UniqueHandle linesWaiting_, stopped_;
    // What the station's thread runs with, made by Begin.
    SettingCatalog catalog_;
    std::vector<station::JobEntry> job_;
    std::unique_ptr<station::UnitJob> unitJob_;
    AuditLogFile log_;
    std::unique_ptr<station::CsvAuditRecord> record_;
    std::unique_ptr<station::SequentialNumbering> numbering_;
    std::unique_ptr<LineUnits> line_;  // with a line's database
    station::UnitNumbering* numbers_ = nullptr;
    station::AuditRecord* rows_ = nullptr;
    std::thread thread_;
};

bool CoreStationLink::Begin(std::u16string& error) {
    // Its messages in a message box, as the main window shows them, before any station window.
    catalog_ = CatalogLoad();
    job_ = options_.job;
    station::AuditLogReading reading;
    std::vector<std::u16string> messages;
    if (!OpenAuditLogForUnits(options_.logPath, log_, reading, messages, error)) return false;
    record_ = std::make_unique<station::CsvAuditRecord>([this](std::string_view rows) { return log_.Append(rows); });
    // Numbers go on after the highest unit the log holds, started or ended, so none is used twice.
    numbering_ = std::make_unique<station::SequentialNumbering>(reading.lastUnit + 1);
    numbers_ = numbering_.get();
    rows_ = record_.get();
    if (!options_.ledgerConnection.empty()) {
        // The line's leases number the units, and each row goes to its database once the log
        // holds it: the same state beside the log as qdrset's, so that either goes on from the other.
        LineOptions line;
        line.connection = options_.ledgerConnection;
        line.line = options_.line;
        line.station = options_.stationName;
        line.leaseSize = options_.leaseSize;
        line.count = options_.count;
        line.profileSha256 = options_.profileSha256;
        line.logPath = options_.logPath;
        line_ = OpenLineUnits(
            line, *record_, [this](station::LedgerNews news, const std::u16string&) { LineSaid(news); }, error);
        if (!line_) return false;
        numbers_ = &line_->Numbering();
        rows_ = &line_->Record();
    }
    unitJob_ = std::make_unique<station::UnitJob>(station::UnitJob{catalog_, job_, WholeFileReader(), false});
    // The first unit's values are checked now, so that a refusal comes before the window opens,
    // with qdrset's message (while a lease is waited for, the station checks them once it has one).
    if (const std::optional<int64_t> first = numbers_->Upcoming()) {
        std::vector<station::Collected> collected;
        station::UnitRunner runner(*unitJob_, *this, stops_, nullptr);
        if (!runner.Collect(*first, collected, error)) {
            error = Format(CodeText::kBatchUnitError, {common::Decimal(*first), error});
            // The numbers taken for the run are given up, as qdrset gives them up.
            if (line_) line_->Finish(0);
            return false;
        }
    }
    for (int32_t number : options_.comPorts) {
        StationEvent added;
        added.kind = StationEvent::Kind::kPortAdded;
        added.port = u"COM" + common::Decimal(number);
        events_.Push(std::move(added));
    }
    // What an earlier run left: units that started and never ended, shown on their ports.
    for (const station::AuditLogReading::Unended& unit : reading.interrupted) {
        StationEvent before;
        before.kind = StationEvent::Kind::kInterruptedBefore;
        before.port = unit.port;
        before.unit = unit.unit;
        events_.Push(std::move(before));
    }
    for (const std::u16string& message : messages) Err(message);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CoreStationLink::Run() {
    station::StationSettings settings;
    settings.comPorts = options_.comPorts;
    settings.baudRate = options_.baudRate;
    settings.count = options_.count;
    settings.logName = options_.logPath;
    station::RunStation(*unitJob_, settings, *this, *numbers_, rows_);
    // The numbers left are given up and the rows uploaded (while the database answers) before
    // the window may close.
    if (line_) line_->Finish(0);
    StationEvent ended;
    ended.kind = StationEvent::Kind::kEnded;
    events_.Push(std::move(ended));
}

void CoreStationLink::Event(const station::StationEvent& event) {
    using Kind = station::StationEvent::Kind;
    StationEvent shown;
    shown.port = event.port;
    shown.unit = event.unit;
    shown.seconds = Seconds();
    switch (event.kind) {
        case Kind::kUnitStarted:
            shown.kind = StationEvent::Kind::kUnitStarted;
            shown.total = static_cast<int32_t>(event.items);
            break;
        case Kind::kItemSending:
            shown.kind = StationEvent::Kind::kItemStarted;
            shown.item = event.itemName;
            shown.index = static_cast<int32_t>(event.item);
            shown.total = static_cast<int32_t>(event.items);
            break;
        case Kind::kUnitEnded:
            shown.kind = StationEvent::Kind::kUnitEnded;
            shown.result = TileResult(event.outcome);
            if (event.outcome != station::UnitOutcome::kDone) {
                shown.item = event.failure.kind == station::UnitFailure::Kind::kItem ? event.failure.item : u"";
                shown.reason = station::UnitFailureText(event.failure);
            }
            break;
        case Kind::kPrinterArrived: {
            shown.kind = StationEvent::Kind::kPortAdded;
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto number = usbLabels_.find(event.port);
            if (number != usbLabels_.end() && number->second > 0)
                shown.label = winkit::U16(UsbPortName(number->second));
            break;
        }
        case Kind::kPrinterGone:
            shown.kind = StationEvent::Kind::kPortGone;
            break;
        case Kind::kNotStarting:
            // The reasons that matter to the operator come as lines for standard error; the
            // count's end is the window's own line.
            if (event.why != station::StationEvent::Why::kCountReached) return;
            shown.kind = StationEvent::Kind::kNotice;
            shown.reason = Format(WindowText::kStationCountReached, {common::Decimal(options_.count)});
            break;
    }
    events_.Push(std::move(shown));
}

void CoreStationLink::LineSaid(station::LedgerNews news) {
    StationEvent shown;
    shown.kind = StationEvent::Kind::kLineNews;
    switch (news) {
        case station::LedgerNews::kUnreachable:
            shown.reason = Tr(WindowText::kStationLineUnreachable);
            break;
        case station::LedgerNews::kReachedAgain:
            shown.reason = Tr(WindowText::kStationLineReachedAgain);
            break;
        case station::LedgerNews::kWaiting:
            shown.reason = Tr(WindowText::kStationLineWaiting);
            break;
        case station::LedgerNews::kGoingOn:
            shown.reason = Tr(WindowText::kStationLineGoingOn);
            break;
        case station::LedgerNews::kNotUploaded:
            // At the end, as the window closes: the next run with the log uploads them first.
            return;
    }
    events_.Push(std::move(shown));
}

}  // namespace

std::unique_ptr<StationLink> MakeStationLink(StationOptions options) {
    return std::make_unique<CoreStationLink>(std::move(options));
}

}  // namespace qdr
