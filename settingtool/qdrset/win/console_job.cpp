#include "qdrset/win/console_job.h"

#include "qdrset/win/console.h"
#include "qdrset/win/interrupt.h"
#include "qdrset/core/transcript.h"
#include "win/port_channel.h"
#include "win/run_worker.h"

namespace qdr {

RunRecord RunOnConsole(const SettingCatalog& items, const std::vector<cli::Collected>& collected,
                       const cli::CommandLine& command, StatusSink& sink, CatalogMessageSink catalogMessages) {
    PortChannel port;
    const CancellableChannel cancelledByCtrlC(port);
    cli::TranscriptChannel traced(port, [](const std::u16string& line) { WriteOut(line + u"\n"); });
    for (const cli::Collected& c : collected) traced.HideSecretOf(c.name, c.item);
    PrinterChannel& channel = command.transcript ? static_cast<PrinterChannel&>(traced) : port;
    return RunJob(items, command.portNumber, command.baudRate, channel, sink, catalogMessages);
}

}  // namespace qdr
