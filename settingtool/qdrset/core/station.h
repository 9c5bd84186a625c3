// A provisioning station: one batch on several printers at once, one worker a port. On COM
// ports the operator starts units by typing port numbers; on USB every printer that is
// connected gets the next unit. Units are numbered from one counter in the order they start,
// every line a unit prints is led by its port, and the audit log has one writer that writes
// each unit's rows together once the unit has ended.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/setting_run.h"
#include "qdrset/core/batch.h"
#include "qdrset/core/cli.h"
#include "qdrset/core/ctrl_c.h"

namespace qdr::cli {

inline constexpr int kMaxStationPorts = static_cast<int>(kMaxPorts);

// What a line the operator typed asks for. Ports are numbered from 1, as in the legend.
struct OperatorCommand {
    enum class Kind {
        kStart,    // start the next unit on `ports`, in the order typed
        kAll,      // start the next unit on every idle port
        kQuit,     // start no new unit; the running ones finish
        kNothing,  // a blank line
        kRefused,  // `error` says why
    };
    Kind kind = Kind::kNothing;
    std::vector<int> ports;
    std::u16string error;
};
OperatorCommand ParseOperatorLine(std::u16string_view line, int portCount);

// "1 COM3, 2 COM4, 3 COM5".
std::u16string PortLegend(const std::vector<std::u16string>& ports);

// The unit numbers, handed out in the order units start: no number twice, and none beyond
// `count` units (0: no end).
class UnitCounter {
public:
    UnitCounter(int64_t first, int64_t count) : next_(first), last_(count > 0 ? first + count - 1 : INT64_MAX) {}
    bool Take(int64_t& unit) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (next_ > last_) return false;
        unit = next_++;
        return true;
    }
    bool Exhausted() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return next_ > last_;
    }

private:
    std::mutex mutex_;
    int64_t next_;
    const int64_t last_;
};

// Where a batch's or station's unit numbers come from, in the order units start: its own
// counter, or leases of its line's counter.
class UnitNumbers {
public:
    enum class Take {
        kNumber,   // the next number
        kWait,     // none now; one may come (the caller tries again soon)
        kDone,     // every number of the count is taken
        kStopped,  // none will come (said already)
    };
    virtual ~UnitNumbers() = default;
    virtual Take Next(int64_t& unit) = 0;
    // Whether every number of the count is taken.
    virtual bool Done() = 0;
};

// Numbers from `first` on, `count` of them (0: no end).
class CountedNumbers final : public UnitNumbers {
public:
    CountedNumbers(int64_t first, int64_t count) : counter_(first, count) {}
    Take Next(int64_t& unit) override { return counter_.Take(unit) ? Take::kNumber : Take::kDone; }
    bool Done() override { return counter_.Exhausted(); }

private:
    UnitCounter counter_;
};

// "COM4 unit 17: ", which leads every line of that unit.
std::u16string UnitLinePrefix(std::u16string_view port, int64_t unit);

// One port's units at the end: "COM4: 3 done, 1 failed, mean 12.4 s per unit".
struct PortTally {
    int64_t done = 0;    // succeeded
    int64_t failed = 0;  // failed or cut short
    double seconds = 0;  // all its units together
};
std::u16string PortSummaryLine(std::u16string_view port, const PortTally& tally);

// The audit log's one writer: each call writes one unit's rows together and flushes them, so
// that rows of units that ran at once never interleave.
class AuditWriter {
public:
    explicit AuditWriter(AuditAppend append) : append_(std::move(append)) {}
    bool Enabled() const { return static_cast<bool>(append_); }
    bool WriteUnit(std::string_view rows) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return !append_ || append_(rows);
    }

private:
    std::mutex mutex_;
    AuditAppend append_;
};

// Where a unit runs: COMn, or a USB printer known by its device path.
struct StationPort {
    std::u16string name;     // "COM4", or the device path
    int32_t portNumber = 0;  // N for COMN; 0 for USB
};

// What a station needs from around it. Out and Err are called one line at a time (the station
// serialises them); RunUnit on a worker thread of the port, several at once.
class StationHost {
public:
    using Input = BatchHost::Input;

    virtual ~StationHost() = default;
    virtual void Out(std::u16string_view line) = 0;
    virtual void Err(std::u16string_view line) = 0;
    // Waits up to `ms` for a line of standard input: kEnd once the input is closed, kStopped
    // when a stop request arrives first.
    virtual Input WaitForLine(std::u16string& line, uint32_t ms) = 0;
    // Waits `ms` unless a press of Ctrl+C arrives first.
    virtual void Pause(uint32_t ms) = 0;
    // The process's owner of Ctrl+C. The station claims the presses and marks as one run the
    // stretch from the start of a unit while none ran to the end of the last one running: a
    // second press in it cuts every running unit short (the host registers each unit's channel
    // with it to be cancelled).
    virtual ConsoleInterruption& Interruption() = 0;
    // The device paths of the USB printers connected now.
    virtual std::vector<std::u16string> UsbPrinters() = 0;
    // Runs one unit's items on `port`, status lines to `sink`, ending with "设置结束！"; returns
    // the run's record. Called on the port's worker thread.
    virtual RunRecord RunUnit(const StationPort& port, const SettingCatalog& items,
                              const std::vector<Collected>& collected, StatusSink& sink) = 0;
    // The local time, ISO 8601 with the offset, and a steady clock in seconds.
    virtual std::u16string Now() = 0;
    virtual double Seconds() = 0;
};

struct StationSettings {
    std::vector<int32_t> comPorts;  // COMn numbers; empty: every USB printer
    int64_t start = 1;
    int64_t count = 0;  // units to do on all ports together; 0 until stopped
    std::u16string logName;
    UnitNumbers* numbers = nullptr;  // none: `count` numbers from `start` on
};

// Runs the station until the operator stops it (q, the end of standard input on COM, Ctrl+C),
// or `count` units have ended. Each unit's first line, "开始设置！", is printed as it starts,
// before the operator's next line is read. Exit codes as for a batch: 0 every unit succeeded, 1 a unit
// failed (or the log could not be written, or a unit's values were refused after the first),
// 2 the first unit's values were refused, 130 a stop request came during a unit.
int RunStation(const SettingCatalog& catalog, const std::vector<JobEntry>& job, const FileReader& read,
               const StationSettings& settings, StationHost& host, const AuditAppend& log);

inline constexpr uint32_t kStationPollMs = 500;

}  // namespace qdr::cli
