#include "qdrset/win/ledger_console.h"

#include <memory>

#include "qdrset/core/ledger_command.h"
#include "qdrset/win/console.h"
#include "station/line_store.h"
#include "win/line_ledger.h"

namespace qdr {

int RunLedgerCommand(const cli::CommandLine& command) {
    const std::unique_ptr<station::LineStore> store = OpenLineStore(command.ledgerConnection);
    const cli::LedgerOutput output{[](const std::u16string& text) { WriteOut(text); },
                                   [](const std::u16string& text) { WriteErr(text); }, LocalIsoTime};
    switch (command.ledgerAction) {
        case cli::LedgerAction::kInit:
            return cli::LedgerInit(*store, command.ledgerLine, command.ledgerFirst, output);
        case cli::LedgerAction::kStatus:
            return cli::LedgerStatus(*store, command.ledgerLine, output);
        case cli::LedgerAction::kExport:
            break;
    }
    return cli::LedgerExport(*store, command.ledgerLine, output);
}

}  // namespace qdr
