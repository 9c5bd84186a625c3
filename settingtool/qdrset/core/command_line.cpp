#include "qdrset/core/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <iterator>
#include <map>
#include <vector>

#include "core/catalog_texts.h"
#include "core/text.h"
#include "station/connection_string.h"
#include "qdrset/core/exit_codes.h"
#include "station/ledger.h"
#include "station/ledger_state.h"

namespace qdr::cli {
namespace {

// "USB" is port number 0, "COMn" is n (letters in either case).
bool ParsePort(const std::string& text, int32_t& number) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "USB") {
        number = 0;
        return true;
    }
    if (upper.size() < 4 || upper.size() > 8 || upper.compare(0, 3, "COM") != 0) return false;
    const std::string digits = upper.substr(3);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    number = WToI(std::string_view(digits));
    return number > 0;
}

// A text of the help, in the current language, as CLI11 takes it.
std::string H(CodeText id) { return Utf16ToUtf8(Tr(id)); }
// The text of `id` with its placeholders filled by `values` (UTF-8).
std::string H(CodeText id, const std::string& first, const std::string& second = {}) {
    return Utf16ToUtf8(Format(id, {Utf8ToUtf16(first), Utf8ToUtf16(second)}));
}

// The value of the first --lang (either "--lang X" or "--lang=X"), whatever the command; false
// when there is none or it names no language (the parse then refuses it).
bool FindLanguage(const std::vector<std::string>& args, Language& language) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        if (a == "--lang" && i + 1 < args.size()) return ParseLanguageName(args[i + 1], language);
        if (a.compare(0, 7, "--lang=") == 0) return ParseLanguageName(a.substr(7), language);
    }
    return false;
}

// A station's ports: "USB" (every USB printer; an empty list), or COM ports separated by
// commas, each once, at most 16. False with `error`.
bool ParseStationPorts(const std::string& text, std::vector<int32_t>& ports, std::string& error) {
    ports.clear();
    int32_t n = 0;
    if (ParsePort(text, n) && n == 0) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string one = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ParsePort(one, n) || n == 0) {
            error = H(CodeText::kPortsRefused, text);
            return false;
        }
        if (std::find(ports.begin(), ports.end(), n) != ports.end()) {
            error = H(CodeText::kPortsTwice, "COM" + std::to_string(n));
            return false;
        }
        ports.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (ports.size() > kMaxPorts) {
        error = H(CodeText::kPortsTooMany, std::to_string(kMaxPorts), std::to_string(ports.size()));
        return false;
    }
    return true;
}

// Every piece of the command's job, in the order the arguments gave them.
std::vector<JobSource> JobInOrder(const CLI::App& command) {
    std::vector<JobSource> job;
    std::map<const CLI::Option*, size_t> taken;
    for (const CLI::Option* option : command.parse_order()) {
        const std::vector<std::string>& results = option->results();
        const size_t index = taken[option]++;
        if (index >= results.size()) continue;
        if (option->get_name() == "--job") job.push_back(JobSource{true, Utf8ToUtf16(results[index])});
        if (option->get_name() == "items") job.push_back(JobSource{false, Utf8ToUtf16(results[index])});
    }
    return job;
}

// picture IN OUT.bmp [--width DOTS] [--for ITEM] [--dither ...] [--threshold N] [--darkness N]
// [--invert]; the texts of IN, OUT and ITEM are kept as UTF-8 until the parse is done.
struct PictureArguments {
    std::string in, out, fitItem, dither = "floyd";
};

// The methods of --dither by the names it takes: the one list for the check, the help and the
// parse.
struct DitherName {
    const char* name;
    const char* help;
    DitherMethod method;
};
constexpr DitherName kDitherNames[] = {
    {"floyd", "floyd (Floyd-Steinberg)", DitherMethod::kFloydSteinberg},
    {"atkinson", "atkinson", DitherMethod::kAtkinson},
    {"ordered", "ordered (Bayer 8x8)", DitherMethod::kOrdered},
    {"none", "none (a threshold)", DitherMethod::kThreshold},
};

