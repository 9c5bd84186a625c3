#include "win/install_driver.h"

#include <windows.h>
#include <winspool.h>

#include <cwchar>

#include "win/app.h"
#include "win/install_steps.h"
#include "win/wide.h"

namespace hbt {

wchar_t driverName[kNameChars] = L"";

std::u16string SpoolerSystem::CurrentDirectory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return u"";
    std::wstring directory(needed, L'\0');
    const DWORD written = GetCurrentDirectoryW(needed, directory.data());
    if (written == 0 || written >= needed) return u"";
    directory.resize(written);
    // The root of a drive ends in a backslash; the package paths add their own.
    if (!directory.empty() && directory.back() == L'\\') directory.pop_back();
    return U16(directory);
}

std::u16string SpoolerSystem::ReadDriverName(const std::u16string& configFile) {
    return U16(hbt::ReadDriverName(Wide(configFile)));
}

int SpoolerSystem::CountDriverPrinters(const std::u16string& name) { return hbt::CountDriverPrinters(Wide(name)); }

bool SpoolerSystem::DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi& ui) {
    return hbt::DeleteDriverPrinters(Wide(name), platform, ui);
}

std::optional<std::u16string> SpoolerSystem::DriverDirectory(int platform) {
    const std::optional<std::wstring> directory = PrinterDriverDirectory(platform);
    if (!directory) return std::nullopt;
    return U16(*directory);
}

bool SpoolerSystem::CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                                    bool platformSubFolder) {
    return hbt::CopyFolderFiles(platform, Wide(source), Wide(target), platformSubFolder);
}

bool SpoolerSystem::CopySystemFiles(int platform, const std::u16string& source) {
    return hbt::CopySystemFiles(platform, Wide(source));
}

bool SpoolerSystem::RegisterMonitor(int platform) { return hbt::RegisterMonitor(platform); }

bool SpoolerSystem::RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList, int platform,
                                   const std::u16string& name) {
    return hbt::RegisterDriver(Wide(dataList), Wide(pluginList), platform, Wide(name));
}

std::vector<std::u16string> SpoolerSystem::PrinterNames() {
    std::vector<std::u16string> names;
    for (const std::wstring& name : LocalPrinterNames()) names.push_back(U16(name));
    return names;
}

bool SpoolerSystem::CreatePrinter(const std::u16string& printerName, const std::u16string& driver,
                                  const std::u16string& portName) {
    return hbt::CreatePrinter(Wide(printerName), Wide(driver), Wide(portName));
}

void SpoolerSystem::MakeDefaultPrinter(const std::u16string& printerName) {
    SetDefaultPrinterW(Wide(printerName).c_str());
}

unsigned long SpoolerSystem::LastError() { return GetLastError(); }

int InstallDriver(InstallerUi& ui, int platform, int usbPort, InstallOutcome* outcome) {
    SpoolerSystem system;
    const InstallResult result = RunInstallPass(system, ui, theApp.useChinese != 0, platform, usbPort);
    // Both names fit the buffer: the pass holds them below kNameChars characters.
    const std::u16string& name = result.printerName.empty() ? result.driverName : result.printerName;
    const size_t length = name.size() < kNameChars ? name.size() : kNameChars - 1;
    wmemcpy(driverName, reinterpret_cast<const wchar_t*>(name.data()), length);
    driverName[length] = L'\0';
    if (outcome) *outcome = result.outcome;
    return result.result;
}

}  // namespace hbt
