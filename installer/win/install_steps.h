// The installation's steps against the print spooler and the file system. Each returns
// success or failure and leaves a failure's system error code in the thread's last error;
// the counters return counts.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/install_pass.h"

namespace hbt {

// Section "Company", key "Name" of `configFile`; "0" when it cannot be read. At most
// kNameChars - 1 characters are read.
std::wstring ReadDriverName(const std::wstring& configFile);

// Local printers whose driver is exactly `driverName`.
int CountDriverPrinters(const std::wstring& driverName);

// Deletes every local printer of `driverName`, then the driver of the platform's
// environment. A refused deletion shows the system's text for it through `ui`.
bool DeleteDriverPrinters(const std::wstring& driverName, int platform, InstallerUi& ui);

// The spooler's printer-driver directory for the platform's environment.
std::optional<std::wstring> PrinterDriverDirectory(int platform);

// Copies every file (not sub-folder) of `source` (plus the platform's sub-folder when
// asked) into `target`, overwriting; a file refused with access denied is passed over.
bool CopyFolderFiles(int platform, const std::wstring& source, const std::wstring& target, bool platformSubFolder);

// Copies the port monitor from the platform folder of `source` into the system folder.
bool CopySystemFiles(int platform, const std::wstring& source);

// Adds the port monitor for the platform's environment.
bool RegisterMonitor(int platform);

// Registers the driver (level 3, version 3, the universal printer driver with the given data
// files and plug-ins) for the platform's environment.
bool RegisterDriver(const std::wstring& dataList, const std::wstring& pluginList, int platform,
                    const std::wstring& driverName);

// Names of the local printers, in enumeration order.
std::vector<std::wstring> LocalPrinterNames();

// The copy number of the next printer of `driverName` (0 none, -1 not representable).
int NextCopyNumber(const std::wstring& driverName);

// Adds the local printer `printerName` of `driverName` on `portName`.
bool CreatePrinter(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& portName);

// The system message table's text for `error` (default language), without the line break.
std::wstring SystemErrorText(DWORD error);

}  // namespace hbt