CLI::App* AddPictureCommand(CLI::App& app, CommandLine& command, PictureArguments& args) {
    CLI::App* picture = app.add_subcommand(
        "picture",
        Utf16ToUtf8(Format(CodeText::kHelpPicture, {ItemDisplayName(u"下载位图"), ItemDisplayName(u"设置开机LOGO")})));
    picture->add_option("in", args.in, H(CodeText::kHelpPictureIn))->required()->type_name("IN");
    picture->add_option("out", args.out, H(CodeText::kHelpPictureOut))->required()->type_name("OUT.bmp");
    picture->add_option("--width", command.picture.width, H(CodeText::kHelpWidth))
        ->type_name("DOTS")
        ->default_val(kNarrowPaperDots)
        ->check(CLI::Range(1, kMaxPictureSide).description(""));
    picture->add_option("--for", args.fitItem, H(CodeText::kHelpFor))->type_name("ITEM");
    std::vector<std::string> names;
    std::string help;
    for (const DitherName& d : kDitherNames) {
        names.emplace_back(d.name);
        help += std::string(help.empty() ? "" : &d == std::end(kDitherNames) - 1 ? ", or " : ", ") + d.help;
    }
    picture->add_option("--dither", args.dither, Utf16ToUtf8(ShownEnglish(Utf8ToUtf16(help))))
        ->type_name("METHOD")
        ->default_str(args.dither)
        ->check(CLI::IsMember(names).description(""));
    picture->add_option("--threshold", command.picture.threshold, H(CodeText::kHelpThreshold))
        ->type_name("N")
        ->default_val(128)
        ->check(CLI::Range(0, 255).description(""));
    picture->add_option("--darkness", command.picture.darkness, H(CodeText::kHelpDarkness))
        ->type_name("N")
        ->default_val(0)
        ->check(CLI::Range(kMinDarkness, kMaxDarkness).description(""));
    picture->add_flag("--invert", command.picture.invert, H(CodeText::kHelpInvert));
    return picture;
}

// The picture command's texts and method, once parsed; --threshold only means something
// without dithering.
bool PictureOptionsAgree(const CLI::App& picture, const PictureArguments& args, CommandLine& command,
                         std::string& err) {
    for (const DitherName& d : kDitherNames)
        if (args.dither == d.name) command.picture.method = d.method;
    if (picture.count("--threshold") > 0 && command.picture.method != DitherMethod::kThreshold) {
        err = H(CodeText::kThresholdWithoutNone) + "\n";
        return false;
    }
    command.pictureIn = Utf8ToUtf16(args.in);
    command.pictureOut = Utf8ToUtf16(args.out);
    command.fitItem = Utf8ToUtf16(args.fitItem);
    return true;
}

// A line's or station's name as the ledger takes it.
CLI::Validator LedgerName() {
    return CLI::Validator(
        [](std::string& text) {
            std::u16string error;
            return station::CheckLedgerName(Utf8ToUtf16(text), error) ? std::string() : Utf16ToUtf8(error);
        },
        "", "name");
}

// ledger init|status|export CONNECTION --line NAME
struct LedgerCommands {
    CLI::App* ledger = nullptr;
    CLI::App *init = nullptr, *status = nullptr, *exportRows = nullptr;
    std::string connection, line;
};

void AddLedgerCommand(CLI::App& app, CommandLine& command, LedgerCommands& ledger) {
    ledger.ledger = app.add_subcommand("ledger", H(CodeText::kHelpLedger));
    ledger.ledger->require_subcommand(1);
    const auto add = [&](const char* name, CodeText help, bool lineRequired) {
        CLI::App* sub = ledger.ledger->add_subcommand(name, H(help));
        sub->add_option("connection", ledger.connection, H(CodeText::kHelpConnection))
            ->required()
            ->type_name("CONNECTION");
        CLI::Option* line = sub->add_option("--line", ledger.line, H(CodeText::kHelpLedgerLine))
                                ->type_name("NAME")
                                ->check(LedgerName());
        if (lineRequired) line->required();
        return sub;
    };
    ledger.init = add("init", CodeText::kHelpLedgerInit, false);
    ledger.init->add_option("--start", command.ledgerFirst, H(CodeText::kHelpLedgerFirst))
        ->type_name("K")
        ->check(CLI::Range(int64_t{1}, int64_t{999999999}).description(""))
        ->needs(ledger.init->get_option("--line"));
    ledger.status = add("status", CodeText::kHelpLedgerStatus, true);
    ledger.exportRows = add("export", CodeText::kHelpLedgerExport, true);
}

}  // namespace

