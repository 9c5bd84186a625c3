// qdrset set --batch in a console: what the batch and the station share before their first
// unit (the job read, the audit log opened for the run, the numbering, the one catalogue load,
// standard input), then the one or the other.
#pragma once

#include "qdrset/core/command_line.h"
#include "win/catalog_load.h"

namespace qdr {

// Runs the batch, or the station (--ports), that the command line describes; returns its exit
// code.
int RunConsoleUnits(const cli::CommandLine& command, CatalogMessageSink catalogMessages);

}  // namespace qdr
