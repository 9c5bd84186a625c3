// The preflight's lines and exit code from the facts the Windows layer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/check.h"
#include "narrow.h"

namespace hbt {
namespace {

using test::Narrow;

// A machine where a plain run installs: elevated, spooler running, x64 with the 32-bit
// installer, the package complete, the printer on USB003, nothing of the driver yet.
CheckFacts CompleteMachine() {
    CheckFacts facts;
    facts.elevated = true;
    facts.spoolerRunning = true;
    facts.processorArchitecture = 9;
    facts.wow64 = true;
    facts.packageRoot = u"C:\\pkg";
    facts.usbPort = 3;
    facts.driverName = u"P";
    facts.printers = std::vector<PrinterOnPort>{};
    facts.printerNames = {u"Office"};
    facts.monitorRegistered = false;
    facts.driverRegistered = false;
    return facts;
}

std::vector<std::string> Lines(const CheckReport& report) {
    std::vector<std::string> lines;
    for (const CheckLine& line : report.lines) lines.push_back(Narrow(FormatCheckLine(line)));
    return lines;
}

TEST(Check, CompleteMachineGivesOneLinePerCheckAndThePlan) {
    const CheckReport report = MakeCheckReport(CompleteMachine(), Action::kPlain);
    const std::vector<std::string> expected = {
        "admin\tok\televated",
        "spooler\tok\trunning",
        "platform\tok\tx64 (Windows x64), a 32-bit program under WoW64",
        "package\tok\tcomplete in C:\\pkg",
        "printer\tok\tUSB003",
        "printers\tok\tnone",
        "monitor\tok\t\"QDR PJL Monitor\" not registered",
        "driver\tok\t\"P\" for Windows x64 not registered",
        "plan\tok\tinstall: printer \"P\" of driver \"P\" on USB003",
    };
    EXPECT_EQ(Lines(report), expected);
    EXPECT_EQ(report.plan, Plan::kInstall);
    EXPECT_EQ(report.exitCode, 0);
}

TEST(Check, AFileInUseThatDiffersIsAWarningOfTheRestartToCome) {
    CheckFacts facts = CompleteMachine();
    facts.heldDifferingCopies = {{u"C:\\Windows\\system32\\QDRPJLMON.dll", u"driver\\amd64\\QDRPJLMON.dll"}};
    const CheckReport report = MakeCheckReport(facts, Action::kPlain);
    const std::vector<std::string> lines = Lines(report);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "in use\twarn\tC:\\Windows\\system32\\QDRPJLMON.dll differs from the package's "
                        "driver\\amd64\\QDRPJLMON.dll and is held open: a run replaces it at the next restart "
                        "(exit code 3010)"),
              lines.end())
        << testing::PrintToString(lines);
    // The run installs: nothing blocks it.
    EXPECT_EQ(report.exitCode, 0);
}

