#include "win/port_channel.h"

#include <algorithm>

#include "win/port_discovery.h"
#include "winkit/call_status.h"

namespace qdr {
namespace {

// The COM port's read time-outs make the driver end a read 100 ms after it starts whatever
// arrived; writes end after 3 s.
constexpr DWORD kReadTotalConstantMs = 100;
constexpr DWORD kWriteTotalConstantMs = 3000;

// Holds an SRW lock exclusively for its scope.
class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& lock_;
};

winkit::UniqueHandle NewEvent() {
    return winkit::UniqueHandle(gChannelCalls.CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

using winkit::LastErrorFailure;

// A transfer or open refused because the channel was cancelled.
common::Status CancelledFailure(const char16_t* call) { return common::Failed(call, ERROR_OPERATION_ABORTED); }

}  // namespace

std::wstring ComDeviceName(int32_t number) {
    if (number == 0) return L"COM1:";
    // "COMN:" names only reach COM1 to COM9; the device namespace reaches every port.
    if (number >= 10) return L"\\\\.\\COM" + std::to_wstring(number);
    return L"COM" + std::to_wstring(number) + L":";
}

std::wstring LineErrorText(uint32_t flags) {
    static const struct {
        uint32_t flag;
        const wchar_t* name;
    } kNames[] = {
        {kLineFraming, L"framing"}, {kLineParity, L"parity"}, {kLineOverrun, L"overrun"}, {kLineBreak, L"break"}};
    std::wstring text;
    for (const auto& n : kNames) {
        if (!(flags & n.flag)) continue;
        if (!text.empty()) text += L", ";
        text += n.name;
    }
    return text.empty() ? L"none" : text;
}

common::Status PortChannel::Open(const PrinterPort& port) {
    Close();
    lineErrors_ = 0;
    lateWrites_.clear();
    if (cancelled_) return CancelledFailure(u"Open");
    switch (port.kind) {
        case kPortCom:
            return OpenCom(port);
        case kPortLpt:
            return OpenLpt(port);
        case kPortUsb:
            return OpenUsb(port);
        default:
            return common::Failed(u"Open", ERROR_INVALID_PARAMETER);
    }
}

common::Status PortChannel::OpenCom(const PrinterPort& port) {
    ChannelFile h(gChannelCalls.CreateFileW(ComDeviceName(port.number).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!h) {
        const common::Status opened = LastErrorFailure(u"CreateFileW");
        ReportPortError(L"CreateFile");
        ReportPortError(L"没有找到指定的COM端口");
        return opened;
    }
    // A failed step of the port's set-up, reported; the handle closes as it goes.
    const auto failed = [](const char16_t* call, const wchar_t* text) {
        const common::Status failure = LastErrorFailure(call);
        ReportPortError(text, failure);
        return failure;
    };
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!gChannelCalls.GetCommState(h.get(), &dcb)) return failed(u"GetCommState", L"GetCommState");
    dcb.BaudRate = static_cast<DWORD>(port.baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fAbortOnError = TRUE;
    if (!gChannelCalls.SetCommState(h.get(), &dcb)) return failed(u"SetCommState", L"SetCommState");
    COMMTIMEOUTS timeouts{};
    if (!gChannelCalls.GetCommTimeouts(h.get(), &timeouts)) return failed(u"GetCommTimeouts", L"GetCommTimeouts");
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = kReadTotalConstantMs;
    // A write may take as long as the line needs for its bytes (10 bits each, in whole
    // milliseconds rounded up) on top of the constant: a 48 KB bitmap takes 4.3 s at 115200 baud
    // and 51 s at 9600, and a write cut off at the constant alone would leave it half sent.
    timeouts.WriteTotalTimeoutMultiplier =
        port.baudRate > 0 ? static_cast<DWORD>((10 * 1000 + port.baudRate - 1) / port.baudRate) : 0;
    timeouts.WriteTotalTimeoutConstant = kWriteTotalConstantMs;
    if (!gChannelCalls.SetCommTimeouts(h.get(), &timeouts)) return failed(u"SetCommTimeouts", L"SetCommTimeouts");
    Adopt(std::move(h));
    return common::Succeeded(u"CreateFileW");
}

common::Status PortChannel::OpenLpt(const PrinterPort& port) {
    const std::wstring name = port.number == 0 ? L"LPT1" : L"LPT" + std::to_wstring(port.number);
    const std::wstring device = ResolveLptDevice(name);
    common::Status opened = common::Failed(u"ResolveLptDevice", ERROR_FILE_NOT_FOUND);
    if (!device.empty()) {
        Adopt(ChannelFile(gChannelCalls.CreateFileW((L"\\\\.\\" + device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                    nullptr, OPEN_EXISTING, 0, nullptr)));
        opened = winkit::CallStatus(u"CreateFileW", static_cast<bool>(handle_));
    }
    if (!opened) ReportPortError(L"没有找到指定的LPT端口");
    return opened;
}

common::Status PortChannel::OpenUsb(const PrinterPort& port) {
    const std::wstring name = port.number == 0 ? L"" : UsbPortName(port.number);
    common::Status opened = common::Failed(u"FindUsbPrinterPath", ERROR_DEVICE_NOT_CONNECTED);
    if (const auto path = FindUsbPrinterPath(name)) {
        Adopt(ChannelFile(gChannelCalls.CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                    FILE_FLAG_OVERLAPPED, nullptr)));
        opened = winkit::CallStatus(u"CreateFileW", static_cast<bool>(handle_));
        if (!opened) ReportPortError(L"找到连接主机的USB设备但在打开USB端口时发生错误!");
    }
    if (!opened) ReportPortError(L"没有找到指定端口的连接主机的USB设备!");
    return opened;
}

void PortChannel::Adopt(ChannelFile h) {
    ExclusiveLock guard(handleLock_);
    handle_ = std::move(h);
}

void PortChannel::Cancel() {
    cancelled_ = true;
    ExclusiveLock guard(handleLock_);
    // Every request of this process on the handle, the writes still in the system included.
    if (handle_) gChannelCalls.CancelIoEx(handle_.get(), nullptr);
}

void PortChannel::ClearLineErrors() {
    DWORD errors = 0;
    COMSTAT status{};
    if (!gChannelCalls.ClearCommError(handle_.get(), &errors, &status)) {
        ReportPortError(L"ClearCommError", LastErrorFailure(u"ClearCommError"));
        return;
    }
    uint32_t flags = 0;
    if (errors & CE_FRAME) flags |= kLineFraming;
    if (errors & CE_RXPARITY) flags |= kLineParity;
    if (errors & (CE_OVERRUN | CE_RXOVER)) flags |= kLineOverrun;
    if (errors & CE_BREAK) flags |= kLineBreak;
    lineErrors_ |= flags;
    ReportPortError(L"ClearCommError: " + LineErrorText(flags));
}

common::Status PortChannel::LateResult(Request& r) {
    DWORD written = 0;
    const common::Status ended =
        winkit::CallStatus(u"GetOverlappedResult",
                           gChannelCalls.GetOverlappedResult(handle_.get(), &r.overlapped, &written, FALSE) != FALSE);
    if (!ended) ReportPortError(L"GetOverlappedResult(in Write, after its time-out)", ended);
    return ended;
}

void PortChannel::ReapWrites() {
    size_t done = 0;
    while (done < pendingWrites_.size() && HasOverlappedIoCompleted(&pendingWrites_[done]->overlapped))
        lateWrites_.push_back(LateResult(*pendingWrites_[done++]));
    pendingWrites_.erase(pendingWrites_.begin(), pendingWrites_.begin() + static_cast<ptrdiff_t>(done));
}

std::vector<common::Status> PortChannel::TakeLateWrites() {
    if (handle_) ReapWrites();
    std::vector<common::Status> ended;
    ended.swap(lateWrites_);
    return ended;
}

size_t PortChannel::PendingWrites() {
    ReapWrites();
    return pendingWrites_.size();
}

void PortChannel::CancelAndWait(OVERLAPPED& overlapped) {
    gChannelCalls.CancelIoEx(handle_.get(), &overlapped);
    DWORD ignored = 0;
    gChannelCalls.GetOverlappedResult(handle_.get(), &overlapped, &ignored, TRUE);
}

Transfer PortChannel::Write(const uint8_t* bytes, int32_t length, uint32_t timeoutMs) {
    ReapWrites();
    Transfer result;
    if (cancelled_) {
        result.status = CancelledFailure(u"WriteFile");
        return result;
    }
    auto request = std::make_unique<Request>();
    request->event = NewEvent();
    if (!request->event) {
        result.status = LastErrorFailure(u"CreateEventW");
        return result;
    }
    request->overlapped.hEvent = request->event.get();
    // The system may still read the bytes after this call returns (see the class comment).
    request->bytes.assign(bytes, bytes + std::max(length, 0));

    DWORD written = 0;
    if (gChannelCalls.WriteFile(handle_.get(), request->bytes.data(), static_cast<DWORD>(request->bytes.size()),
                                &written, &request->overlapped)) {
        result.done = static_cast<int32_t>(written);
        return result;
    }
    result.status = LastErrorFailure(u"WriteFile");
    if (result.status.error != ERROR_IO_PENDING) {
        // Refused at once: the request never reached the driver, so nothing is to be waited for.
        ReportPortError(L"写入数据失败，且当前错误原因不是因为I/O操作延时！");
        if (result.status.error == ERROR_OPERATION_ABORTED) ClearLineErrors();
        return result;
    }
    result.status = common::Succeeded(u"WriteFile");
    // A Cancel that came while the write started has missed it.
    if (cancelled_) gChannelCalls.CancelIoEx(handle_.get(), &request->overlapped);
    const DWORD waited = gChannelCalls.WaitForSingleObject(request->event.get(), timeoutMs);
    switch (waited) {
        case WAIT_OBJECT_0:
            SetLastError(0);
            if (gChannelCalls.GetOverlappedResult(handle_.get(), &request->overlapped, &written, TRUE)) {
                result.done = static_cast<int32_t>(written);
                return result;
            }
            result.status = LastErrorFailure(u"GetOverlappedResult");
            if (result.status.error == ERROR_OPERATION_ABORTED) {
                ReportPortError(L"GetLastError:错误995");
                ClearLineErrors();
            } else {
                ReportPortError(L"GetOverlappedResult(in Write)", result.status);
            }
            return result;
        case WAIT_TIMEOUT:
            ReportPortError(L"等待超时，当前写入事件状态依然是无信号!");
            pendingWrites_.push_back(std::move(request));
            result.pending = length;
            return result;
        default:
            result.status = LastErrorFailure(u"WaitForSingleObject");
            ReportPortError(L"WaitForSingleObject(in Write)返回其他错误", result.status);
            // Nothing may free the request while the system could still use it.
            pendingWrites_.push_back(std::move(request));
            return result;
    }
}

Transfer PortChannel::WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) {
    Transfer total;
    if (length <= 0) return total;
    if (chunkSize <= 0 || chunkSize > length) chunkSize = length;
    for (int32_t offset = 0; offset < length; offset += chunkSize) {
        const int32_t n = std::min(chunkSize, length - offset);
        const Transfer chunk = Write(bytes + offset, n, timeoutMs);
        total.done += chunk.done;
        total.pending += chunk.pending;
        if (!chunk.ok()) {
            total.status = chunk.status;
            return total;
        }
        // A chunk that the system took nothing of ends the call.
        if (chunk.done + chunk.pending == 0) {
            total.status = common::Failed(u"WriteFile", ERROR_WRITE_FAULT);
            return total;
        }
    }
    return total;
}

Transfer PortChannel::Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) {
    ReapWrites();
    Transfer result;
    if (cancelled_) {
        result.status = CancelledFailure(u"ReadFile");
        return result;
    }
    winkit::UniqueHandle event = NewEvent();
    if (!event) {
        result.status = LastErrorFailure(u"CreateEventW");
        return result;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD read = 0;
    if (gChannelCalls.ReadFile(handle_.get(), buffer, static_cast<DWORD>(std::max(capacity, 0)), &read, &overlapped)) {
        result.done = static_cast<int32_t>(read);
        return result;
    }
    const common::Status started = LastErrorFailure(u"ReadFile");
    if (started.error == ERROR_TIMEOUT) return result;  // wine ends an empty serial read so
    if (started.error != ERROR_IO_PENDING) {
        // Refused at once (a line error with abort on error, a printer unplugged): the request
        // never reached the driver and its event will never be set, so nothing is waited for.
        ReportPortError(L"读取数据失败，且当前错误原因不是因为I/O操作延时！");
        if (started.error == ERROR_OPERATION_ABORTED) ClearLineErrors();
        result.status = started;
        return result;
    }
    if (cancelled_) gChannelCalls.CancelIoEx(handle_.get(), &overlapped);
    switch (gChannelCalls.WaitForSingleObject(event.get(), timeoutMs)) {
        case WAIT_OBJECT_0: {
            SetLastError(0);
            if (gChannelCalls.GetOverlappedResult(handle_.get(), &overlapped, &read, FALSE)) {
                gChannelCalls.ResetEvent(event.get());
                result.done = static_cast<int32_t>(read);
                return result;
            }
            const common::Status ended = LastErrorFailure(u"GetOverlappedResult");
            // Wine completes a serial read that received nothing within the port's read
            // time-out with ERROR_TIMEOUT, where Windows completes it with 0 bytes.
            if (ended.error == ERROR_TIMEOUT) {
                gChannelCalls.ResetEvent(event.get());
                return result;
            }
            if (ended.error == ERROR_OPERATION_ABORTED) {
                ReportPortError(L"GetLastError:错误995");
                ClearLineErrors();
            } else {
                ReportPortError(L"GetOverlappedResult(in Read)", ended);
            }
            CancelAndWait(overlapped);
            gChannelCalls.ResetEvent(event.get());
            result.status = ended;
            return result;
        }
        case WAIT_TIMEOUT:
            ReportPortError(L"等待超时，当前读取事件状态依然是无信号!");
            CancelAndWait(overlapped);
            gChannelCalls.ResetEvent(event.get());
            return result;
        default:
            result.status = LastErrorFailure(u"WaitForSingleObject");
            ReportPortError(L"WaitForSingleObject(in Read)返回其他错误", result.status);
            CancelAndWait(overlapped);
            return result;
    }
}

void PortChannel::Close() {
    if (!handle_) return;
    // Writes still in the system finish (a large bitmap to a busy printer) unless they take
    // longer than the bound, or the channel was cancelled; then they are cancelled, and
    // waited for, before the handle goes. How each ended is kept for TakeLateWrites.
    const DWORD start = GetTickCount();
    for (auto& r : pendingWrites_) {
        const DWORD spent = GetTickCount() - start;
        if (!cancelled_)
            gChannelCalls.WaitForSingleObject(r->event.get(), spent < kCloseDrainMs ? kCloseDrainMs - spent : 0);
        if (!HasOverlappedIoCompleted(&r->overlapped)) CancelAndWait(r->overlapped);
        lateWrites_.push_back(LateResult(*r));
    }
    pendingWrites_.clear();
    ExclusiveLock guard(handleLock_);
    handle_.reset();
}

}  // namespace qdr
