#include "qdrset/win/batch_console.h"

#include "qdrset/core/batch.h"
#include "qdrset/win/console_host.h"

namespace qdr {

int RunConsoleBatch(const cli::CommandLine& command, const station::UnitJob& job, station::UnitNumbering& numbering,
                    station::AuditRecord* record) {
    OnConsole<cli::BatchHost> host;
    cli::BatchSettings settings;
    settings.portNumber = command.portNumber;
    settings.baudRate = command.baudRate;
    settings.count = command.count;
    settings.logName = command.logPath;
    return cli::RunBatch(job, settings, host, numbering, record);
}

}  // namespace qdr
