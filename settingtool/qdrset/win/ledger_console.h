// The ledger commands on the console: qdrset ledger init|status|export.
#pragma once

#include "qdrset/core/command_line.h"

namespace qdr {

// qdrset ledger init|status|export; returns the exit code.
int RunLedgerCommand(const cli::CommandLine& command);

}  // namespace qdr
