#include "qdrset/core/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <map>

#include "core/text.h"
#include "qdrset/core/exit_codes.h"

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
            error = "takes USB or COM ports separated by commas (COM3,COM4), not " + text;
            return false;
        }
        if (std::find(ports.begin(), ports.end(), n) != ports.end()) {
            error = "names COM" + std::to_string(n) + " twice";
            return false;
        }
        ports.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (ports.size() > kMaxPorts) {
        error = "takes at most " + std::to_string(kMaxPorts) + " ports, not " + std::to_string(ports.size());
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

constexpr char kValueHelp[] =
    "Values are given as the item panels take them: the option name of a choice, the text of an entry, "
    "OPTION,OPTION,... for the serial parameters, SLOT,FILE.BMP for a download bitmap, FILE.BMP for the logo. "
    "A profile (--job) holds one ITEM[=VALUE] per line; # starts a comment line.";

// picture IN OUT.bmp [--width DOTS] [--for ITEM] [--dither ...] [--threshold N] [--darkness N]
// [--invert]; the texts of IN, OUT and ITEM are kept as UTF-8 until the parse is done.
struct PictureArguments {
    std::string in, out, fitItem, dither = "floyd";
};

CLI::App* AddPictureCommand(CLI::App& app, CommandLine& command, PictureArguments& args) {
    CLI::App* picture = app.add_subcommand(
        "picture",
        "converts a picture (PNG, JPEG, GIF, BMP, TIFF, ICO) into a 1-bit BMP for 下载位图 or 设置开机LOGO, and says "
        "whether it fits each; exit code 0 when written, 2 when the picture cannot be read, converted or written");
    picture->add_option("in", args.in, "the picture")->required()->type_name("IN");
    picture->add_option("out", args.out, "the 1-bit BMP to write (replaced only once complete)")
        ->required()
        ->type_name("OUT.bmp");
    picture->add_option("--width", command.picture.width, "the width in dots (58 mm paper: 384, 80 mm: 576)")
        ->type_name("DOTS")
        ->default_val(kNarrowPaperDots)
        ->check(CLI::Range(1, kMaxPictureSide).description(""));
    picture->add_option("--for", args.fitItem, "shrinks the picture, keeping its aspect, until it fits the item")
        ->type_name("ITEM");
    picture
        ->add_option("--dither", args.dither,
                     "floyd (Floyd-Steinberg), atkinson, ordered (Bayer 8x8), or none "
                     "(a threshold)")
        ->type_name("METHOD")
        ->default_str("floyd")
        ->check(CLI::IsMember({"floyd", "atkinson", "ordered", "none"}).description(""));
    picture->add_option("--threshold", command.picture.threshold, "with --dither none: a dot where the grey is below N")
        ->type_name("N")
        ->default_val(128)
        ->check(CLI::Range(0, 255).description(""));
    picture
        ->add_option("--darkness", command.picture.darkness,
                     "-50..50: positive values print the mid-tones darker, negative lighter")
        ->type_name("N")
        ->default_val(0)
        ->check(CLI::Range(kMinDarkness, kMaxDarkness).description(""));
    picture->add_flag("--invert", command.picture.invert, "prints the negative");
    return picture;
}

// The picture command's texts and method, once parsed; --threshold only means something
// without dithering.
bool PictureOptionsAgree(const CLI::App& picture, const PictureArguments& args, CommandLine& command,
                         std::string& err) {
    const std::map<std::string, DitherMethod> methods = {{"floyd", DitherMethod::kFloydSteinberg},
                                                         {"atkinson", DitherMethod::kAtkinson},
                                                         {"ordered", DitherMethod::kOrdered},
                                                         {"none", DitherMethod::kThreshold}};
    command.picture.method = methods.at(args.dither);
    if (picture.count("--threshold") > 0 && command.picture.method != DitherMethod::kThreshold) {
        err = "qdrset picture: --threshold takes effect with --dither none only\n";
        return false;
    }
    command.pictureIn = Utf8ToUtf16(args.in);
    command.pictureOut = Utf8ToUtf16(args.out);
    command.fitItem = Utf8ToUtf16(args.fitItem);
    return true;
}

}  // namespace

