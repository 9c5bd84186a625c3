#include "qdrset/core/ledger_command.h"

#include "core/decimal.h"
#include "core/text.h"
#include "core/texts.h"
#include "qdrset/core/exit_codes.h"
#include "station/sql_line_store.h"
#include "station/audit_log.h"

namespace qdr::cli {
namespace {

using common::Decimal;
using station::InitOutcome;
using station::LineReport;
using station::LogRow;
using station::StationReport;
using station::StoreStatus;

int Failure(const StoreStatus& status, const LedgerOutput& output) {
    output.err(
        Format(status.kind == StoreStatus::Kind::kUnreachable ? CodeText::kLedgerCannotReach : CodeText::kLedgerRefused,
               {status.message}) +
        u"\n");
    return kExitRunFailed;
}

}  // namespace

int LedgerInit(LineStore& store, const std::u16string& line, int64_t firstUnit, const LedgerOutput& output) {
    InitOutcome outcome;
    const StoreStatus status = store.Init(line, firstUnit, outcome);
    if (!status) return Failure(status, output);
    std::u16string text = Format(outcome.created ? CodeText::kLedgerInitCreated : CodeText::kLedgerInitThere,
                                 {Decimal(outcome.version)}) +
                          u"\n";
    if (!line.empty()) {
        text += Format(outcome.lineAdded ? CodeText::kLedgerLineAdded : CodeText::kLedgerLineThere,
                       {line, Decimal(outcome.nextUnit)}) +
                u"\n";
    }
    output.out(text);
    return kExitOk;
}

int LedgerStatus(LineStore& store, const std::u16string& line, const LedgerOutput& output) {
    LineReport report;
    const StoreStatus status = store.Report(line, report);
    if (!status) return Failure(status, output);
    std::u16string text = Format(CodeText::kLedgerStatusLine, {line, Decimal(report.nextUnit),
                                                               Decimal(static_cast<int64_t>(report.stations.size()))}) +
                          u"\n";
    if (!report.stations.empty()) text += Tr(CodeText::kLedgerStatusHeader) + u"\n";
    for (const StationReport& s : report.stations) {
        const int64_t units = s.running + s.ok + s.failed + s.interrupted;
        text += s.station + u"\t" + Decimal(units) + u"\t" + Decimal(s.ok) + u"\t" + Decimal(s.failed) + u"\t" +
                Decimal(s.interrupted) + u"\t" + Decimal(s.running) + u"\t" + Decimal(s.voided + s.expired) + u"\t" +
                Decimal(s.held) + u"\t" + Decimal(s.leases) + u"\t" + Decimal(s.leased) + u"\t" + Decimal(s.rows) +
                u"\t" + Decimal(s.rowsPending) + u"\t" + output.localTime(s.lastContact) + u"\t" + s.programVersion +
                u"\n";
    }
    output.out(text);
    return kExitOk;
}

int LedgerExport(LineStore& store, const std::u16string& line, const LedgerOutput& output) {
    std::u16string text = Utf8ToUtf16(kLedgerExportStart);
    // Written in pieces, so that a large record never sits whole in memory twice.
    constexpr size_t kPiece = 64 * 1024;
    const StoreStatus status = store.Export(line, [&](const std::u16string& station, const LogRow& row) {
        const std::string result = Utf16ToUtf8(row.result);
        text += Utf8ToUtf16(station::CsvField(Utf16ToUtf8(station))) + u"," +
                Utf8ToUtf16(
                    station::CsvAuditRow(station::AuditRow{row.time, row.unit, row.port, row.item, row.value, result}));
        if (text.size() >= kPiece) {
            output.out(text);
            text.clear();
        }
    });
    if (!status) {
        if (!text.empty() && text != Utf8ToUtf16(kLedgerExportStart)) output.out(text);
        return Failure(status, output);
    }
    output.out(text);
    return kExitOk;
}

}  // namespace qdr::cli
