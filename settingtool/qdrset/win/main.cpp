// qdrset: the settings tool's jobs from a command line.
#include <windows.h>

#include <string>
#include <vector>

#include "core/catalog_texts.h"
#include "core/command.h"
#include "core/setting_run.h"
#include "core/text.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/command_line.h"
#include "qdrset/core/picture_command.h"
#include "qdrset/win/console.h"
#include "qdrset/win/console_job.h"
#include "qdrset/win/console_units.h"
#include "qdrset/win/interrupt.h"
#include "qdrset/win/ledger_console.h"
#include "win/catalog_load.h"
#include "win/file_io.h"
#include "win/picture_read.h"
#include "win/port_choices.h"
#include "win/ui_language.h"
#include "winkit/dll_search.h"
#include "winkit/wide.h"

using winkit::U16;

namespace qdr {
namespace {

class ConsoleStatusSink final : public StatusSink {
public:
    void Line(std::u16string_view text) override { WriteOut(std::u16string(text) + u"\n"); }
};

bool gCatalogReported = false;

void CatalogMessageToStderr(const std::wstring& text) {
    gCatalogReported = true;
    WriteErr(U16(text) + u"\n");
}

int Fail(std::u16string_view message, int code = cli::kExitUsage) {
    std::u16string line(message);
    if (line.empty() || line.back() != u'\n') line += u'\n';
    WriteErr(line);
    return code;
}

// Reads the job and collects every entry as Set would, against `catalog` (loaded here); false
// after the message.
bool CollectCommandJob(const cli::CommandLine& command, SettingCatalog& catalog,
                       std::vector<cli::Collected>& collected) {
    std::u16string error;
    std::vector<cli::JobEntry> job, literal;
    if (!cli::ReadJob(command.job, WholeFileReader(), job, error) || !cli::LiteralJob(job, literal, error)) {
        Fail(error);
        return false;
    }
    catalog = CatalogLoad(CatalogMessageToStderr);
    if (!cli::CollectJob(catalog, literal, WholeFileReader(), collected, error)) {
        Fail(error);
        return false;
    }
    return true;
}

int Set(const cli::CommandLine& command) {
    // set --batch: the job runs unit after unit; its placeholders are filled in per unit.
    if (command.batch) return RunConsoleUnits(command, CatalogMessageToStderr);
    SettingCatalog catalog;
    std::vector<cli::Collected> collected;
    if (!CollectCommandJob(command, catalog, collected)) return cli::kExitUsage;

    SettingCatalog toSend;
    for (cli::Collected& c : collected) toSend.Put(c.name, c.item);
    ConsoleStatusSink sink;
    sink.Line(StartLine());
    // From here to the exit a press is the program's: during the run it cuts the run short,
    // after it nothing changes.
    station::Interruption& interruption = Interruption();
    interruption.Claim();
    interruption.RunBegins(1);
    const RunRecord record = RunOnConsole(toSend, collected, command, sink, catalog);
    interruption.RunEnds();
    if (interruption.RunInterrupted()) return Fail(Tr(CodeText::kSetInterrupted), cli::kExitInterrupted);
    return record.Succeeded() ? cli::kExitOk : cli::kExitRunFailed;
}

int Build(const cli::CommandLine& command) {
    SettingCatalog catalog;
    std::vector<cli::Collected> collected;
    if (!CollectCommandJob(command, catalog, collected)) return cli::kExitUsage;
    std::u16string out;
    for (const cli::Collected& c : collected) out += cli::BuildLine(c.name, BuildMessage(c.item)) + u"\n";
    WriteOut(out);
    return cli::kExitOk;
}

// One line per port the window offers: name, tab, device path or friendly name.
int Ports() {
    std::u16string out;
    for (const PortChoice& p : ListPortChoices()) out += U16(p.name) + u"\t" + U16(p.detail) + u"\n";
    WriteOut(out);
    return cli::kExitOk;
}

// picture IN OUT.bmp: read with the system's imaging component, written through a temporary file.
int Picture(const cli::CommandLine& command) {
    SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
    auto read = [](const std::u16string& path, BgraPicture& picture, std::u16string& error) {
        return ReadPicture(path, picture, error);
    };
    std::u16string out, err;
    const int code = cli::PictureCommand(command, catalog, read, WriteFileReplacing, out, err);
    WriteOut(out);
    WriteErr(err);
    return code;
}

int Main(const std::vector<std::string>& args) {
    cli::CommandLine command;
    std::string out, err;
    const int code = cli::ParseCommandLine(args, command, out, err);
    if (code >= 0) {
        WriteOut(Utf8ToUtf16(out));
        WriteErr(Utf8ToUtf16(err));
        return code;
    }
    switch (command.kind) {
        case cli::CommandKind::kList: {
            SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
            WriteOut(cli::ListText(catalog));
            return gCatalogReported ? cli::kExitUsage : cli::kExitOk;
        }
        case cli::CommandKind::kShow: {
            SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
            std::u16string name;
            const SettingItem* item = FindItemByAnyName(catalog, command.item, name);
            if (!item) return Fail(Format(CodeText::kUnknownItem, {Quoted(command.item)}));
            WriteOut(cli::ShowText(name, *item));
            return cli::kExitOk;
        }
        case cli::CommandKind::kBuild:
            return Build(command);
        case cli::CommandKind::kSet:
            return Set(command);
        case cli::CommandKind::kPorts:
            return Ports();
        case cli::CommandKind::kPicture:
            return Picture(command);
        case cli::CommandKind::kLedger:
            return RunLedgerCommand(command);
    }
    return cli::kExitUsage;
}

}  // namespace
}  // namespace qdr

// The arguments come as UTF-16 and are read as UTF-8, whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
    winkit::LimitDllSearchToSystemFolder();
    qdr::InstallCtrlCHandler();
    // The user's language until a --lang says otherwise.
    qdr::win::UseUserLanguage();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(qdr::Utf16ToUtf8(winkit::U16(argv[i])));
    const int code = qdr::Main(args);
    qdr::ProgramFinished();
    return code;
}
