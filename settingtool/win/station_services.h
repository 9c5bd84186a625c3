// What the batch and the station take from Windows, for any host of them (qdrset's console, a
// window): the port channels of their units, the clock, the system's texts, and the USB
// printers connected now.
#pragma once

#include <memory>
#include <string>

#include "station/station.h"
#include "station/unit.h"
#include "win/audit_log_file.h"

namespace qdr {

// Windows' side of a unit: PortChannel, Sleep, the local time, the performance counter and the
// system's message tables.
std::unique_ptr<PrinterChannel> NewPortChannel();
std::u16string SystemFailureText(const common::Status& failure);
double SteadySeconds();
void SleepMs(uint32_t ms);

// A host of the batch or the station (`Host`: cli::BatchHost or station::StationHost) with the
// unit system of Windows.
template <typename Host>
class WithWindowsUnits : public Host {
public:
    std::unique_ptr<PrinterChannel> NewChannel(const station::UnitPort&) override { return NewPortChannel(); }
    void Sleep(uint32_t ms) override { SleepMs(ms); }
    std::u16string Now() override;
    double Seconds() override { return SteadySeconds(); }
    std::u16string FailureText(const common::Status& failure) override { return SystemFailureText(failure); }
};

template <typename Host>
std::u16string WithWindowsUnits<Host>::Now() {
    return LocalIsoTimeNow();
}

// The USB printers connected now, as the station and the batch read them.
station::UsbPoll PollUsbPrinters();

}  // namespace qdr
