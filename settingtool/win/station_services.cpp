#include "win/station_services.h"

#include <windows.h>

#include "win/port_channel.h"
#include "win/port_discovery.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

namespace qdr {

std::unique_ptr<PrinterChannel> NewPortChannel() { return std::make_unique<PortChannel>(); }

std::u16string SystemFailureText(const common::Status& failure) {
    return winkit::U16(winkit::StatusErrorText(failure));
}

double SteadySeconds() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void SleepMs(uint32_t ms) { ::Sleep(ms); }

station::UsbPoll PollUsbPrinters() {
    const UsbPrinterList list = ListUsbPrinters();
    station::UsbPoll poll;
    poll.listed = list.complete;
    for (const UsbPrinter& printer : list.printers)
        poll.ready.push_back(station::UsbPoll::Printer{winkit::U16(printer.path), printer.portNumber});
    for (const std::wstring& path : list.unsettled) poll.unsettled.push_back(winkit::U16(path));
    return poll;
}

}  // namespace qdr
