#include "qdrset/win/station_console.h"

#include "qdrset/core/batch.h"
#include "qdrset/win/console_host.h"

namespace qdr {

int RunConsoleStation(const cli::CommandLine& command, const station::UnitJob& job, station::UnitNumbering& numbering,
                      station::AuditRecord* record) {
    OnConsole<station::StationHost> host;
    station::StationSettings settings;
    settings.comPorts = command.stationPorts;
    settings.baudRate = command.baudRate;
    settings.count = command.count;
    settings.logName = command.logPath;
    return cli::StationExitCode(station::RunStation(job, settings, host, numbering, record));
}

}  // namespace qdr
