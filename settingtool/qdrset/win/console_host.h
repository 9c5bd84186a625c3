// What the batch's and the station's hosts on the console share: lines to standard output and
// standard error, the operator's lines from standard input, Ctrl+C, the USB printers, and
// Windows' side of their units.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "qdrset/win/console.h"
#include "qdrset/win/input_lines.h"
#include "qdrset/win/interrupt.h"
#include "station/station.h"
#include "win/station_services.h"

namespace qdr {

template <typename Host>
class OnConsole : public WithWindowsUnits<Host> {
public:
    void Out(std::u16string_view line) override { WriteOut(std::u16string(line) + u"\n"); }
    void Err(std::u16string_view line) override { WriteErr(std::u16string(line) + u"\n"); }
    station::OperatorInput WaitForLine(std::u16string& line, uint32_t ms) override {
        return WaitForInputLine(line, ms, PressEvent());
    }
    void Pause(uint32_t ms) override { WaitForSingleObject(PressEvent(), ms); }
    station::Interruption& StopRequests() override { return Interruption(); }
    station::UsbPoll PollUsb() override { return PollUsbPrinters(); }
};

}  // namespace qdr
