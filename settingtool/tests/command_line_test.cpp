#include "qdrset/core/command_line.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace qdr::cli {
namespace {

struct Parsed {
    int code;
    CommandLine command;
    std::string out, err;
};

Parsed Parse(std::vector<std::string> args) {
    Parsed p;
    p.code = ParseCommandLine(args, p.command, p.out, p.err);
    return p;
}

std::string JobText(const CommandLine& c) {
    std::string out;
    for (const JobSource& s : c.job) out += (s.isProfile ? "[" + Utf16ToUtf8(s.text) + "]" : Utf16ToUtf8(s.text)) + " ";
    return out;
}

TEST(CommandLine, Commands) {
    Parsed p = Parse({"list"});
    EXPECT_EQ(p.code, -1);
    EXPECT_EQ(p.command.kind, CommandKind::kList);

    p = Parse({"show", "设置串口参数"});
    EXPECT_EQ(p.code, -1);
    EXPECT_EQ(p.command.kind, CommandKind::kShow);
    EXPECT_EQ(p.command.item, u"设置串口参数");

    p = Parse({"ports"});
    EXPECT_EQ(p.command.kind, CommandKind::kPorts);

    // Arguments and profiles keep their order.
    p = Parse({"build", "设置打印浓度=3", "--job", "a.txt", "清除开机LOGO", "--job=b.txt"});
    EXPECT_EQ(p.code, -1);
    EXPECT_EQ(p.command.kind, CommandKind::kBuild);
    EXPECT_EQ(JobText(p.command), "设置打印浓度=3 [a.txt] 清除开机LOGO [b.txt] ");

    p = Parse({"set", "--port", "COM12", "--baud", "115200", "--transcript", "设置语言=西文"});
    EXPECT_EQ(p.code, -1);
    EXPECT_EQ(p.command.kind, CommandKind::kSet);
    EXPECT_EQ(p.command.portNumber, 12);
    EXPECT_EQ(p.command.baudRate, 115200);
    EXPECT_TRUE(p.command.transcript);
    EXPECT_FALSE(p.command.batch);

    p = Parse({"set", "设置语言=西文"});
    EXPECT_EQ(p.command.portNumber, 0);
    EXPECT_EQ(p.command.baudRate, 9600);
    EXPECT_EQ(Parse({"set", "--port", "usb", "x"}).command.portNumber, 0);
    EXPECT_EQ(Parse({"set", "--port", "com3", "x"}).command.portNumber, 3);

    p = Parse({"set", "--job", "p.qdrprofile", "--batch", "--count", "3", "--start", "7", "--log", "审计.csv"});
    EXPECT_EQ(p.code, -1);
    EXPECT_TRUE(p.command.batch);
    EXPECT_EQ(p.command.count, 3);
    EXPECT_EQ(p.command.start, 7);
    EXPECT_EQ(p.command.logPath, u"审计.csv");
    p = Parse({"set", "--job", "p.qdrprofile", "--batch"});
    EXPECT_EQ(p.command.count, 0);
    EXPECT_EQ(p.command.start, 0);
    EXPECT_EQ(p.command.logPath, u"");
    EXPECT_FALSE(p.command.station);

    // A station: COM ports in the order given, or every USB printer.
    p = Parse({"set", "--job", "p.qdrprofile", "--batch", "--ports", "COM3,com4,COM12", "--baud", "115200"});
    EXPECT_EQ(p.code, -1) << p.err;
    EXPECT_TRUE(p.command.station);
    EXPECT_EQ(p.command.stationPorts, (std::vector<int32_t>{3, 4, 12}));
    EXPECT_EQ(p.command.baudRate, 115200);
    p = Parse({"set", "--job", "p.qdrprofile", "--batch", "--ports", "usb"});
    EXPECT_TRUE(p.command.station);
    EXPECT_TRUE(p.command.stationPorts.empty());
    p = Parse({"set", "--job", "p.qdrprofile", "--batch", "--ports",
               "COM1,COM2,COM3,COM4,COM5,COM6,COM7,COM8,COM9,COM10,COM11,COM12,COM13,COM14,COM15,COM16"});
    EXPECT_EQ(p.command.stationPorts.size(), 16u);
}

TEST(CommandLine, RefusalsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"show"},
        {"build"},
        {"build", "--job"},
        {"set", "--port", "LPT1", "设置语言=西文"},
        {"set", "--port", "COM0", "设置语言=西文"},
        {"set", "--port", "COM", "设置语言=西文"},
        {"set", "--baud", "x", "设置语言=西文"},
        {"set", "--baud", "0", "设置语言=西文"},
        {"set", "--port", "COM1"},
        {"set", "--count", "3", "设置语言=西文"},  // batch options need --batch
        {"set", "--log", "a.csv", "设置语言=西文"},
        {"set", "--batch", "--count", "0", "设置语言=西文"},
        {"set", "--batch", "--start", "-1", "设置语言=西文"},
        {"set", "--frob", "设置语言=西文"},
        {"set", "--ports", "COM1,COM2", "设置语言=西文"},  // a station is a batch
        {"set", "--batch", "--ports", "COM1,COM1", "设置语言=西文"},
        {"set", "--batch", "--ports", "COM1,,COM2", "设置语言=西文"},
        {"set", "--batch", "--ports", "COM1,USB", "设置语言=西文"},
        {"set", "--batch", "--ports", "COM1,", "设置语言=西文"},
        {"set", "--batch", "--ports", "LPT1", "设置语言=西文"},
        {"set", "--batch", "--ports", "COM1", "--port", "COM2", "设置语言=西文"},
        {"set", "--batch", "--ports",
         "COM1,COM2,COM3,COM4,COM5,COM6,COM7,COM8,COM9,COM10,COM11,COM12,COM13,COM14,COM15,COM16,COM17",
         "设置语言=西文"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        const Parsed p = Parse(args);
        EXPECT_EQ(p.code, 2) << joined;
        EXPECT_TRUE(p.out.empty()) << joined;
        EXPECT_FALSE(p.err.empty()) << joined;
    }
    EXPECT_NE(Parse({}).err.find("Usage: qdrset"), std::string::npos);
    EXPECT_NE(Parse({"set", "--count", "3", "x"}).err.find("--count requires --batch"), std::string::npos)
        << Parse({"set", "--count", "3", "x"}).err;
}

