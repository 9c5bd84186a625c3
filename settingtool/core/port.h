// What the setting run hands to the port transport, and the transport's contract.
#pragma once

#include <cstdint>
#include <vector>

#include "core/status.h"

namespace qdr {

// The kind of port, as the plain integer callers pass.
enum PortKind : int32_t { kPortUsb = 0, kPortLpt = 1, kPortCom = 2 };

struct PrinterPort {
    int32_t kind = kPortUsb;
    int32_t baudRate = 9600;  // COM only
    int32_t number = 0;       // N of COMN or LPTN, or the USB port number; 0 = COM1, LPT1, any USB printer
};

// Errors a serial line reported, as flags.
enum LineError : uint32_t { kLineFraming = 1, kLineParity = 2, kLineOverrun = 4, kLineBreak = 8 };

// How one transfer ended: the bytes the system completed and, for a write still in the system
// when its wait ended, the bytes not confirmed; a failure names the call and its error.
struct Transfer {
    int32_t done = 0;
    // A write whose wait timed out is not cancelled: its bytes may still reach the printer, or
    // fail later (TakeLateWrites tells which). The run counts them as sent and reads the answer.
    int32_t pending = 0;
    common::Status status;

    bool ok() const { return status.ok; }
};

// A channel to the printer. Open reports success or the failed call; WriteChunked writes the
// bytes; Read returns the bytes read, none when nothing arrived within the time-out.
class PrinterChannel {
public:
    virtual ~PrinterChannel() = default;
    virtual common::Status Open(const PrinterPort& port) = 0;
    virtual Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) = 0;
    virtual Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) = 0;
    virtual void Close() = 0;
    // The line errors (LineError flags) the port reported since it was opened; a channel
    // without a serial line has none.
    virtual uint32_t LineErrors() const { return 0; }
    // How the writes that were still in the system when their wait ended have ended since the
    // last call (seen at a later transfer or at Close), in the order they were written:
    // success, or the failure. Each write is told once.
    virtual std::vector<common::Status> TakeLateWrites() { return {}; }
    // From any thread: aborts the transfers under way and makes every later one fail at once, so
    // that the thread using the channel comes to its end without waiting for the printer (a
    // channel that cannot be cancelled does nothing).
    virtual void Cancel() {}
    // Whether the channel has been cancelled (every later transfer fails at once); a run stops
    // waiting for the line then.
    virtual bool Cancelled() const { return false; }
};

}  // namespace qdr
