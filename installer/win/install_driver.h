// The installation engine's entry point: one pass over the real machine.
#pragma once

#include <optional>
#include <string>

#include "core/install_pass.h"
#include "core/rules.h"
#include "win/package_check.h"

namespace hbt {

// The driver name read from config.ini; once the printer is named, the printer's name.
extern wchar_t driverName[kNameChars];

// Runs the pass that `request` asks for on the package in `packageRoot` (the folder that holds
// the program). `ui` shows the prompt and the messages. With `packageList` (the text of the list
// a release builds in), the package is checked against it first.
InstallResult InstallDriver(InstallerUi& ui, const InstallRequest& request, const std::wstring& packageRoot,
                            const std::optional<std::string>& packageList = std::nullopt);

// The machine as the installation pass sees it: the spooler, the files, the registry.
class SpoolerSystem : public InstallSystem {
public:
    // With `packageList`, CheckPackage checks the package against it, every copy reads a file
    // of the list from the handle the check holds, and the driver name comes from the bytes of
    // config.ini the check hashed.
    explicit SpoolerSystem(std::wstring packageRoot, std::optional<std::string> packageList = std::nullopt)
        : root_(std::move(packageRoot)), list_(std::move(packageList)) {}
    std::u16string PackageRoot() override;
    std::optional<PackageVerdict> CheckPackage(int platform) override;
    std::u16string ReadDriverName(const std::u16string& configFile) override;
    Result<std::vector<PrinterOnPort>> DriverPrinters(const std::u16string& name) override;
    Status DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi& ui) override;
    Result<std::u16string> DriverDirectory(int platform) override;
    Status MakeFolder(const std::u16string& path) override;
    Status CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                           bool platformSubFolder, CopyReport& report) override;
    Status CopySystemFiles(int platform, const std::u16string& source, CopyReport& report) override;
    Status RegisterMonitor(int platform) override;
    Status RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList, int platform,
                          const std::u16string& name) override;
    Result<std::vector<std::u16string>> PrinterNames() override;
    Status CreatePrinter(const std::u16string& printerName, const std::u16string& driver,
                         const std::u16string& portName) override;
    Status MakeDefaultPrinter(const std::u16string& printerName) override;
    Status RemovePrinter(const std::u16string& printerName) override;
    Status RemoveDriver(const std::u16string& name, int platform) override;
    Result<std::vector<std::u16string>> MonitorUsers(int platform) override;
    Status RemoveMonitor(int platform) override;
    Status RemoveSystemFiles(int platform, std::u16string& failedPath) override;
    Status SetPrinterPort(const std::u16string& printerName, const std::u16string& portName) override;
    void Note(std::u16string_view what, std::u16string_view detail) override;

    // The package as CheckPackage checked it.
    const CheckedPackage& checked() const { return checked_; }

private:
    // `path` relative to the package root; nothing for a path outside it.
    std::optional<std::u16string> InPackage(const std::u16string& path);

    std::wstring root_;
    std::optional<std::string> list_;
    CheckedPackage checked_;
};

}  // namespace hbt
