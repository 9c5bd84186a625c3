// Batch runs: one job on one printer after another, each unit numbered, every item of every
// unit recorded in the audit log. Each unit's work is the unit module's (station/unit.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "station/audit_log.h"
#include "station/interruption.h"
#include "station/numbering.h"
#include "station/station.h"
#include "station/unit.h"

namespace qdr::cli {

// What a batch needs from around it: the console, the USB lookup, stop requests, and what its
// units take from the system.
class BatchHost : public station::UnitSystem {
public:
    using Input = station::OperatorInput;

    ~BatchHost() override = default;
    virtual void Out(std::u16string_view line) = 0;
    virtual void Err(std::u16string_view line) = 0;
    // The USB printers connected now.
    virtual station::UsbPoll PollUsb() = 0;
    // Waits up to `ms` for a line of standard input (without its line end): kEnd once the input
    // is closed, kStopped when a press of Ctrl+C arrives first.
    virtual Input WaitForLine(std::u16string& line, uint32_t ms) = 0;
    // Waits `ms` unless a press of Ctrl+C arrives first.
    virtual void Pause(uint32_t ms) = 0;
    // The process's owner of stop requests: the batch claims them and marks each unit as a run,
    // from before its first line to after its rows; a unit's channel is cancelled through it.
    virtual station::Interruption& StopRequests() = 0;
};

struct BatchSettings {
    int32_t portNumber = 0;  // 0: the USB printer; N: COMN
    int32_t baudRate = 9600;
    int64_t count = 0;       // units to do; 0 until stopped
    std::u16string logName;  // for messages
};

// Runs the batch. Unit K's values have their placeholders filled in with K and are collected
// as Set collects them; a refusal stops the batch before that unit is sent. Between units it
// waits for the USB printer to go and a printer to come (polling every 500 ms), or asks for
// the next COM printer on standard input. A press of Ctrl+C between units ends the batch
// cleanly; one during a unit ends it after that unit (130), a second one cuts the unit short.
// A numbering that will give no number again ends it too, with its reason (1).
// `record` takes every row (null: no log).
int RunBatch(const station::UnitJob& job, const BatchSettings& settings, BatchHost& host,
             station::UnitNumbering& numbering, station::AuditRecord* record);

// A station's exit code, as a batch's: 0 every unit succeeded, 1 a unit failed (or a row could
// not be written, a unit's values were refused after the first, or the numbering refused to
// give numbers), 2 the first unit's values were refused, 130 a stop request came during a unit.
int StationExitCode(const station::StationSummary& summary);

// What qdrset says of a unit that presses interrupted, after its rows.
std::u16string UnitInterruptedMessage(int64_t unit, bool cutShort);

inline constexpr uint32_t kUsbPollMs = 500;

}  // namespace qdr::cli
