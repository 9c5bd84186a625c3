#include "win/line_ledger.h"

#include <windows.h>

#include <mutex>

#include "core/text.h"
#include "core/texts.h"
#include "qdr_settingtool_version.h"
#include "station/audit_log.h"
#include "station/ledger_state.h"
#include "station/sql_line_store.h"
#include "win/file_io.h"
#include "win/odbc_session.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

// The SQL store with the connection it owns.
class OdbcLineStore final : public station::LineStore {
public:
    explicit OdbcLineStore(const std::u16string& connection) : session_(connection), store_(session_) {}

    station::StoreStatus OpenLeases(const std::u16string& line, const std::u16string& station,
                                    std::vector<station::Lease>& leases) override {
        return store_.OpenLeases(line, station, leases);
    }
    station::StoreStatus TakeLease(const std::u16string& line, const std::u16string& station, int64_t size,
                                   station::Lease& lease) override {
        return store_.TakeLease(line, station, size, lease);
    }
    station::StoreStatus StoredThrough(const std::u16string& line, const std::u16string& station,
                                       const std::u16string& logId, int64_t& place) override {
        return store_.StoredThrough(line, station, logId, place);
    }
    station::StoreStatus Store(const std::u16string& line, const std::u16string& station,
                               const station::Upload& upload) override {
        return store_.Store(line, station, upload);
    }
    station::StoreStatus Init(const std::u16string& line, int64_t firstUnit, station::InitOutcome& outcome) override {
        return store_.Init(line, firstUnit, outcome);
    }
    station::StoreStatus Report(const std::u16string& line, station::LineReport& report) override {
        return store_.Report(line, report);
    }
    station::StoreStatus Export(
        const std::u16string& line,
        const std::function<void(const std::u16string& station, const station::LogRow& row)>& each) override {
        return store_.Export(line, each);
    }

private:
    OdbcSession session_;
    station::SqlLineStore store_;
};

// The state beside a station's log: opened once for the run, read through the handle that then
// appends, shared with readers only (as the log is), each record flushed as it is written.
class LedgerStateFile {
public:
    bool Open(const std::u16string& path, std::string& text, std::u16string& error) {
        file_.reset(CreateFileW(winkit::W(path), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) {
            error = Format(CodeText::kAuditCannotOpen, {path, winkit::U16(winkit::SystemErrorText(GetLastError()))});
            return false;
        }
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file_.get(), buffer, sizeof buffer, &got, nullptr)) {
                error =
                    Format(CodeText::kAuditCannotRead, {path, winkit::U16(winkit::SystemErrorText(GetLastError()))});
                return false;
            }
            if (got == 0) return true;
            text.append(buffer, got);
        }
    }
    bool Append(std::string_view bytes) {
        DWORD done = 0;
        return WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
               done == bytes.size() && FlushFileBuffers(file_.get());
    }

private:
    winkit::UniqueFile file_;
};

constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;  // 1970-01-01 as a FILETIME
constexpr int64_t k100nsPerSecond = 10000000;

}  // namespace

std::unique_ptr<station::LineStore> OpenLineStore(const std::u16string& connection) {
    return std::make_unique<OdbcLineStore>(connection);
}

int64_t UnixSecondsNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - kUnixEpochIn100ns) / k100nsPerSecond;
}

std::u16string LocalIsoTime(int64_t seconds) {
    const int64_t ticks = seconds * k100nsPerSecond + kUnixEpochIn100ns;
    FILETIME utcFile{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&utcFile, &utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    FILETIME localFile{};
    SystemTimeToFileTime(&local, &localFile);
    const int64_t localTicks = (static_cast<int64_t>(localFile.dwHighDateTime) << 32) | localFile.dwLowDateTime;
    const int64_t difference = localTicks - ticks;
    const int offsetMinutes = static_cast<int>((difference + (difference < 0 ? -300000000 : 300000000)) / 600000000);
    return station::IsoLocalTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                                 offsetMinutes);
}

std::u16string ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    return GetComputerNameW(name, &size) ? winkit::U16(std::wstring_view(name, size)) : u"";
}