TEST(CommandLine, Ledger) {
    Parsed p = Parse({"ledger", "init", "DSN=line"});
    ASSERT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.command.kind, CommandKind::kLedger);
    EXPECT_EQ(p.command.ledgerAction, LedgerAction::kInit);
    EXPECT_EQ(p.command.ledgerConnection, u"DSN=line");
    EXPECT_EQ(p.command.ledgerLine, u"");
    p = Parse({"ledger", "init", "DSN=line", "--line", "一号线", "--start", "5001"});
    EXPECT_EQ(p.command.ledgerLine, u"一号线");
    EXPECT_EQ(p.command.ledgerFirst, 5001);
    p = Parse({"ledger", "status", "Driver={PostgreSQL Unicode};Server=db;Pwd=x;", "--line", "L1"});
    EXPECT_EQ(p.command.ledgerAction, LedgerAction::kStatus);
    EXPECT_EQ(p.command.ledgerConnection, u"Driver={PostgreSQL Unicode};Server=db;Pwd=x;");
    EXPECT_EQ(Parse({"ledger", "export", "DSN=line", "--line", "L1"}).command.ledgerAction, LedgerAction::kExport);

    p = Parse({"set", "--job", "p", "--batch", "--ports", "COM1,COM2", "--log", "a.csv", "--ledger", "DSN=line",
               "--line", "L1", "--station", "PC 7", "--lease", "50"});
    ASSERT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.command.ledgerConnection, u"DSN=line");
    EXPECT_EQ(p.command.ledgerLine, u"L1");
    EXPECT_EQ(p.command.ledgerStation, u"PC 7");
    EXPECT_EQ(p.command.leaseSize, 50);
    p = Parse({"set", "--job", "p", "--batch", "--log", "a.csv", "--ledger", "DSN=line", "--line", "L1"});
    EXPECT_EQ(p.command.ledgerStation, u"");
    EXPECT_EQ(p.command.leaseSize, 0);
    // The station window's spelling of the station's name.
    p = Parse({"set", "--job", "p", "--batch", "--log", "a.csv", "--ledger", "DSN=line", "--line", "L1",
               "--station-name", "PC 8"});
    ASSERT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.command.ledgerStation, u"PC 8");

    const std::vector<std::vector<std::string>> refused = {
        {"ledger"},
        {"ledger", "init"},
        {"ledger", "status", "DSN=line"},  // a line is needed
        {"ledger", "export", "DSN=line"},
        {"ledger", "init", "DSN=line", "--start", "3"},  // a first number is a new line's
        {"ledger", "init", "DSN=line", "--line", " L1"},
        {"set", "--job", "p", "--ledger", "DSN=line", "--line", "L1", "--log", "a.csv"},  // a batch's
        {"set", "--job", "p", "--batch", "--log", "a.csv", "--ledger", "DSN=line"},       // needs --line
        {"set", "--job", "p", "--batch", "--log", "a.csv", "--line", "L1"},
        {"set", "--job", "p", "--batch", "--log", "a.csv", "--ledger", "DSN=line", "--line", "L1", "--lease", "0"},
        {"set", "--job", "p", "--batch", "--log", "a.csv", "--ledger", "DSN=line", "--line", "a\tb"},
        {"set", "--job", "p", "--batch", "--log", "a.csv", "--station", "S"},
    };
    for (const auto& args : refused) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        const Parsed r = Parse(args);
        EXPECT_EQ(r.code, 2) << joined;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
    // The line owns the numbers, and the local log comes first.
    p = Parse(
        {"set", "--job", "p", "--batch", "--log", "a.csv", "--ledger", "DSN=line", "--line", "L1", "--start", "3"});
    EXPECT_EQ(p.code, 2);
    EXPECT_NE(p.err.find("--start cannot be given with --ledger"), std::string::npos) << p.err;
    p = Parse({"set", "--job", "p", "--batch", "--ledger", "DSN=line", "--line", "L1"});
    EXPECT_EQ(p.code, 2);
    EXPECT_NE(p.err.find("--ledger needs --log"), std::string::npos) << p.err;
    // A refusal that quotes a connection string hides its password.
    p = Parse({"ledger", "status", "--line", "L1", "DSN=line", "Server=db;Pwd=s3cret;"});
    EXPECT_EQ(p.code, 2);
    EXPECT_NE(p.err.find("Pwd=****"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("s3cret"), std::string::npos) << p.err;
}

