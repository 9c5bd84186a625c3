// The byte channel to the printer through a COM port, an LPT port or the USB printer.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/port.h"
#include "win/system_calls.h"
#include "winkit/handles.h"

namespace qdr {

// The port's handle, closed through the channel's table of system calls.
struct ChannelFileTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { gChannelCalls.CloseHandle(h); }
};
using ChannelFile = winkit::UniqueH<HANDLE, ChannelFileTraits>;

// Each transfer has its own event and request record. A write whose wait times out is not
// cancelled: it goes on in the system, and its record, event and a copy of its bytes stay
// with the channel until it completes (later writes queue behind it); its bytes count as
// pending, not done, and how it ended is kept for TakeLateWrites. Close waits for such writes,
// within a bound, before it closes the handle. Every result carries the failed call and its
// error, made where the call returned.
//
// One thread uses the channel; only Cancel may be called from another.
class PortChannel final : public PrinterChannel {
public:
    PortChannel() = default;
    ~PortChannel() override { Close(); }
    PortChannel(const PortChannel&) = delete;
    PortChannel& operator=(const PortChannel&) = delete;

    common::Status Open(const PrinterPort& port) override;
    // One transfer: the bytes written, or all of them pending when the wait times out.
    Transfer Write(const uint8_t* bytes, int32_t length, uint32_t timeoutMs);
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override;
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override;
    void Close() override;
    uint32_t LineErrors() const override { return lineErrors_; }
    std::vector<common::Status> TakeLateWrites() override;

    // From any thread: aborts the overlapped transfers under way and makes every later Open,
    // Write and Read fail at once, so that the thread using the channel comes to its end
    // without waiting for the printer. Close then waits for no write still in the system.
    void Cancel() override;
    bool Cancelled() const override { return cancelled_; }

    bool IsOpen() const { return static_cast<bool>(handle_); }
    HANDLE NativeHandle() const { return handle_.get(); }
    // Writes that timed out and are still in the system.
    size_t PendingWrites();

    // How long Close waits for writes still in the system before it cancels them.
    static constexpr DWORD kCloseDrainMs = 5000;

private:
    struct Request {
        OVERLAPPED overlapped{};
        winkit::UniqueHandle event;
        std::vector<uint8_t> bytes;
    };

    common::Status OpenCom(const PrinterPort& port);
    common::Status OpenLpt(const PrinterPort& port);
    common::Status OpenUsb(const PrinterPort& port);
    // Makes `h` the channel's handle (under the lock that Cancel takes).
    void Adopt(ChannelFile h);
    // Keeps how the writes still in the system that have completed ended, oldest first (writes
    // complete in the order written).
    void ReapWrites();
    // How the completed request `r` ended.
    common::Status LateResult(Request& r);
    // Cancels one request and waits until the system is done with it.
    void CancelAndWait(OVERLAPPED& overlapped);
    // After a transfer was aborted: the port's line errors, cleared so that the next
    // transfer is taken again, recorded and reported.
    void ClearLineErrors();

    ChannelFile handle_;
    std::vector<std::unique_ptr<Request>> pendingWrites_;
    std::vector<common::Status> lateWrites_;
    uint32_t lineErrors_ = 0;
    std::atomic<bool> cancelled_{false};
    SRWLOCK handleLock_ = SRWLOCK_INIT;  // the handle's changes against Cancel
};

// The COM device name for port number N (1 to 9: "COMN:"; from 10 the device namespace).
std::wstring ComDeviceName(int32_t number);

// "framing, parity" for LineError flags; "none" for none.
std::wstring LineErrorText(uint32_t flags);

}  // namespace qdr