TEST(Check, WhatBlocksARunFailsItsLineAndGivesExitOne) {
    struct Case {
        const char* label;
        void (*change)(CheckFacts&);
        Action action;
        std::string line;  // the line that tells
        int exitCode;
    };
    const Case cases[] = {
        {"not elevated", [](CheckFacts& f) { f.elevated = false; }, Action::kPlain,
         "admin\tfail\tnot elevated: run HBTInstaller as administrator", 1},
        {"elevation unknown",
         [](CheckFacts& f) {
             f.elevated.reset();
             f.elevationProblem = u"error 5";
         },
         Action::kPlain, "admin\twarn\tunknown: error 5", 0},
        {"spooler stopped", [](CheckFacts& f) { f.spoolerRunning = false; }, Action::kPlain,
         "spooler\tfail\tnot running: start the Print Spooler service", 1},
        {"missing file", [](CheckFacts& f) { f.firstMissingFile = u"driver\\x86\\QDRPJLMON.dll"; }, Action::kPlain,
         "package\tfail\tmissing driver\\x86\\QDRPJLMON.dll in C:\\pkg", 1},
        {"missing file, removal",
         [](CheckFacts& f) {
             f.firstMissingFile = u"data\\config.ini";
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}};
         },
         Action::kRemove, "package\twarn\tmissing data\\config.ini in C:\\pkg", 0},
        {"changed file",
         [](CheckFacts& f) {
             f.packageVerdict = PackageVerdict{PackageFileState::kChanged, u"data\\config.ini", 0, 3};
         },
         Action::kPlain, "package\tfail\tchanged data\\config.ini in C:\\pkg: its SHA-256 is not the listed one", 1},
        {"changed file, removal: it refuses too",
         [](CheckFacts& f) {
             f.packageVerdict = PackageVerdict{PackageFileState::kMissing, u"data\\config.ini", 2, 0};
             f.firstMissingFile = u"data\\config.ini";
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}};
         },
         Action::kRemove, "package\tfail\tmissing data\\config.ini in C:\\pkg", 1},
        {"file held open",
         [](CheckFacts& f) {
             f.packageVerdict = PackageVerdict{PackageFileState::kUnreadable, u"driver\\depends\\UNIDRV.DLL", 32, 4};
         },
         Action::kPlain, "package\tfail\tcannot read driver\\depends\\UNIDRV.DLL in C:\\pkg: error 32", 1},
        {"file not listed",
         [](CheckFacts& f) {
             f.packageVerdict = PackageVerdict{PackageFileState::kUnlisted, u"driver\\amd64\\QDRPJLMON.dll", 0, 9};
         },
         Action::kPlain, "package\tfail\tdriver\\amd64\\QDRPJLMON.dll is not in the installer's list of files", 1},
        {"list damaged",
         [](CheckFacts& f) {
             f.packageVerdict = PackageVerdict{PackageFileState::kListDamaged, u"line 2: an absolute path", 0, 0};
         },
         Action::kPlain, "package\tfail\tthe installer's list of files is damaged: line 2: an absolute path", 1},
        {"every file as listed",
         [](CheckFacts& f) {
             f.packageVerdict = PackageVerdict{PackageFileState::kMatches, u"", 0, 15};
         },
         Action::kPlain, "package\tok\tcomplete in C:\\pkg, 15 files as the installer's list gives them", 0},
        {"no printer", [](CheckFacts& f) { f.usbPort.reset(); }, Action::kPlain,
         "printer\tfail\tnone connected (vid_0483&pid_5720)", 1},
        {"no printer, plan", [](CheckFacts& f) { f.usbPort.reset(); }, Action::kPlain,
         "plan\tfail\tnothing: no printer is connected", 1},
        {"printers unreadable",
         [](CheckFacts& f) {
             f.printers.reset();
             f.printersProblem = u"error 1722";
         },
         Action::kPlain, "printers\tfail\tcannot be listed: error 1722", 1},
        {"printers of the driver",
         [](CheckFacts& f) {
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}, {u"P(Copy 1)", u"USB003"}};
         },
         Action::kPlain,
         "plan\twarn\task: 2 printer(s) of the driver exist; a run asks whether to add another or remove them (/add or "
         "/remove answers it)",
         1},
        {"add a copy",
         [](CheckFacts& f) {
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}};
             f.printerNames = {u"P", u"P(Copy 2)"};
         },
         Action::kAdd, "plan\tok\tinstall: printer \"P(Copy 3)\" of driver \"P\" on USB003", 0},
        {"moved printer",
         [](CheckFacts& f) {
             f.usbPort = 5;
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}};
         },
         Action::kRepair, "plan\tok\trepair: \"P\" from USB003 to USB005", 0},
        {"nothing to repair",
         [](CheckFacts& f) {
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}};
         },
         Action::kRepair, "plan\tfail\tnothing: the printers of the driver already use USB003", 1},
        {"nothing to remove", [](CheckFacts&) {}, Action::kRemove,
         "plan\tfail\tnothing: no printer of the driver to remove", 1},
        {"removal without the printer",
         [](CheckFacts& f) {
             f.usbPort.reset();
             f.printers = std::vector<PrinterOnPort>{{u"P", u"USB003"}};
         },
         Action::kRemove, "printer\tok\tnone connected (vid_0483&pid_5720)", 0},
        {"other processor",
         [](CheckFacts& f) {
             f.processorArchitecture = 12;
             f.wow64 = false;
         },
         Action::kPlain,
         "platform\twarn\tprocessor architecture 12, installed as x86 (Windows NT x86), not under WoW64", 0},
    };
    for (const Case& c : cases) {
        CheckFacts facts = CompleteMachine();
        c.change(facts);
        const CheckReport report = MakeCheckReport(facts, c.action);
        const std::vector<std::string> lines = Lines(report);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << c.label << ": " << testing::PrintToString(lines);
        EXPECT_EQ(report.exitCode, c.exitCode) << c.label;
        EXPECT_EQ(lines.size(), 9u) << c.label;
    }
}

TEST(Check, PackageFilesAreLookedForWhereTheCopyTakesThem) {
    const std::set<std::u16string> complete = {
        u"data\\config.ini",
        u"data\\QDRPrinter.gpd",
        u"data\\QDRPrinter.ini",
        u"driver\\depends\\UNIDRV.DLL",
        u"driver\\depends\\UNIDRVUI.DLL",
        u"driver\\depends\\UNIDRV.HLP",
        u"driver\\depends\\UNIRES.DLL",
        u"driver\\amd64\\QDRDriverUI.dll",
        u"driver\\amd64\\QDRDriverUNI.dll",
        u"driver\\amd64\\QDRPJLMON.dll",
    };
    auto missing = [](std::set<std::u16string> files, int platform) {
        return FirstMissingPackageFile(platform,
                                       [&](const std::u16string& relative) { return files.count(relative) > 0; });
    };
    EXPECT_EQ(missing(complete, kPlatformX64), u"");
    EXPECT_EQ(missing(complete, kPlatformX86), u"driver\\x86\\QDRDriverUI.dll") << "the platform's own folder";

    struct Case {
        std::u16string remove, add, expected;
    };
    const Case cases[] = {
        {u"data\\config.ini", u"driver\\depends\\config.ini", u"data\\config.ini"},  // read in place
        {u"data\\QDRPrinter.gpd", u"driver\\depends\\QDRPrinter.gpd", u""},          // any copied folder
        {u"driver\\depends\\UNIRES.DLL", u"", u"driver\\depends\\UNIRES.DLL"},
        {u"driver\\amd64\\QDRPJLMON.dll", u"data\\QDRPJLMON.dll", u"driver\\amd64\\QDRPJLMON.dll"},
        {u"driver\\amd64\\QDRDriverUNI.dll", u"data\\QDRDriverUNI.dll", u""},
    };
    for (const Case& c : cases) {
        std::set<std::u16string> files = complete;
        files.erase(c.remove);
        if (!c.add.empty()) files.insert(c.add);
        EXPECT_EQ(missing(files, kPlatformX64), c.expected) << Narrow(c.remove);
    }
}

}  // namespace
}  // namespace hbt
