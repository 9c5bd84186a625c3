// qdrset set --batch --ports: a station in a console, one worker thread a port.
#pragma once

#include "qdrset/core/command_line.h"
#include "station/audit_log.h"
#include "station/numbering.h"
#include "station/unit.h"

namespace qdr {

// Runs the station that the command line describes; returns its exit code. The caller has
// opened the log (`record`, null without one).
int RunConsoleStation(const cli::CommandLine& command, const station::UnitJob& job, station::UnitNumbering& numbering,
                      station::AuditRecord* record);

}  // namespace qdr
