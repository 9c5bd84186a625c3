#include "qdrset/win/console_units.h"

#include <memory>
#include <string>
#include <vector>

#include "qdrset/core/exit_codes.h"
#include "qdrset/win/batch_console.h"
#include "qdrset/win/console.h"
#include "qdrset/win/input_lines.h"
#include "qdrset/win/station_console.h"
#include "station/audit_log.h"
#include "station/job.h"
#include "station/ledger.h"
#include "station/numbering.h"
#include "win/audit_log_file.h"
#include "win/file_io.h"
#include "win/line_ledger.h"

namespace qdr {

int RunConsoleUnits(const cli::CommandLine& command, CatalogMessageSink catalogMessages) {
    std::u16string error;
    std::vector<station::JobEntry> entries;
    if (!station::ReadJob(command.job, WholeFileReader(), entries, error)) {
        WriteErr(error + u"\n");
        return cli::kExitUsage;
    }
    AuditLogFile log;
    station::AuditLogReading reading;
    std::unique_ptr<station::CsvAuditRecord> record;
    if (!command.logPath.empty()) {
        std::vector<std::u16string> messages;
        const bool opened = OpenAuditLogForUnits(command.logPath, log, reading, messages, error);
        for (const std::u16string& message : messages) WriteErr(message + u"\n");
        if (!opened) {
            WriteErr(error + u"\n");
            return cli::kExitFileFailed;
        }
        record = std::make_unique<station::CsvAuditRecord>([&log](std::string_view rows) { return log.Append(rows); });
    }
    // Numbers go on after the highest unit the log holds, started or ended, so none is used twice.
    station::SequentialNumbering numbering(command.start > 0 ? command.start : reading.lastUnit + 1);
    const SettingCatalog catalog = CatalogLoad(catalogMessages);
    const station::UnitJob job{catalog, entries, WholeFileReader(), command.transcript};
    // With a line's database, the numbers come from its leases, and each row goes there once
    // the log holds it (a run with --ledger has a log).
    std::unique_ptr<LineUnits> line;
    if (!command.ledgerConnection.empty()) {
        LineOptions options;
        options.connection = command.ledgerConnection;
        options.line = command.ledgerLine;
        options.station = command.ledgerStation;
        options.leaseSize = command.leaseSize;
        options.count = command.count;
        options.profileSha256 = station::JobDigest(command.job, WholeFileReader());
        options.logPath = command.logPath;
        line = OpenLineUnits(
            options, *record, [](station::LedgerNews, const std::u16string& said) { WriteOut(said + u"\n"); }, error);
        if (!line) {
            WriteErr(error + u"\n");
            return cli::kExitUsage;
        }
    }
    station::UnitNumbering& numbers = line ? line->Numbering() : numbering;
    station::AuditRecord* rows = line ? &line->Record() : record.get();
    // Reading starts now, so that an answer typed before a prompt shows is not lost.
    StartReadingInput();
    const int code =
        command.station ? RunConsoleStation(command, job, numbers, rows) : RunConsoleBatch(command, job, numbers, rows);
    return line ? line->Finish(code) : code;
}

}  // namespace qdr
