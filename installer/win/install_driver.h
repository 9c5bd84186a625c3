// The installation engine's entry point: one pass over the real machine.
#pragma once

#include <string>

#include "core/install_pass.h"
#include "core/rules.h"

namespace hbt {

// The driver name read from config.ini; once the printer is named, the printer's name.
extern wchar_t driverName[kNameChars];

// Runs the pass that `request` asks for on the package in `packageRoot` (the folder that holds
// the program). `ui` shows the prompt and the messages.
InstallResult InstallDriver(InstallerUi& ui, const InstallRequest& request, const std::wstring& packageRoot);

// The machine as the installation pass sees it: the spooler, the files, the registry.
class SpoolerSystem : public InstallSystem {
public:
    explicit SpoolerSystem(std::wstring packageRoot) : root_(std::move(packageRoot)) {}
    std::u16string PackageRoot() override;
    std::u16string ReadDriverName(const std::u16string& configFile) override;
    std::optional<std::vector<PrinterOnPort>> DriverPrinters(const std::u16string& name) override;
    bool DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi& ui) override;
    std::optional<std::u16string> DriverDirectory(int platform) override;
    bool MakeFolder(const std::u16string& path) override;
    bool CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                         bool platformSubFolder) override;
    bool CopySystemFiles(int platform, const std::u16string& source) override;
    bool RegisterMonitor(int platform) override;
    bool RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList, int platform,
                        const std::u16string& name) override;
    std::optional<std::vector<std::u16string>> PrinterNames() override;
    bool CreatePrinter(const std::u16string& printerName, const std::u16string& driver,
                       const std::u16string& portName) override;
    bool MakeDefaultPrinter(const std::u16string& printerName) override;
    bool RemovePrinter(const std::u16string& printerName) override;
    bool RemoveDriver(const std::u16string& name, int platform) override;
    std::optional<std::vector<std::u16string>> MonitorUsers(int platform) override;
    bool RemoveMonitor(int platform) override;
    bool RemoveSystemFiles(int platform, std::u16string& failedPath) override;
    bool SetPrinterPort(const std::u16string& printerName, const std::u16string& portName) override;
    unsigned long LastError() override;
    void Note(std::u16string_view what, std::u16string_view detail) override;

private:
    std::wstring root_;
};

}  // namespace hbt
