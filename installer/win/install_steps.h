// The installation's steps against the print spooler and the file system, through the table of
// system calls. Each returns success or failure and leaves a failure's system error code in the
// thread's last error; each system call is written to the log.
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

struct LocalPrinter {
    std::wstring name, port, driver;
};
// The local printers (level 2), in enumeration order; nothing when the spooler cannot list them.
std::optional<std::vector<LocalPrinter>> LocalPrinters();

// The local printers whose driver is exactly `driverName`, with their ports.
std::optional<std::vector<PrinterOnPort>> DriverPrinters(const std::wstring& driverName);

// Deletes every local printer of `driverName`, then the driver of the platform's
// environment. A refused deletion shows the system's text for it through `ui` and stops.
bool DeleteDriverPrinters(const std::wstring& driverName, int platform, InstallerUi& ui);

// The spooler's printer-driver directory for the platform's environment.
std::optional<std::wstring> PrinterDriverDirectory(int platform);

// Makes `path` when it does not exist yet.
bool MakeFolder(const std::wstring& path);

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

// Names of the local printers, in enumeration order; nothing when they cannot be listed.
std::optional<std::vector<std::wstring>> LocalPrinterNames();

// Adds the local printer `printerName` of `driverName` on `portName`.
bool CreatePrinter(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& portName);

bool MakeDefaultPrinter(const std::wstring& printerName);

// Deletes the local printer `printerName`.
bool DeletePrinterNamed(const std::wstring& printerName);

// Removes the driver of the platform's environment; a driver that is not there counts as
// removed.
bool RemoveDriver(const std::wstring& driverName, int platform);

// The local printers whose driver (for the platform's environment) names the port monitor.
std::optional<std::vector<std::wstring>> MonitorUsers(int platform);

// Whether the port monitor, or the driver for the platform's environment, is registered.
std::optional<bool> MonitorRegistered();
std::optional<bool> DriverRegistered(const std::wstring& driverName, int platform);

// Removes the port monitor; one that is not there counts as removed.
bool RemoveMonitor(int platform);

// Deletes the files CopySystemFiles put into the system folder; a file that is not there
// counts as deleted. On a refusal, `failedPath` names the file.
bool RemoveSystemFiles(int platform, std::wstring& failedPath);

// Points the printer at `portName`, keeping its other settings (SetPrinterW level 2).
bool SetPrinterPort(const std::wstring& printerName, const std::wstring& portName);

}  // namespace hbt
