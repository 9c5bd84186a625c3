#include "win/install_driver.h"

#include <windows.h>

#include <cwchar>

#include "win/install_steps.h"
#include "win/log.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {

wchar_t driverName[kNameChars] = L"";

std::u16string SpoolerSystem::PackageRoot() {
    std::wstring root = root_;
    // The root of a drive ends in a backslash; the package paths add their own.
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    return U16(root);
}

std::optional<PackageVerdict> SpoolerSystem::CheckPackage(int platform) {
    if (!list_) return std::nullopt;
    return checked_.Check(Wide(PackageRoot()), *list_, platform);
}

std::u16string SpoolerSystem::ReadDriverName(const std::u16string& configFile) {
    if (!list_) return U16(hbt::ReadDriverName(Wide(configFile)));
    // A checked package is never read by its path again: a folder above config.ini may have been
    // swapped for a link since its check. A package the check refused changes nothing and names
    // no driver.
    const std::string* bytes = checked_.ConfigBytes();
    const std::u16string name = bytes ? U16(DriverNameFromConfig(*bytes)) : u"0";
    LogNote(u"config.ini", std::u16string(kConfigFile) + u" as checked [Company] Name = " + name);
    return name;
}

common::Result<std::vector<PrinterOnPort>> SpoolerSystem::DriverPrinters(const std::u16string& name) {
    return hbt::DriverPrinters(Wide(name));
}

common::Status SpoolerSystem::DeleteDriverPrinters(const std::u16string& name, int platform, InstallerUi& ui) {
    return hbt::DeleteDriverPrinters(Wide(name), platform, ui);
}

common::Result<std::u16string> SpoolerSystem::DriverDirectory(int platform) {
    const common::Result<std::wstring> directory = PrinterDriverDirectory(platform);
    if (!directory) return directory.status();
    return U16(*directory);
}

common::Status SpoolerSystem::MakeFolder(const std::u16string& path) { return hbt::MakeFolder(Wide(path)); }

std::optional<std::u16string> SpoolerSystem::InPackage(const std::u16string& path) {
    const std::u16string root = PackageRoot() + u"\\";
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return std::nullopt;
    return path.substr(root.size());
}

common::Status SpoolerSystem::CopyFolderFiles(int platform, const std::u16string& source, const std::u16string& target,
                                              bool platformSubFolder, CopyReport& report) {
    if (!list_) return hbt::CopyFolderFiles(platform, Wide(source), Wide(target), platformSubFolder, report);
    // A release's run copies only from the files its check holds open.
    const std::optional<std::u16string> relative = InPackage(source);
    if (!relative) return Logged(source, common::Failed(u"CopyFolder", ERROR_PATH_NOT_FOUND));
    return CopyCheckedFolder(checked_, platform, *relative, Wide(target), platformSubFolder, report);
}

common::Status SpoolerSystem::CopySystemFiles(int platform, const std::u16string& source, CopyReport& report) {
    if (!list_) return hbt::CopySystemFiles(platform, Wide(source), report);
    const std::optional<std::u16string> relative = InPackage(source);
    if (!relative) return Logged(source, common::Failed(u"CopyFile", ERROR_PATH_NOT_FOUND));
    return hbt::CopySystemFiles(platform, Wide(*relative), report, &checked_);
}

common::Status SpoolerSystem::RegisterMonitor(int platform) { return hbt::RegisterMonitor(platform); }

common::Status SpoolerSystem::RegisterDriver(const std::u16string& dataList, const std::u16string& pluginList,
                                             int platform, const std::u16string& name) {
    return hbt::RegisterDriver(Wide(dataList), Wide(pluginList), platform, Wide(name));
}

namespace {

common::Result<std::vector<std::u16string>> Converted(const common::Result<std::vector<std::wstring>>& names) {
    if (!names) return names.status();
    std::vector<std::u16string> result;
    for (const std::wstring& name : *names) result.push_back(U16(name));
    return result;
}

}  // namespace

common::Result<std::vector<std::u16string>> SpoolerSystem::PrinterNames() { return Converted(LocalPrinterNames()); }

common::Status SpoolerSystem::CreatePrinter(const std::u16string& printerName, const std::u16string& driver,
                                            const std::u16string& portName) {
    return hbt::CreatePrinter(Wide(printerName), Wide(driver), Wide(portName));
}

common::Status SpoolerSystem::MakeDefaultPrinter(const std::u16string& printerName) {
    return hbt::MakeDefaultPrinter(Wide(printerName));
}

common::Status SpoolerSystem::RemovePrinter(const std::u16string& printerName) {
    return DeletePrinterNamed(Wide(printerName));
}

common::Status SpoolerSystem::RemoveDriver(const std::u16string& name, int platform) {
    return hbt::RemoveDriver(Wide(name), platform);
}

common::Result<std::vector<std::u16string>> SpoolerSystem::MonitorUsers(int platform) {
    return Converted(hbt::MonitorUsers(platform));
}

common::Status SpoolerSystem::RemoveMonitor(int platform) { return hbt::RemoveMonitor(platform); }

common::Status SpoolerSystem::RemoveSystemFiles(int platform, std::u16string& failedPath) {
    std::wstring path;
    common::Status removed = hbt::RemoveSystemFiles(platform, path);
    failedPath = U16(path);
    return removed;
}

common::Status SpoolerSystem::SetPrinterPort(const std::u16string& printerName, const std::u16string& portName) {
    return hbt::SetPrinterPort(Wide(printerName), Wide(portName));
}

void SpoolerSystem::Note(std::u16string_view what, std::u16string_view detail) { LogNote(what, detail); }

InstallResult InstallDriver(InstallerUi& ui, const InstallRequest& request, const std::wstring& packageRoot,
                            const std::optional<std::string>& packageList) {
    SpoolerSystem system(packageRoot, packageList);
    const InstallResult result = RunInstallPass(system, ui, request);
    // Both names fit the buffer: the pass holds them below kNameChars characters.
    const std::u16string& name = result.printerName.empty() ? result.driverName : result.printerName;
    const size_t length = name.size() < kNameChars ? name.size() : kNameChars - 1;
    wmemcpy(driverName, reinterpret_cast<const wchar_t*>(name.data()), length);
    driverName[length] = L'\0';
    return result;
}

}  // namespace hbt
