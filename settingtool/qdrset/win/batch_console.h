// qdrset set --batch on one port, in a console.
#pragma once

#include "qdrset/core/command_line.h"
#include "station/audit_log.h"
#include "station/numbering.h"
#include "station/unit.h"

namespace qdr {

// Runs the batch that the command line describes; returns its exit code. The caller has opened
// the log (`record`, null without one).
int RunConsoleBatch(const cli::CommandLine& command, const station::UnitJob& job, station::UnitNumbering& numbering,
                    station::AuditRecord* record);

}  // namespace qdr