int ParseCommandLine(const std::vector<std::string>& args, CommandLine& command, std::string& out, std::string& err) {
    CLI::App app("qdrset: the settings tool's jobs from a command line.", "qdrset");
    app.require_subcommand(1);
    app.footer(
        "Exit codes: 0 done, 1 the printer run failed, 2 usage or entry errors, 130 stopped by Ctrl+C.\n"
        "Each command explains itself: qdrset COMMAND --help.");

    CLI::App* list = app.add_subcommand("list", "every setting: context, name, type, setmode and hide, tab-separated");
    CLI::App* show = app.add_subcommand("show", "an item's lists, entry limits and tips, and how to give its value");
    std::string item;
    show->add_option("item", item, "the item's name (qdrset list shows them)")->required();
    CLI::App* ports = app.add_subcommand("ports",
                                         "the ports the settings tool offers: USB and every COM port, "
                                         "each with its device path or friendly name, tab-separated");

    std::vector<std::string> jobs, items;
    auto addJob = [&](CLI::App* sub) {
        sub->add_option("--job", jobs, "a profile: one ITEM[=VALUE] per line (UTF-8)")
            ->type_name("FILE")
            ->type_size(1)
            ->allow_extra_args(false);
        sub->add_option("items", items, "ITEM or ITEM=VALUE")->type_name("ITEM[=VALUE]");
        sub->footer(kValueHelp);
    };
    CLI::App* build = app.add_subcommand("build",
                                         "the message bytes of each item, collected as the Set button "
                                         "collects them");
    addJob(build);

    CLI::App* set = app.add_subcommand("set",
                                       "sends the items to the printer as the Set button does, with its status "
                                       "lines; exit code 0 when every item was answered well, 1 when the run "
                                       "failed");
    addJob(set);
    std::string port = "USB";
    CLI::Option* portOption = set->add_option("--port", port, "USB (the connected USB printer) or COMn")
                                  ->type_name("USB|COMn")
                                  ->default_str("USB")
                                  ->check(CLI::Validator(
                                      [](std::string& text) {
                                          int32_t n;
                                          return ParsePort(text, n) ? std::string() : "takes USB or COMn, not " + text;
                                      },
                                      "", "port"));
    set->add_option("--baud", command.baudRate, "the COM port's speed")
        ->type_name("N")
        ->default_val(9600)
        ->check(CLI::Range(1, std::numeric_limits<int32_t>::max()).description(""));
    set->add_flag("--transcript", command.transcript, "also prints every message sent and every answer, with timings");
    CLI::Option* batch =
        set->add_flag("--batch", command.batch,
                      "runs the job on one printer after another, numbering them: {n} or {n:0W} in a value "
                      "becomes the unit number");
    const CLI::Validator positive = CLI::Range(int64_t{1}, int64_t{999999999}).description("");
    set->add_option("--count", command.count, "stops after N units (default: until stopped with q or Ctrl+C)")
        ->type_name("N")
        ->check(positive)
        ->needs(batch);
    set->add_option("--start", command.start, "the first unit's number (default: after the last unit of the log, or 1)")
        ->type_name("K")
        ->check(positive)
        ->needs(batch);
    std::string log;
    set->add_option("--log", log, "appends one row per item and unit to this CSV audit log")
        ->type_name("FILE.csv")
        ->needs(batch);
    std::string stationPorts;
    set->add_option("--ports", stationPorts,
                    "a station: the batch on several printers at once, one worker a port: COM ports "
                    "(COM3,COM4,COM5) started by typing their numbers, or USB for every USB printer connected")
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

    PictureArguments pictureArgs;
    CLI::App* picture = AddPictureCommand(app, command, pictureArgs);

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
        err = std::string("qdrset: ") + e.what() +
              "\n(qdrset --help lists the commands; qdrset COMMAND --help "
              "explains one)\n";
        return kExitUsage;
    }

    const CLI::App* chosen = app.get_subcommands().front();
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
            err = "qdrset " + chosen->get_name() + ": no items: give ITEM[=VALUE] arguments or --job FILE\n\n" +
                  chosen->help("qdrset");
            return kExitUsage;
        }
    }
    command.item = Utf8ToUtf16(item);
    ParsePort(port, command.portNumber);
    command.logPath = Utf8ToUtf16(log);
    if (!stationPorts.empty()) {
        std::string error;
        command.station = ParseStationPorts(stationPorts, command.stationPorts, error);
    }
    return -1;
}

}  // namespace qdr::cli
