// qdrset: the settings tool's jobs from a command line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/setting_run.h"
#include "core/text.h"
#include "qdrset/cli.h"
#include "qdrset/console.h"
#include "qdrset/interrupt.h"
#include "qdrset/transcript.h"
#include "win/catalog_load.h"
#include "win/port_channel.h"
#include "win/run_worker.h"
#include "win/wide.h"
#include "winkit/dll_search.h"
#include "winkit/handles.h"

namespace qdr {
namespace {

constexpr char16_t kUsage[] =
    u"usage: qdrset list\n"
    u"       qdrset show ITEM\n"
    u"       qdrset build [--job FILE] ITEM[=VALUE]...\n"
    u"       qdrset set [--port USB|COMn] [--baud N] [--transcript] [--job FILE] ITEM[=VALUE]...\n"
    u"\n"
    u"  list    every setting: context, name, type, setmode and hide, tab-separated\n"
    u"  show    an item's lists, entry limits and tips, and how to give its value\n"
    u"  build   the message bytes of each ITEM, collected as the Set button collects them\n"
    u"  set     sends the items to the printer as the Set button does, with its status lines;\n"
    u"          exit code 0 when every item was answered well, 1 when the run failed,\n"
    u"          130 when Ctrl+C stopped it\n"
    u"  --job   reads more ITEM[=VALUE] lines from a UTF-8 file (# starts a comment line)\n"
    u"  --port  USB (the connected USB printer, default) or COMn; --baud defaults to 9600\n"
    u"  --transcript  also prints every message sent and every answer, with timings\n";

class ConsoleStatusSink final : public StatusSink {
public:
    void Line(std::u16string_view text) override { WriteOut(std::u16string(text) + u"\n"); }
};

bool gCatalogReported = false;

void CatalogMessageToStderr(const std::wstring& text) {
    gCatalogReported = true;
    WriteErr(U16(text) + u"\n");
}

bool ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) {
    winkit::UniqueCFile f(_wfopen(W(path), L"rb"));
    if (!f) return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    return !std::ferror(f.get());
}

int Fail(std::u16string_view message, int code = cli::kExitUsage) {
    std::u16string line(message);
    if (line.empty() || line.back() != u'\n') line += u'\n';
    WriteErr(line);
    return code;
}

// The job's entries: arguments as they stand, "--job FILE" as the profile's lines, in order.
bool ReadJob(const std::vector<std::u16string>& args, std::vector<cli::JobEntry>& job, std::u16string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != u"--job") {
            job.push_back(cli::JobEntry{cli::SplitArgument(args[i]), u"", u""});
            continue;
        }
        if (i + 1 >= args.size()) {
            error = u"--job needs a file";
            return false;
        }
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(args[++i], bytes)) {
            error = u"cannot read job file " + args[i];
            return false;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!cli::ProfileJobEntries(args[i], text, job, error)) return false;
    }
    return cli::RefusePlaceholders(job, error);
}

// "USB" is port number 0; "COMn" is n.
bool ParsePort(const std::u16string& text, int32_t& number) {
    if (text == u"USB" || text == u"usb") {
        number = 0;
        return true;
    }
    if (text.size() > 3 && (text.compare(0, 3, u"COM") == 0 || text.compare(0, 3, u"com") == 0)) {
        const std::u16string digits = text.substr(3);
        if (digits.find_first_not_of(u"0123456789") != std::u16string::npos) return false;
        number = WToI(digits);
        return number > 0;
    }
    return false;
}

int Set(std::vector<std::u16string> args) {
    int32_t port = 0;
    int32_t baud = 9600;
    bool transcript = false;
    std::vector<std::u16string> items;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        auto value = [&](std::u16string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::u16string v;
        if (a == u"--port") {
            if (!value(v) || !ParsePort(v, port)) return Fail(u"--port takes USB or COMn");
        } else if (a == u"--baud") {
            if (!value(v) || v.empty() || v.find_first_not_of(u"0123456789") != std::u16string::npos || WToI(v) <= 0)
                return Fail(u"--baud takes a positive number");
            baud = WToI(v);
        } else if (a == u"--transcript") {
            transcript = true;
        } else if (a == u"--job") {
            items.push_back(a);
            if (!value(v)) return Fail(u"--job needs a file");
            items.push_back(v);
        } else {
            items.push_back(a);
        }
    }
    std::u16string error;
    std::vector<cli::JobEntry> job;
    if (!ReadJob(items, job, error)) return Fail(error);
    if (job.empty()) return Fail(kUsage);
    SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
    std::vector<cli::Collected> collected;
    if (!cli::CollectJob(catalog, job, ReadWholeFile, collected, error)) return Fail(error);

    SettingCatalog toSend;
    for (cli::Collected& c : collected) toSend.Put(c.name, c.item);
    ConsoleStatusSink sink;
    sink.Line(kStartLine);
    PortChannel port_channel;
    InterruptGuard interrupt(port_channel);
    cli::TranscriptChannel traced(port_channel, [](const std::u16string& line) { WriteOut(line + u"\n"); });
    for (const cli::Collected& c : collected) traced.HideSecretOf(c.name, c.item);
    PrinterChannel& channel = transcript ? static_cast<PrinterChannel&>(traced) : port_channel;
    const bool ok = RunJob(toSend, port, baud, channel, sink, CatalogMessageToStderr);
    if (interrupt.Interrupted()) return Fail(u"qdrset: interrupted", kExitInterrupted);
    return ok ? cli::kExitOk : cli::kExitRunFailed;
}

int Main(std::vector<std::u16string> args) {
    if (args.empty() || args[0] == u"--help" || args[0] == u"-h") {
        if (args.empty()) return Fail(kUsage);
        WriteOut(kUsage);
        return cli::kExitOk;
    }
    const std::u16string command = args[0];
    args.erase(args.begin());

    if (command == u"list") {
        if (!args.empty()) return Fail(kUsage);
        SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
        WriteOut(cli::ListText(catalog));
        return gCatalogReported ? cli::kExitUsage : cli::kExitOk;
    }
    if (command == u"show") {
        if (args.size() != 1) return Fail(kUsage);
        SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
        const SettingItem* item = catalog.Find(args[0]);
        if (!item) return Fail(u"unknown item “" + args[0] + u"” (qdrset list shows the items)");
        WriteOut(cli::ShowText(args[0], *item));
        return cli::kExitOk;
    }
    if (command == u"build") {
        std::u16string error;
        std::vector<cli::JobEntry> job;
        if (!ReadJob(args, job, error)) return Fail(error);
        if (job.empty()) return Fail(kUsage);
        SettingCatalog catalog = CatalogLoad(CatalogMessageToStderr);
        std::vector<cli::Collected> collected;
        if (!cli::CollectJob(catalog, job, ReadWholeFile, collected, error)) return Fail(error);
        std::u16string out;
        for (const cli::Collected& c : collected) out += cli::BuildLine(c.name, BuildMessage(c.item)) + u"\n";
        WriteOut(out);
        return cli::kExitOk;
    }
    if (command == u"set") return Set(std::move(args));
    return Fail(u"unknown command “" + command + u"”\n" + kUsage);
}

}  // namespace
}  // namespace qdr

int wmain(int argc, wchar_t** argv) {
    winkit::LimitDllSearchToSystemFolder();
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(qdr::U16(argv[i]));
    return qdr::Main(std::move(args));
}
