#include "qdrset/win/station_console.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <optional>

#include "core/setting_run.h"
#include "core/texts.h"
#include "qdrset/core/transcript.h"
#include "qdrset/win/console.h"
#include "qdrset/win/interrupt.h"
#include "win/file_io.h"
#include "win/port_channel.h"
#include "win/port_discovery.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;

namespace qdr {
namespace {

// The unit's channel as the run sees it: on USB it opens the station's printer (by its port
// number) whatever port the run asks for, and it keeps the first failure, whose call and
// reason the unit then names.
class UnitChannel final : public PrinterChannel {
public:
    UnitChannel(PrinterChannel& inner, std::optional<PrinterPort> usb) : inner_(inner), usb_(std::move(usb)) {}

    common::Status Open(const PrinterPort& port) override { return Note(inner_.Open(usb_ ? *usb_ : port)); }
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override {
        Transfer t = inner_.WriteChunked(bytes, length, timeoutMs, chunkSize);
        Note(t.status);
        return t;
    }
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override {
        Transfer t = inner_.Read(buffer, capacity, timeoutMs);
        Note(t.status);
        return t;
    }
    void Close() override { inner_.Close(); }
    uint32_t LineErrors() const override { return inner_.LineErrors(); }
    std::vector<common::Status> TakeLateWrites() override { return inner_.TakeLateWrites(); }
    bool Cancelled() const override { return inner_.Cancelled(); }

    const std::optional<common::Status>& firstFailure() const { return failure_; }

private:
    common::Status Note(common::Status status) {
        if (!status.ok && !failure_) failure_ = status;
        return status;
    }

    PrinterChannel& inner_;
    std::optional<PrinterPort> usb_;
    std::optional<common::Status> failure_;
};

class ConsoleStationHost final : public cli::StationHost {
public:
    ConsoleStationHost(const cli::CommandLine& command, const SettingCatalog& runCatalog, const StationConsole& console)
        : command_(command), runCatalog_(runCatalog), console_(console) {
        QueryPerformanceFrequency(&frequency_);
    }

    void Out(std::u16string_view line) override { WriteOut(std::u16string(line) + u"\n"); }
    void Err(std::u16string_view line) override { WriteErr(std::u16string(line) + u"\n"); }
    Input WaitForLine(std::u16string& line, uint32_t ms) override { return console_.waitForLine(line, ms); }
    void Pause(uint32_t ms) override { WaitForSingleObject(PressEvent(), ms); }
    cli::ConsoleInterruption& Interruption() override { return qdr::Interruption(); }
    std::vector<std::u16string> UsbPrinters() override {
        std::vector<std::u16string> paths;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const UsbPrinter& printer : ListUsbPrinters()) {
            paths.push_back(U16(printer.path));
            usbNumbers_[paths.back()] = printer.portNumber;
        }
        return paths;
    }
    RunRecord RunUnit(const cli::StationPort& port, const SettingCatalog& items,
                      const std::vector<cli::Collected>& collected, StatusSink& sink) override {
        std::optional<PrinterPort> usb;
        if (port.portNumber == 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            usb = PrinterPort{kPortUsb, 9600, usbNumbers_[port.name]};
        }
        PortChannel portChannel;
        const CancellableChannel cancelledByCtrlC(portChannel);
        UnitChannel unit(portChannel, usb);
        cli::TranscriptChannel traced(unit, [&sink](const std::u16string& line) { sink.Line(line); });
        for (const cli::Collected& c : collected) traced.HideSecretOf(c.name, c.item);
        PrinterChannel& channel = command_.transcript ? static_cast<PrinterChannel&>(traced) : unit;

        SettingCatalog runCatalog = runCatalog_;  // each run adds the setting-mode commands to its own
        SettingRun run(channel, sink, runCatalog, [](uint32_t ms) { Sleep(ms); });
        const RunRecord record = run.Run(items, port.portNumber, command_.baudRate);
        const std::optional<common::Status>& failure = unit.firstFailure();
        if (!record.Succeeded() && failure && failure->error != ERROR_OPERATION_ABORTED)
            sink.Line(
                Format(CodeText::kStationCallFailed, {failure->call, U16(winkit::SystemErrorText(failure->error))}));
        sink.Line(EndLine());
        return record;
    }
    std::u16string Now() override { return console_.now(); }
    double Seconds() override {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    const cli::CommandLine& command_;
    const SettingCatalog& runCatalog_;
    const StationConsole& console_;
    LARGE_INTEGER frequency_{};
    std::mutex mutex_;
    std::map<std::u16string, int32_t> usbNumbers_;
};

}  // namespace

int RunConsoleStation(const cli::CommandLine& command, const std::vector<cli::JobEntry>& job,
                      CatalogMessageSink catalogMessages, int64_t start, const cli::AuditAppend& append,
                      const StationConsole& console, cli::UnitNumbers* numbers) {
    const SettingCatalog catalog = CatalogLoad(catalogMessages);
    cli::StationSettings settings;
    settings.comPorts = command.stationPorts;
    settings.start = start;
    settings.count = command.count;
    settings.logName = command.logPath;
    settings.numbers = numbers;
    ConsoleStationHost host(command, catalog, console);
    return cli::RunStation(catalog, job, WholeFileReader(), settings, host, append);
}

}  // namespace qdr
