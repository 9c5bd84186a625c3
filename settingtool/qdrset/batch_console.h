// qdrset set --batch in a console: Ctrl+C, standard input, the USB lookup and the audit log
// file around the portable batch.
#pragma once

#include <vector>

#include "core/setting_run.h"
#include "qdrset/cli.h"
#include "qdrset/command_line.h"
#include "win/catalog_load.h"
#include "win/port_channel.h"

namespace qdr {

// One run of set, alone or as a batch's unit: `items` sent over `port` with the command's port
// and baud rate, and with its transcript on standard output when asked for (the passwords of
// `collected` masked).
bool RunOnConsole(const SettingCatalog& items, const std::vector<cli::Collected>& collected,
                  const cli::CommandLine& command, PortChannel& port, StatusSink& sink,
                  CatalogMessageSink catalogMessages);

// Runs the batch that the command line describes; returns its exit code.
int RunConsoleBatch(const cli::CommandLine& command, const std::vector<cli::JobEntry>& job,
                    CatalogMessageSink catalogMessages);

}  // namespace qdr
