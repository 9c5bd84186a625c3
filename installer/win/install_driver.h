// The installation engine's entry point: one pass over the real machine.
#pragma once

#include "core/install_pass.h"
#include "core/rules.h"

namespace hbt {

// The driver name read from config.ini; once the printer is named, the printer's name.
extern wchar_t driverName[kNameChars];

// Runs the installation for the USB printer on `usbPort`. `ui` shows the prompt and the
// messages; the language comes from the application's `useChinese`. Returns 1 when the
// printer was installed or removed or the prompt was left with exit, else 0; `outcome`
// tells these apart.
int InstallDriver(InstallerUi& ui, int platform, int usbPort, InstallOutcome* outcome = nullptr);

// The machine as the installation pass sees it: the spooler, the files, the registry.
class SpoolerSystem : public InstallSystem {
public:
    std::u16string CurrentDirectory() override;
    std::u16string ReadDriverName(const std::u16string& configFile) override;
    int CountDriverPrinters(const std::u16string& name) override;
    bool DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi& ui) override;
    std::optional<std::u16string> DriverDirectory(int platform) override;
    bool CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                         bool platformSubFolder) override;
    bool CopySystemFiles(int platform, const std::u16string& source) override;
    bool RegisterMonitor(int platform) override;
    bool RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList, int platform,
                        const std::u16string& name) override;
    std::vector<std::u16string> PrinterNames() override;
    bool CreatePrinter(const std::u16string& printerName, const std::u16string& driver,
                       const std::u16string& portName) override;
    void MakeDefaultPrinter(const std::u16string& printerName) override;
    unsigned long LastError() override;
};

}  // namespace hbt
