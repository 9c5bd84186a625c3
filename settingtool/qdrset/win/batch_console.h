// qdrset set --batch in a console: Ctrl+C, standard input, the USB lookup and the audit log
// file around the portable batch.
#pragma once

#include <vector>

#include "core/setting_run.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/command_line.h"
#include "win/catalog_load.h"

namespace qdr {

// Runs the batch that the command line describes; returns its exit code.
int RunConsoleBatch(const cli::CommandLine& command, const std::vector<cli::JobEntry>& job,
                    CatalogMessageSink catalogMessages);

}  // namespace qdr