TEST(CommandLine, HelpOfEachCommand) {
    const Parsed all = Parse({"--help"});
    EXPECT_EQ(all.code, 0);
    for (const char* name : {"list", "show", "build", "set", "ports", "ledger"})
        EXPECT_NE(all.out.find(name), std::string::npos);
    const Parsed set = Parse({"set", "--help"});
    EXPECT_EQ(set.code, 0);
    EXPECT_TRUE(set.err.empty());
    for (const char* option : {"--port", "--baud", "--transcript", "--job", "--batch", "--count", "--start", "--log",
                               "--ledger", "--line", "--station", "--lease"})
        EXPECT_NE(set.out.find(option), std::string::npos) << option << "\n" << set.out;
    EXPECT_EQ(set.out.find("--frob"), std::string::npos);
    const Parsed show = Parse({"show", "--help"});
    EXPECT_EQ(show.code, 0);
    EXPECT_EQ(show.out.find("--batch"), std::string::npos) << show.out;
}

TEST(CommandLine, Picture) {
    Parsed p = Parse({"picture", "photo.png", "logo.bmp"});
    ASSERT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.command.kind, CommandKind::kPicture);
    EXPECT_EQ(p.command.pictureIn, u"photo.png");
    EXPECT_EQ(p.command.pictureOut, u"logo.bmp");
    EXPECT_EQ(p.command.fitItem, u"");
    EXPECT_EQ(p.command.picture.width, 384);
    EXPECT_EQ(p.command.picture.method, DitherMethod::kFloydSteinberg);
    EXPECT_EQ(p.command.picture.threshold, 128);
    EXPECT_EQ(p.command.picture.darkness, 0);
    EXPECT_FALSE(p.command.picture.invert);

    p = Parse({"picture", "照片.jpg", "标志.bmp", "--width", "576", "--for", "设置开机LOGO", "--dither", "none",
               "--threshold", "100", "--darkness", "-20", "--invert"});
    ASSERT_EQ(p.code, -1) << p.err;
    EXPECT_EQ(p.command.pictureIn, u"照片.jpg");
    EXPECT_EQ(p.command.fitItem, u"设置开机LOGO");
    EXPECT_EQ(p.command.picture.width, 576);
    EXPECT_EQ(p.command.picture.method, DitherMethod::kThreshold);
    EXPECT_EQ(p.command.picture.threshold, 100);
    EXPECT_EQ(p.command.picture.darkness, -20);
    EXPECT_TRUE(p.command.picture.invert);
    EXPECT_EQ(Parse({"picture", "a", "b", "--dither", "atkinson"}).command.picture.method, DitherMethod::kAtkinson);
    EXPECT_EQ(Parse({"picture", "a", "b", "--dither", "ordered"}).command.picture.method, DitherMethod::kOrdered);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"picture"},
             {"picture", "a.png"},
             {"picture", "a.png", "b.bmp", "c"},
             {"picture", "a.png", "b.bmp", "--width", "0"},
             {"picture", "a.png", "b.bmp", "--width", "16385"},
             {"picture", "a.png", "b.bmp", "--dither", "random"},
             {"picture", "a.png", "b.bmp", "--dither", "none", "--threshold", "256"},
             {"picture", "a.png", "b.bmp", "--darkness", "51"},
             {"picture", "a.png", "b.bmp", "--threshold", "100"},  // only without dithering
         }) {
        const Parsed refused = Parse(args);
        EXPECT_EQ(refused.code, 2) << refused.out;
        EXPECT_FALSE(refused.err.empty());
    }
    const Parsed help = Parse({"picture", "--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"--width", "--for", "--dither", "--threshold", "--darkness", "--invert"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The settings tool's own command line: a station for the operators' shortcut.
TEST(CommandLine, StationWindow) {
    StationWindowCommand c;
    std::string error;
    ASSERT_TRUE(ParseStationWindowArgs({}, c, error));
    EXPECT_FALSE(c.station);  // the main window

    ASSERT_TRUE(ParseStationWindowArgs({"--station", "shop.qdrprofile", "--ports", "com3,COM12", "--log", "a.csv",
                                        "--count", "40", "--baud", "115200"},
                                       c, error))
        << error;
    EXPECT_TRUE(c.station);
    EXPECT_EQ(c.profile, u"shop.qdrprofile");
    EXPECT_EQ(c.ports, (std::vector<int32_t>{3, 12}));
    EXPECT_EQ(c.logPath, u"a.csv");
    EXPECT_EQ(c.count, 40);
    EXPECT_EQ(c.baudRate, 115200);

    ASSERT_TRUE(ParseStationWindowArgs({"--ports=USB", "--station=门店.qdrprofile"}, c, error)) << error;
    EXPECT_TRUE(c.ports.empty());
    EXPECT_EQ(c.profile, u"门店.qdrprofile");
    EXPECT_TRUE(c.logPath.empty());  // the window asks for one
    EXPECT_EQ(c.baudRate, 9600);

    // Refused with one line that says why, as qdrset refuses the same.
    const std::vector<std::vector<std::string>> refused = {
        {"--station", "a"},                          // no ports
        {"--ports", "COM1"},                         // no profile
        {"--station", "a", "--ports", "COM1,COM1"},  // a port twice
        {"--station", "a", "--ports", "LPT1"},       // not a port
        {"--station", "a", "--ports", "COM1", "--count", "0"},
        {"--station", "a", "--ports", "COM1", "--start", "3"},
        {"--help"},
        {"shop.qdrprofile"},
    };
    for (const auto& args : refused) {
        error.clear();
        EXPECT_FALSE(ParseStationWindowArgs(args, c, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    ASSERT_FALSE(ParseStationWindowArgs({"--station", "a", "--ports", "COM1,COM1"}, c, error));
    EXPECT_NE(error.find("COM1"), std::string::npos) << error;
}

// The window's station on a line's database: qdrset's options and refusals, with the station's
// name as --station-name (--station is the profile).
TEST(CommandLine, StationWindowOnALine) {
    StationWindowCommand c;
    std::string error;
    ASSERT_TRUE(ParseStationWindowArgs({"--station", "shop.qdrprofile", "--ports", "COM1", "--log", "a.csv", "--ledger",
                                        "DSN=line", "--line", "一号线", "--station-name", "PC 7", "--lease", "50"},
                                       c, error))
        << error;
    EXPECT_EQ(c.profile, u"shop.qdrprofile");
    EXPECT_EQ(c.ledgerConnection, u"DSN=line");
    EXPECT_EQ(c.ledgerLine, u"一号线");
    EXPECT_EQ(c.ledgerStation, u"PC 7");
    EXPECT_EQ(c.leaseSize, 50);
    ASSERT_TRUE(ParseStationWindowArgs(
        {"--station", "a", "--ports", "COM1", "--log", "a.csv", "--ledger", "DSN=line", "--line", "L1"}, c, error));
    EXPECT_EQ(c.ledgerStation, u"");  // the computer's name
    EXPECT_EQ(c.leaseSize, 0);        // the default

    const std::vector<std::string> base = {"--station", "a", "--ports", "COM1", "--log", "a.csv"};
    const struct {
        std::vector<std::string> more;
        const char* says;
    } refused[] = {
        {{"--ledger", "DSN=line"}, "--line"},
        {{"--line", "L1"}, "--ledger"},
        {{"--station-name", "S"}, "--ledger"},
        {{"--lease", "5"}, "--ledger"},
        {{"--ledger", "DSN=line", "--line", "L1", "--lease", "0"}, "--lease"},
        {{"--ledger", "DSN=line", "--line", " L1"}, "--line"},
        {{"--ledger", "DSN=line", "--line", "L1", "--station-name", "a\tb"}, "--station-name"},
    };
    for (const auto& r : refused) {
        std::vector<std::string> args = base;
        args.insert(args.end(), r.more.begin(), r.more.end());
        EXPECT_FALSE(ParseStationWindowArgs(args, c, error)) << r.more[0];
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
    // Without a log, as qdrset says; and a refusal that quotes a connection string hides its
    // password.
    EXPECT_FALSE(ParseStationWindowArgs({"--station", "a", "--ports", "COM1", "--ledger", "DSN=line", "--line", "L1"},
                                        c, error));
    EXPECT_NE(error.find("--ledger needs --log"), std::string::npos) << error;
    EXPECT_FALSE(ParseStationWindowArgs(
        {"--station", "a", "--ports", "COM1", "--log", "a.csv", "--ledger", "DSN=x", "--line", "L1", "Pwd=s3cret;"}, c,
        error));
    EXPECT_NE(error.find("Pwd=****"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

}  // namespace
}  // namespace qdr::cli
