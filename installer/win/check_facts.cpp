#include "win/check_facts.h"

#include <windows.h>

#include "core/decimal.h"
#include "core/rules.h"
#include "win/install_driver.h"
#include "win/install_steps.h"
#include "win/usb_lookup.h"
#include "winkit/call_status.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::Wide;

namespace hbt {
namespace {

std::u16string Problem(const common::Status& failure) {
    return failure.call + u" failed, " + common::ErrorCodeText(failure) + u": " + U16(winkit::StatusErrorText(failure));
}

// The value of `result`, or nothing when it could not be read.
template <typename T>
std::optional<T> ValueOf(const common::Result<T>& result) {
    if (!result) return std::nullopt;
    return *result;
}

struct ServiceHandleTraits {
    static SC_HANDLE Invalid() { return nullptr; }
    static void Close(SC_HANDLE h) { CloseServiceHandle(h); }
};
using UniqueService = winkit::UniqueH<SC_HANDLE, ServiceHandleTraits>;

}  // namespace

std::optional<bool> ProcessIsElevated(std::u16string& problem) {
    winkit::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        problem = Problem(winkit::LastErrorFailure(u"OpenProcessToken"));
        return std::nullopt;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) {
        problem = Problem(winkit::LastErrorFailure(u"GetTokenInformation"));
        return std::nullopt;
    }
    return elevation.TokenIsElevated != 0;
}

std::optional<bool> SpoolerIsRunning(std::u16string& problem) {
    UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        problem = Problem(winkit::LastErrorFailure(u"OpenSCManagerW"));
        return std::nullopt;
    }
    UniqueService service(OpenServiceW(manager.get(), L"Spooler", SERVICE_QUERY_STATUS));
    if (!service) {
        problem = Problem(winkit::LastErrorFailure(u"OpenServiceW"));
        return std::nullopt;
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.get(), &status)) {
        problem = Problem(winkit::LastErrorFailure(u"QueryServiceStatus"));
        return std::nullopt;
    }
    return status.dwCurrentState == SERVICE_RUNNING;
}

CheckFacts ReadCheckFacts(const std::wstring& packageRoot, int platform,
                          const std::optional<std::string>& packageList) {
    CheckFacts facts;
    facts.elevated = ProcessIsElevated(facts.elevationProblem);
    facts.spoolerRunning = SpoolerIsRunning(facts.spoolerProblem);

    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    facts.processorArchitecture = system.wProcessorArchitecture;
    BOOL wow64 = FALSE;
    facts.wow64 = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;

    SpoolerSystem spooler(packageRoot, packageList);
    facts.packageRoot = spooler.PackageRoot();
    facts.packageVerdict = spooler.CheckPackage(platform);
    if (facts.packageVerdict && facts.packageVerdict->ok())
        facts.heldDifferingCopies = HeldDifferingCopies(spooler.checked(), platform);
    const std::wstring root = Wide(facts.packageRoot);
    facts.firstMissingFile = FirstMissingPackageFile(platform, [&](const std::u16string& relative) {
        const DWORD attributes = GetFileAttributesW((root + L"\\" + Wide(relative)).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    });

    if (const std::optional<std::wstring> ports = FindUsbPortNumbers()) facts.usbPort = LeadingNumber(U16(*ports));

    facts.driverName = PackageDriverName(spooler, facts.packageRoot);
    const common::Result<std::vector<PrinterOnPort>> printers = spooler.DriverPrinters(facts.driverName);
    facts.printers = ValueOf(printers);
    if (!printers) facts.printersProblem = Problem(printers.status());
    if (const common::Result<std::vector<std::u16string>> names = spooler.PrinterNames()) facts.printerNames = *names;
    facts.monitorRegistered = ValueOf(MonitorRegistered());
    facts.driverRegistered = ValueOf(DriverRegistered(Wide(facts.driverName), platform));
    return facts;
}

}  // namespace hbt