int ParseCommandLine(const std::vector<std::string>& args, CommandLine& command, std::string& out, std::string& err) {
    Language language = Language::kChinese;
    if (FindLanguage(args, language)) SetLanguage(language);

    CLI::App app(H(CodeText::kHelpQdrset), "qdrset");
    app.require_subcommand(1);
    // Given before or after the command.
    app.fallthrough();
    std::string languageName;
    app.add_option("--lang", languageName, H(CodeText::kHelpLang))
        ->type_name("zh|en|pseudo")
        ->check(CLI::IsMember({"zh", "en", "pseudo"}).description(""));
    app.footer(H(CodeText::kHelpFooter));

    CLI::App* list = app.add_subcommand("list", H(CodeText::kHelpList));
    CLI::App* show = app.add_subcommand("show", H(CodeText::kHelpShow));
    std::string item;
    show->add_option("item", item, H(CodeText::kHelpShowItem))->required();
    CLI::App* ports = app.add_subcommand("ports", H(CodeText::kHelpPorts));

    std::vector<std::string> jobs, items;
    auto addJob = [&](CLI::App* sub) {
        sub->add_option("--job", jobs, H(CodeText::kHelpJob))->type_name("FILE")->type_size(1)->allow_extra_args(false);
        sub->add_option("items", items, H(CodeText::kHelpItems))->type_name("ITEM[=VALUE]");
        sub->footer(H(CodeText::kHelpValues));
    };
    CLI::App* build = app.add_subcommand("build", H(CodeText::kHelpBuild));
    addJob(build);

    CLI::App* set = app.add_subcommand("set", H(CodeText::kHelpSet));
    addJob(set);
    std::string port = "USB";
    CLI::Option* portOption =
        set->add_option("--port", port, H(CodeText::kHelpPort))
            ->type_name("USB|COMn")
            ->default_str("USB")
            ->check(CLI::Validator(
                [](std::string& text) {
                    int32_t n;
                    return ParsePort(text, n) ? std::string()
                                              : Utf16ToUtf8(Format(CodeText::kHelpPortRefused, {Utf8ToUtf16(text)}));
                },
                "", "port"));
    set->add_option("--baud", command.baudRate, H(CodeText::kHelpBaud))
        ->type_name("N")
        ->default_val(9600)
        ->check(CLI::Range(1, std::numeric_limits<int32_t>::max()).description(""));
    set->add_flag("--transcript", command.transcript, H(CodeText::kHelpTranscript));
    CLI::Option* batch = set->add_flag("--batch", command.batch, H(CodeText::kHelpBatch));
    const CLI::Validator positive = CLI::Range(int64_t{1}, int64_t{999999999}).description("");
    set->add_option("--count", command.count, H(CodeText::kHelpCount))->type_name("N")->check(positive)->needs(batch);
    set->add_option("--start", command.start, H(CodeText::kHelpStart))->type_name("K")->check(positive)->needs(batch);
    std::string log;
    set->add_option("--log", log, H(CodeText::kHelpLog))->type_name("FILE.csv")->needs(batch);
    std::string stationPorts;
    set->add_option("--ports", stationPorts, H(CodeText::kHelpStationPorts))
        ->type_name("COMn,COMn,...|USB")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::vector<int32_t> ports;
                std::string error;
                return ParseStationPorts(text, ports, error) ? std::string() : error;
            },
            "", "ports"))
        ->needs(batch)
        ->excludes(portOption);

    std::string ledgerConnection, ledgerLine, ledgerStation;
    CLI::Option* ledgerOption = set->add_option("--ledger", ledgerConnection, H(CodeText::kHelpSetLedger))
                                    ->type_name("CONNECTION")
                                    ->needs(batch);
    CLI::Option* lineOption = set->add_option("--line", ledgerLine, H(CodeText::kHelpSetLine))
                                  ->type_name("NAME")
                                  ->check(LedgerName())
                                  ->needs(ledgerOption);
    ledgerOption->needs(lineOption);
    // --station-name as the settings tool's station window spells it (its --station is the profile).
    set->add_option("--station,--station-name", ledgerStation, H(CodeText::kHelpSetStation))
        ->type_name("NAME")
        ->check(LedgerName())
        ->needs(ledgerOption);
    set->add_option("--lease", command.leaseSize, H(CodeText::kHelpSetLease))
        ->type_name("K")
        ->check(CLI::Range(int64_t{1}, station::kMaxLeaseSize).description(""))
        ->needs(ledgerOption);

    PictureArguments pictureArgs;
    CLI::App* picture = AddPictureCommand(app, command, pictureArgs);
    LedgerCommands ledger;
    AddLedgerCommand(app, command, ledger);

    if (args.empty()) {
        err = app.help();
        return kExitUsage;
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help of the command named, or of qdrset as a whole.
        const std::vector<CLI::App*> named = app.get_subcommands();
        out = named.empty() ? app.help() : named.front()->help("qdrset");
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        // A refusal may quote what was given, a connection string's password among it.
        err = Utf16ToUtf8(Format(CodeText::kUsageError, {station::MaskPasswords(Utf8ToUtf16(e.what()))})) + "\n";
        return kExitUsage;
    }

    const CLI::App* chosen = app.get_subcommands().front();
    if (chosen == ledger.ledger) {
        command.kind = CommandKind::kLedger;
        const CLI::App* action = ledger.ledger->get_subcommands().front();
        command.ledgerAction = action == ledger.init     ? LedgerAction::kInit
                               : action == ledger.status ? LedgerAction::kStatus
                                                         : LedgerAction::kExport;
        command.ledgerConnection = Utf8ToUtf16(ledger.connection);
        command.ledgerLine = Utf8ToUtf16(ledger.line);
    }
    if (chosen == set && !ledgerConnection.empty()) {
        // The line's counter numbers the units, and the local log is written before anything
        // goes to the database.
        const auto refuse = [&](CodeText why) {
            err = Utf16ToUtf8(Format(CodeText::kUsageError, {Tr(why)})) + "\n";
            return kExitUsage;
        };
        if (set->count("--start") > 0) return refuse(CodeText::kLedgerStartRefused);
        if (log.empty()) return refuse(CodeText::kLedgerNeedsLog);
        command.ledgerConnection = Utf8ToUtf16(ledgerConnection);
        command.ledgerLine = Utf8ToUtf16(ledgerLine);
        command.ledgerStation = Utf8ToUtf16(ledgerStation);
    }
    if (chosen == list) command.kind = CommandKind::kList;
    if (chosen == show) command.kind = CommandKind::kShow;
    if (chosen == ports) command.kind = CommandKind::kPorts;
    if (chosen == picture) {
        command.kind = CommandKind::kPicture;
        if (!PictureOptionsAgree(*picture, pictureArgs, command, err)) return kExitUsage;
    }
    if (chosen == build || chosen == set) {
        command.kind = chosen == build ? CommandKind::kBuild : CommandKind::kSet;
        command.job = JobInOrder(*chosen);
        if (command.job.empty()) {
            err = Utf16ToUtf8(Format(CodeText::kNoItems, {Utf8ToUtf16(chosen->get_name())})) + "\n\n" +
                  chosen->help("qdrset");
            return kExitUsage;
        }
    }
    command.item = Utf8ToUtf16(item);
    command.languageGiven = ParseLanguageName(languageName, command.language);
    ParsePort(port, command.portNumber);
    command.logPath = Utf8ToUtf16(log);
    if (!stationPorts.empty()) {
        std::string error;
        command.station = ParseStationPorts(stationPorts, command.stationPorts, error);
    }
    return -1;
}

