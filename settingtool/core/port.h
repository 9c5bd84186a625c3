// What the setting run hands to the port transport, and the transport's contract.
#pragma once

#include <cstdint>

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

// A channel to the printer. Results as the setting run relies on them: Open reports
// success; WriteChunked returns the bytes written or -1; Read returns the bytes read, 0
// when nothing arrived within the time-out, or -1 on failure.
class PrinterChannel {
public:
    virtual ~PrinterChannel() = default;
    virtual bool Open(const PrinterPort& port) = 0;
    virtual int32_t WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) = 0;
    virtual int32_t Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) = 0;
    virtual void Close() = 0;
    // The line errors (LineError flags) the port reported since it was opened; a channel
    // without a serial line has none.
    virtual uint32_t LineErrors() const { return 0; }
};

}  // namespace qdr
