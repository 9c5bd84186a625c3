#include "qdrset/win/console_job.h"

#include <windows.h>

#include "qdrset/win/interrupt.h"
#include "station/unit.h"
#include "win/station_services.h"

namespace qdr {

RunRecord RunOnConsole(const SettingCatalog& items, const std::vector<cli::Collected>& collected,
                       const cli::CommandLine& command, StatusSink& sink, const SettingCatalog& catalog) {
    station::TranscriptChannel::Print print;
    if (command.transcript) print = [&sink](const std::u16string& line) { sink.Line(line); };
    station::ChannelStack stack(NewPortChannel(), Interruption(), std::nullopt, std::move(print), collected);
    SettingCatalog runCatalog = catalog;
    SettingRun run(stack.Channel(), sink, runCatalog, [](uint32_t ms) { Sleep(ms); });
    RunRecord record = run.Run(items, command.portNumber, command.baudRate);
    sink.Line(EndLine());
    return record;
}

}  // namespace qdr
