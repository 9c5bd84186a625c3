#include "qdrset/win/ledger_console.h"

#include <windows.h>

#include "core/text.h"
#include "qdrset/core/batch.h"
#include "qdrset/core/exit_codes.h"
#include "qdrset/core/ledger_command.h"
#include "qdrset/core/sql_line_store.h"
#include "qdrset/win/console.h"
#include "qdrset/win/odbc_session.h"

namespace qdr {
namespace {

// The SQL store with the connection it owns.
class OdbcLineStore final : public cli::LineStore {
public:
    explicit OdbcLineStore(const std::u16string& connection) : session_(connection), store_(session_) {}

    cli::StoreStatus OpenLeases(const std::u16string& line, const std::u16string& station,
                                std::vector<cli::Lease>& leases) override {
        return store_.OpenLeases(line, station, leases);
    }
    cli::StoreStatus TakeLease(const std::u16string& line, const std::u16string& station, int64_t size,
                               cli::Lease& lease) override {
        return store_.TakeLease(line, station, size, lease);
    }
    cli::StoreStatus StoredThrough(const std::u16string& line, const std::u16string& station,
                                   const std::u16string& logId, int64_t& place) override {
        return store_.StoredThrough(line, station, logId, place);
    }
    cli::StoreStatus Store(const std::u16string& line, const std::u16string& station,
                           const cli::Upload& upload) override {
        return store_.Store(line, station, upload);
    }
    cli::StoreStatus Init(const std::u16string& line, int64_t firstUnit, cli::InitOutcome& outcome) override {
        return store_.Init(line, firstUnit, outcome);
    }
    cli::StoreStatus Report(const std::u16string& line, cli::LineReport& report) override {
        return store_.Report(line, report);
    }
    cli::StoreStatus Export(
        const std::u16string& line,
        const std::function<void(const std::u16string& station, const cli::LogRow& row)>& each) override {
        return store_.Export(line, each);
    }

private:
    OdbcSession session_;
    cli::SqlLineStore store_;
};

constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;  // 1970-01-01 as a FILETIME
constexpr int64_t k100nsPerSecond = 10000000;

}  // namespace

std::unique_ptr<cli::LineStore> OpenLineStore(const std::u16string& connection) {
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
    return cli::IsoLocalTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                             offsetMinutes);
}

int RunLedgerCommand(const cli::CommandLine& command) {
    OdbcLineStore store(command.ledgerConnection);
    const cli::LedgerOutput output{[](const std::u16string& text) { WriteOut(text); },
                                   [](const std::u16string& text) { WriteErr(text); }, LocalIsoTime};
    switch (command.ledgerAction) {
        case cli::LedgerAction::kInit:
            return cli::LedgerInit(store, command.ledgerLine, command.ledgerFirst, output);
        case cli::LedgerAction::kStatus:
            return cli::LedgerStatus(store, command.ledgerLine, output);
        case cli::LedgerAction::kExport:
            break;
    }
    return cli::LedgerExport(store, command.ledgerLine, output);
}

}  // namespace qdr
