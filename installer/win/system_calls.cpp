#include "win/system_calls.h"

namespace hbt {

SystemCalls& Sys() {
    // Filled on first use, not at start-up: taking an address of a delay-loaded function loads
    // nothing, but this keeps the table out of the program's static initialisation.
    static SystemCalls calls = {
        ::CopyFileW,
        ::CreateDirectoryW,
        ::DeleteFileW,
        ::GetPrinterDriverDirectoryW,
        ::AddMonitorW,
        ::DeleteMonitorW,
        ::EnumMonitorsW,
        ::AddPrinterDriverW,
        ::DeletePrinterDriverW,
        ::EnumPrinterDriversW,
        ::AddPrinterW,
        ::OpenPrinterW,
        ::GetPrinterW,
        ::SetPrinterW,
        ::DeletePrinter,
        ::SetDefaultPrinterW,
        ::EnumPrintersW,
        ::SetupDiGetClassDevsW,
        ::SetupDiEnumDeviceInterfaces,
        ::SetupDiGetDeviceInterfaceDetailW,
    };
    return calls;
}

}  // namespace hbt
