// A provisioning station: one job on several printers at once, one worker a port. On COM ports
// the operator starts units by typing port numbers; on USB every printer that is connected gets
// the next unit. Units are numbered by one numbering (station/numbering.h) in the order they
// start, every line a unit prints is led by its port, and every row goes through one record
// (station/audit_log.h). Each unit's work is the unit module's (station/unit.h).
//
// Hosts: qdrset's console (qdrset/win/station_console.cpp), and any other front end. A host
// shows and asks; it holds no logic of the station's:
// - it runs RunStation on a thread of its own, which returns when the station has ended;
// - it hands the operator's typed lines to WaitForLine ("2", "1 3", "a", "q", as typed at the
//   console; a window's keys, buttons or a barcode scanner make the same lines);
// - it gets the station's lines for people (Out, Err) and the same work as events (Event):
//   a unit started, the item being sent, a unit's end with its outcome and reason, a USB
//   printer gone or connected, and the station starting no new unit;
// - a stop request (Ctrl+C; a closing window: CutShortNow) goes to its Interruption.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/setting_run.h"
#include "station/audit_log.h"
#include "station/interruption.h"
#include "station/job.h"
#include "station/numbering.h"
#include "station/unit.h"

namespace qdr::station {

// Workers running at once, at most: COM ports given, or USB printers served together (more
// printers connected wait for a free worker).
inline constexpr int kMaxStationWorkers = 16;
inline constexpr uint32_t kStationPollMs = 500;
// A USB printer has gone once it has been missing from every poll for this long: a printer
// that drops off the bus for a moment (a hub resetting, a loose plug) is the same printer and
// gets no second unit.
inline constexpr double kUsbGoneSeconds = 1.0;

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

// "COM4 unit 17: ", which leads every line of that unit.
std::u16string UnitLinePrefix(std::u16string_view port, int64_t unit);

// One port's units at the end: "COM4: 3 done, 1 failed, mean 12.4 s per unit".
struct PortTally {
    int64_t done = 0;
    int64_t failedOrCutShort = 0;  // every unit that did not succeed
    double seconds = 0;            // all its units together
};
std::u16string PortSummaryLine(std::u16string_view port, const PortTally& tally);

// What waiting for a line of the operator gave.
enum class OperatorInput {
    kLine,
    kEnd,      // the input is closed
    kTimeout,  // nothing within the wait
    kStopped,  // a stop request came first
};

// One look at the USB printers.
struct UsbPoll {
    // The device list was read whole. When it was not (the system's device set could not be
    // read), the poll tells nothing: no printer counts as present or as missing.
    bool listed = false;
    struct Printer {
        std::u16string path;     // its device path
        int32_t portNumber = 0;  // its USB port number
    };
    std::vector<Printer> ready;
    // Connected, but their port numbers cannot be read yet (a printer being set up): neither
    // present nor missing.
    std::vector<std::u16string> unsettled;
};

// The station's work as a host may show it.
struct StationEvent {
    enum class Kind {
        kUnitStarted,     // `unit` on `port`, with `items` items
        kItemSending,     // the unit's item `item` (from 1) of `items`, `itemName`
        kUnitEnded,       // `outcome`; for a unit that did not succeed, `failure`
        kPrinterGone,     // USB: `port`'s printer has gone (its port is dropped once idle)
        kPrinterArrived,  // USB: a printer is connected at `port` (new, or back after it had gone)
        kNotStarting,     // the station starts no new unit from now on: `why`
    };
    enum class Why {
        kStopped,        // q, the end of the input, a stop request
        kCountReached,   // every unit of the count has been started
        kRecordFailed,   // a row could not be written
        kValuesRefused,  // a unit's values were refused
        kNoNumbers,      // the numbering will give no number again (the station said why)
    };
    Kind kind = Kind::kUnitStarted;
    std::u16string port;
    int portIndex = 0;  // a COM port's number in the legend, from 1; 0 on USB
    int64_t unit = 0;
    size_t item = 0;
    size_t items = 0;
    std::u16string itemName;
    UnitOutcome outcome = UnitOutcome::kDone;
    UnitFailure failure;
    Why why = Why::kStopped;
};

// What a station needs from around it. Out and Err are called one line at a time (the station
// serialises them); Event and the UnitSystem calls on the station's thread and on the ports'
// workers, several at once.
class StationHost : public UnitSystem {
public:
    ~StationHost() override = default;
    virtual void Out(std::u16string_view line) = 0;
    virtual void Err(std::u16string_view line) = 0;
    // Waits up to `ms` for a line the operator typed: kEnd once the input is closed, kStopped
    // when a stop request arrives first.
    virtual OperatorInput WaitForLine(std::u16string& line, uint32_t ms) = 0;
    // Waits `ms` unless a stop request arrives first.
    virtual void Pause(uint32_t ms) = 0;
    // The process's owner of stop requests. The station claims them and marks as one run the
    // stretch from the start of a unit while none ran to the end of the last one running: a
    // second press in it, or a close, cuts every running unit short.
    virtual Interruption& StopRequests() = 0;
    // The USB printers connected now.
    virtual UsbPoll PollUsb() = 0;
    virtual void Event(const StationEvent& /*event*/) {}
    // Starts a port's worker thread (a failure to start one throws, as std::thread does).
    virtual std::thread StartWorker(std::function<void()> work) { return std::thread(std::move(work)); }
};

struct StationSettings {
    std::vector<int32_t> comPorts;  // COMn numbers; empty: every USB printer
    int32_t baudRate = 9600;
    int64_t count = 0;  // units to start on all ports together; 0 until stopped
    std::u16string logName;
};

// How a station ended.
struct StationSummary {
    int64_t ended = 0;            // units that ended
    std::vector<int64_t> failed;  // those that did not succeed, in order
    bool interrupted = false;     // a stop request came during a unit
    bool recordFailed = false;    // a row could not be written
    bool refused = false;         // a later unit's values were refused
    bool firstRefused = false;    // the first unit's values were refused: nothing started
    bool numbersRefused = false;  // the numbering refused to give numbers: no new unit started
};

// Runs the station until the operator stops it (q, the end of the input on COM, a stop
// request), `count` units have ended, or the numbering refuses (once its running units end). Each unit's first line,
// "开始设置！", is printed as it starts, before the operator's next line is read. `record` takes every row (null: no
// log).
StationSummary RunStation(const UnitJob& job, const StationSettings& settings, StationHost& host,
                          UnitNumbering& numbering, AuditRecord* record);

}  // namespace qdr::station
