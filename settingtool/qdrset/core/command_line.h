// qdrset's command line: its seven commands and their options, declared once (usage, each
// command's --help and the errors for unknown or malformed options all come from it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/picture.h"
#include "core/texts.h"
#include "station/job.h"

namespace qdr::cli {

// A station's ports at most.
inline constexpr size_t kMaxPorts = 16;

enum class CommandKind { kList, kShow, kBuild, kSet, kPorts, kPicture, kLedger };
enum class LedgerAction { kInit, kStatus, kExport };

using station::JobSource;

struct CommandLine {
    CommandKind kind = CommandKind::kList;
    std::u16string item;         // show
    std::vector<JobSource> job;  // build, set
    int32_t portNumber = 0;      // set: 0 the USB printer, N COMN
    int32_t baudRate = 9600;
    bool transcript = false;
    bool batch = false;
    int64_t count = 0;  // batch: units to do, 0 until stopped
    int64_t start = 0;  // batch: the first unit, 0 when not given
    std::u16string logPath;
    // batch --ports: a station on the COM ports `stationPorts`, or on every USB printer when
    // that is empty
    bool station = false;
    std::vector<int32_t> stationPorts;
    // picture: IN OUT.bmp, the conversion's options, the item to fit (empty: none)
    std::u16string pictureIn, pictureOut, fitItem;
    PictureOptions picture;
    // ledger ACTION CONNECTION [--line NAME] [--start K]; set --batch --ledger CONNECTION
    // --line NAME [--station NAME] [--lease K]. An empty station is the computer's name.
    LedgerAction ledgerAction = LedgerAction::kInit;
    std::u16string ledgerConnection, ledgerLine, ledgerStation;
    int64_t ledgerFirst = 1;  // ledger init: a new line's first number
    int64_t leaseSize = 0;    // set --lease; 0: the default
    // --lang: the language of the texts, when given (else the user's, by the package's rule)
    bool languageGiven = false;
    Language language = Language::kChinese;
};

// Reads the arguments (UTF-8, without the program's name). Returns -1 when the command is to
// run; otherwise the exit code, with the help text in `out` or the error in `err`. A --lang
// among the arguments sets the process's language first, so the help and the errors are in it.
int ParseCommandLine(const std::vector<std::string>& args, CommandLine& command, std::string& out, std::string& err);

// The settings tool's own command line, which opens its station window:
//   QDRSettingTool.exe --station PROFILE --ports COM1,COM2,...|USB [--log FILE.csv] [--count N] [--baud N]
//                      [--ledger CONNECTION --line NAME [--station-name NAME] [--lease K]]
// The ports, numbers and the line's options are read as qdrset reads them (--station is the
// profile here, so the station's name on its line is --station-name, which qdrset takes too).
struct StationWindowCommand {
    bool station = false;  // false: no arguments, the main window opens
    std::u16string profile;
    std::vector<int32_t> ports;  // COMn numbers; empty: every USB printer
    std::u16string logPath;      // empty: the window asks for one
    int64_t count = 0;
    int32_t baudRate = 9600;
    // With a line's database: its connection string, the line, this station's name on it
    // (empty: the computer's name) and the numbers a lease takes (0: the default).
    std::u16string ledgerConnection, ledgerLine, ledgerStation;
    int64_t leaseSize = 0;
};
// Reads the arguments (UTF-8, without the program's name). False with `error` (one line, in
// the current language, passwords hidden) when they are not such a command line.
bool ParseStationWindowArgs(const std::vector<std::string>& args, StationWindowCommand& command, std::string& error);

}  // namespace qdr::cli
