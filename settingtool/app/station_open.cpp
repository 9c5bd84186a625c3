#include "app/station_open.h"

#include <commdlg.h>

#include "app/station_dialog.h"
#include "app/window_texts.h"
#include "core/path_text.h"
#include "core/text.h"
#include "core/texts.h"
#include "qdrset/core/command_line.h"
#include "qdrset/core/exit_codes.h"
#include "station/job.h"
#include "win/file_io.h"
#include "win/line_ledger.h"
#include "win/sha256.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

void Refuse(HWND owner, const std::u16string& message) {
    MessageBoxW(owner, winkit::W(message), StationMessageTitle().c_str(), MB_OK | MB_ICONERROR);
}

// The log the operator chooses for the station; an existing one is continued. Empty when the
// dialog was cancelled.
std::u16string AskLogPath(HWND owner) {
    wchar_t path[MAX_PATH] = L"station-log.csv";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    const std::wstring filter = FileFilter({{WindowText::kStationLogFilter, L"*.csv"}});
    const std::wstring title = winkit::Wide(Tr(WindowText::kStationLogTitle));
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = L"csv";
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    return GetSaveFileNameW(&ofn) ? winkit::U16(path) : std::u16string();
}

// Begins the station of `options` and runs its window; false after a refusal.
bool OpenStation(HWND owner, StationSetup setup, StationOptions options) {
    if (options.logPath.empty()) {
        options.logPath = AskLogPath(owner);
        if (options.logPath.empty()) return true;  // the operator chose no log: nothing runs
    }
    setup.logPath = options.logPath;
    setup.usb = options.comPorts.empty();
    std::unique_ptr<StationLink> link = MakeStationLink(std::move(options));
    std::u16string error;
    if (!link->Begin(error)) {
        Refuse(owner, error);
        return false;
    }
    RunStationWindow(owner, std::move(setup), std::move(link));
    return true;
}

}  // namespace

std::wstring StationMessageTitle() { return winkit::Wide(Tr(WindowText::kMainTitle)); }

int RunStationCommand(const std::vector<std::string>& args) {
    cli::StationWindowCommand command;
    std::string refused;
    if (!cli::ParseStationWindowArgs(args, command, refused)) {
        Refuse(nullptr, Format(WindowText::kStationUsage, {Utf8ToUtf16(refused)}));
        return cli::kExitUsage;
    }
    // The profile is read once: the bytes hashed are the bytes that run.
    std::string bytes;
    const FileReader readAndKeep = [&bytes](const std::u16string& path, std::vector<uint8_t>& read,
                                            std::u16string& reason) {
        if (!ReadWholeFile(path, read, reason)) return false;
        bytes.assign(read.begin(), read.end());
        return true;
    };
    StationOptions options;
    std::u16string error;
    if (!station::ReadJob({station::JobSource{true, command.profile}}, readAndKeep, options.job, error)) {
        Refuse(nullptr, error);
        return cli::kExitUsage;
    }
    options.comPorts = command.ports;
    options.logPath = command.logPath;
    options.count = command.count;
    options.baudRate = command.baudRate;
    options.profileSha256 = Sha256Hex(bytes);
    StationSetup setup;
    setup.profileName = std::u16string(common::NameAfterLastSlash(command.profile));
    setup.profileSha256 = options.profileSha256;
    if (!command.ledgerConnection.empty()) {
        options.ledgerConnection = command.ledgerConnection;
        options.line = command.ledgerLine;
        // The window names the station, so its default is settled here, as qdrset settles it.
        options.stationName = command.ledgerStation.empty() ? ComputerName() : command.ledgerStation;
        options.leaseSize = command.leaseSize;
        setup.line = options.line;
        setup.stationName = options.stationName;
    }
    return OpenStation(nullptr, std::move(setup), std::move(options)) ? cli::kExitOk : cli::kExitUsage;
}

void OpenStationFromPanels(HWND owner, const std::string& profile, StationOptions options) {
    const std::u16string name = Tr(WindowText::kStationFromPanels);
    std::u16string error;
    // Read as a profile file is read, so that both ways run the same entries.
    if (!station::ProfileJobEntries(name, profile, options.job, error)) {
        Refuse(owner, error);
        return;
    }
    StationSetup setup;
    setup.profileName = name;
    setup.profileSha256 = Sha256Hex(profile);
    OpenStation(owner, std::move(setup), std::move(options));
}

}  // namespace qdr