std::unique_ptr<station::Ledger> OpenStationLedger(const LineOptions& options,
                                                   const std::vector<station::LogRow>& logRows,
                                                   station::Ledger::Say say, std::u16string& error) {
    station::LedgerSettings settings;
    settings.line = options.line;
    settings.station = options.station.empty() ? ComputerName() : options.station;
    if (!station::CheckLedgerName(settings.station, error)) return nullptr;
    settings.leaseSize = options.leaseSize > 0 ? options.leaseSize : station::kDefaultLeaseSize;
    settings.count = options.count;
    settings.profileSha256 = options.profileSha256;
    settings.programVersion = winkit::U16(QDR_SETTINGTOOL_VERSION_TEXT);
    settings.logName = options.logPath;
    settings.stateName = options.logPath + u".ledger";

    auto file = std::make_shared<LedgerStateFile>();
    std::string text;
    if (!file->Open(settings.stateName, text, error)) return nullptr;
    auto ledger =
        std::make_unique<station::Ledger>(OpenLineStore(options.connection), settings, UnixSecondsNow, std::move(say));
    // The file lives as long as the client, whose thread may outlive the run.
    if (!ledger->Open(
            text, logRows, [file](std::string_view bytes) { return file->Append(bytes); }, error))
        return nullptr;
    const station::StoreStatus contact = ledger->Contact();
    if (contact.kind == station::StoreStatus::Kind::kRefused) {
        error = Format(CodeText::kLedgerRefused, {contact.message});
        return nullptr;
    }
    ledger->Start();
    return ledger;
}

namespace {

// How long the end of a run waits for its rows to reach the line's database, while it answers.
constexpr uint32_t kFinishWaitMs = 10000;

station::LogRow ToLogRow(const station::AuditRow& row, int64_t place) {
    return station::LogRow{
        place, row.time, row.unit, row.port, row.item, row.value, std::u16string(row.result.begin(), row.result.end())};
}

class LedgerUnits final : public LineUnits, station::UnitNumbering, station::AuditRecord {
public:
    LedgerUnits(std::unique_ptr<station::Ledger> ledger, station::AuditRecord& local)
        : ledger_(std::move(ledger)), local_(local) {}

    station::UnitNumbering& Numbering() override { return *this; }
    station::AuditRecord& Record() override { return *this; }
    int Finish(int code) override {
        ledger_->Finish(kFinishWaitMs);
        return code;
    }

    // Numbers from the line's leases; none now (kNotNow) while a lease is waited for, and none
    // ever (kRefused) once the database has refused the station or its state cannot be written.
    Take Next(int64_t& unit, std::u16string& why) override {
        switch (ledger_->TakeNumber(unit)) {
            case station::Ledger::Take::kNumber:
                return Take::kTaken;
            case station::Ledger::Take::kStopped:
                why = ledger_->WhyStopped();
                // Only the end of the run stops it without a reason, and nothing asks after that.
                return why.empty() ? Take::kNotNow : Take::kRefused;
            case station::Ledger::Take::kWait:
            case station::Ledger::Take::kDone:
                break;
        }
        return Take::kNotNow;
    }
    std::optional<int64_t> Upcoming() const override { return ledger_->Upcoming(); }

    // The local log first; then its rows are queued for the database, in the log's order.
    bool Write(const std::vector<station::AuditRow>& rows) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!local_.Write(rows)) return false;
        std::vector<station::LogRow> queued;
        for (const station::AuditRow& row : rows) queued.push_back(ToLogRow(row, 0));
        ledger_->Written(queued);
        return true;
    }

private:
    std::unique_ptr<station::Ledger> ledger_;
    station::AuditRecord& local_;
    std::mutex mutex_;  // one writer, so the queue keeps the log's order
};

}  // namespace

std::unique_ptr<LineUnits> OpenLineUnits(const LineOptions& options, station::AuditRecord& local,
                                         station::Ledger::Say say, std::u16string& error) {
    // The log as it is now, with the rows the opening added.
    std::vector<uint8_t> bytes;
    std::u16string reason;
    if (!ReadWholeFile(options.logPath, bytes, reason)) {
        error = Format(CodeText::kAuditCannotRead, {options.logPath, reason});
        return nullptr;
    }
    std::vector<station::LogRow> rows;
    for (const station::AuditRow& row :
         station::CompleteAuditRows(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        rows.push_back(ToLogRow(row, static_cast<int64_t>(rows.size()) + 1));
    std::unique_ptr<station::Ledger> ledger = OpenStationLedger(options, rows, std::move(say), error);
    if (!ledger) return nullptr;
    return std::make_unique<LedgerUnits>(std::move(ledger), local);
}

}  // namespace qdr