bool ParseStationWindowArgs(const std::vector<std::string>& args, StationWindowCommand& command, std::string& error) {
    command = StationWindowCommand{};
    if (args.empty()) return true;
    CLI::App app("QDRSettingTool", "QDRSettingTool");
    // The usage goes with every refusal, so --help is refused too and shows it.
    app.set_help_flag();
    std::string profile, ports, log, ledgerConnection, ledgerLine, ledgerStation;
    app.add_option("--station", profile)->type_name("PROFILE")->required();
    app.add_option("--ports", ports)
        ->type_name("COMn,COMn,...|USB")
        ->required()
        ->check(CLI::Validator(
            [](std::string& text) {
                std::vector<int32_t> parsed;
                std::string refused;
                return ParseStationPorts(text, parsed, refused) ? std::string() : refused;
            },
            "", "ports"));
    app.add_option("--log", log)->type_name("FILE.csv");
    app.add_option("--count", command.count)
        ->type_name("N")
        ->check(CLI::Range(int64_t{1}, int64_t{999999999}).description(""));
    app.add_option("--baud", command.baudRate)
        ->type_name("N")
        ->check(CLI::Range(1, std::numeric_limits<int32_t>::max()).description(""));
    // The line's options, with qdrset's rules.
    CLI::Option* ledgerOption = app.add_option("--ledger", ledgerConnection)->type_name("CONNECTION");
    CLI::Option* lineOption =
        app.add_option("--line", ledgerLine)->type_name("NAME")->check(LedgerName())->needs(ledgerOption);
    ledgerOption->needs(lineOption);
    app.add_option("--station-name", ledgerStation)->type_name("NAME")->check(LedgerName())->needs(ledgerOption);
    app.add_option("--lease", command.leaseSize)
        ->type_name("K")
        ->check(CLI::Range(int64_t{1}, station::kMaxLeaseSize).description(""))
        ->needs(ledgerOption);
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A refusal may quote what was given, a connection string's password among it.
        error = Utf16ToUtf8(station::MaskPasswords(Utf8ToUtf16(e.what())));
        return false;
    }
    // The station's log is its record, written before anything goes to the line's database.
    if (!ledgerConnection.empty() && log.empty()) {
        error = H(CodeText::kLedgerNeedsLog);
        return false;
    }
    std::string refused;
    if (!ParseStationPorts(ports, command.ports, refused)) {
        error = refused;
        return false;
    }
    command.station = true;
    command.profile = Utf8ToUtf16(profile);
    command.logPath = Utf8ToUtf16(log);
    command.ledgerConnection = Utf8ToUtf16(ledgerConnection);
    command.ledgerLine = Utf8ToUtf16(ledgerLine);
    command.ledgerStation = Utf8ToUtf16(ledgerStation);
    return true;
}

}  // namespace qdr::cli
