// Opening the station window, from the settings tool's command line or from its main window's
// panels. The profile is read and checked as qdrset checks it, the audit log asked for when
// none was given, and the station begun; a refusal shows qdrset's message in a message box and
// no station window opens.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/station_link.h"

namespace qdr {

// QDRSettingTool.exe with arguments: opens the station they describe and returns the process's
// exit code once its window has closed (0; 2 when the arguments or the profile were refused).
int RunStationCommand(const std::vector<std::string>& args);

// The main window's Station button: `profile` is what its panels would save, `options` the
// ports and baud rate its lists give (without the job, which the profile makes, and without a
// log, which the window asks for).
void OpenStationFromPanels(HWND owner, const std::string& profile, StationOptions options);

// What opening a station shows for a refusal: the message box's title.
std::wstring StationMessageTitle();

}  // namespace qdr
