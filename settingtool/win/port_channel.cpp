#include "win/port_channel.h"

#include <algorithm>

#include "win/port_discovery.h"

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

bool PortChannel::Open(const PrinterPort& port) {
    Close();
    lineErrors_ = 0;
    if (cancelled_) return false;
    switch (port.kind) {
        case kPortCom:
            return OpenCom(port);
        case kPortLpt:
            return OpenLpt(port);
        case kPortUsb:
            return OpenUsb(port);
        default:
            return false;
    }
}

bool PortChannel::OpenCom(const PrinterPort& port) {
    ChannelFile h(gChannelCalls.CreateFileW(ComDeviceName(port.number).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!h) {
        ReportPortError(L"CreateFile", false);
        ReportPortError(L"没有找到指定的COM端口", false);
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!gChannelCalls.GetCommState(h.get(), &dcb)) {
        ReportPortError(L"GetCommState", true);
        return false;
    }
    dcb.BaudRate = static_cast<DWORD>(port.baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fAbortOnError = TRUE;
    if (!gChannelCalls.SetCommState(h.get(), &dcb)) {
        ReportPortError(L"SetCommState", true);
        return false;
    }
    COMMTIMEOUTS timeouts{};
    if (!gChannelCalls.GetCommTimeouts(h.get(), &timeouts)) {
        ReportPortError(L"GetCommTimeouts", true);
        return false;
    }
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = kReadTotalConstantMs;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kWriteTotalConstantMs;
    if (!gChannelCalls.SetCommTimeouts(h.get(), &timeouts)) {
        ReportPortError(L"SetCommTimeouts", true);
        return false;
    }
    Adopt(std::move(h));
    return true;
}

bool PortChannel::OpenLpt(const PrinterPort& port) {
    const std::wstring name = port.number == 0 ? L"LPT1" : L"LPT" + std::to_wstring(port.number);
    const std::wstring device = ResolveLptDevice(name);
    if (!device.empty()) {
        Adopt(ChannelFile(gChannelCalls.CreateFileW((L"\\\\.\\" + device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                    nullptr, OPEN_EXISTING, 0, nullptr)));
    }
    if (!handle_) ReportPortError(L"没有找到指定的LPT端口", false);
    return static_cast<bool>(handle_);
}

bool PortChannel::OpenUsb(const PrinterPort& port) {
    const std::wstring name = port.number == 0 ? L"" : L"USB00" + std::to_wstring(port.number);
    if (const auto path = FindUsbPrinterPath(name)) {
        Adopt(ChannelFile(gChannelCalls.CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                    FILE_FLAG_OVERLAPPED, nullptr)));
        if (!handle_) ReportPortError(L"找到连接主机的USB设备但在打开USB端口时发生错误!", false);
    }
    if (!handle_) ReportPortError(L"没有找到指定端口的连接主机的USB设备!", false);
    return static_cast<bool>(handle_);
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
        ReportPortError(L"ClearCommError", true);
        return;
    }
    uint32_t flags = 0;
    if (errors & CE_FRAME) flags |= kLineFraming;
    if (errors & CE_RXPARITY) flags |= kLineParity;
    if (errors & (CE_OVERRUN | CE_RXOVER)) flags |= kLineOverrun;
    if (errors & CE_BREAK) flags |= kLineBreak;
    lineErrors_ |= flags;
    ReportPortError(L"ClearCommError: " + LineErrorText(flags), false);
}

void PortChannel::ReapWrites() {
    pendingWrites_.erase(
        std::remove_if(pendingWrites_.begin(), pendingWrites_.end(),
                       [](const std::unique_ptr<Request>& r) { return HasOverlappedIoCompleted(&r->overlapped); }),
        pendingWrites_.end());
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

int32_t PortChannel::Write(const uint8_t* bytes, int32_t length, uint32_t timeoutMs) {
    ReapWrites();
    if (cancelled_) return -1;
    auto request = std::make_unique<Request>();
    request->event = NewEvent();
    if (!request->event) return -1;
    request->overlapped.hEvent = request->event.get();
    // The system may still read the bytes after this call returns (see the class comment).
    request->bytes.assign(bytes, bytes + std::max(length, 0));

    DWORD written = 0;
    if (gChannelCalls.WriteFile(handle_.get(), request->bytes.data(), static_cast<DWORD>(request->bytes.size()),
                                &written, &request->overlapped))
        return static_cast<int32_t>(written);
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        // Refused at once: the request never reached the driver, so nothing is to be waited for.
        ReportPortError(L"写入数据失败，且当前错误原因不是因为I/O操作延时！", false);
        if (error == ERROR_OPERATION_ABORTED) ClearLineErrors();
        return -1;
    }
    // A Cancel that came while the write started has missed it.
    if (cancelled_) gChannelCalls.CancelIoEx(handle_.get(), &request->overlapped);
    switch (gChannelCalls.WaitForSingleObject(request->event.get(), timeoutMs)) {
        case WAIT_OBJECT_0:
            SetLastError(0);
            if (gChannelCalls.GetOverlappedResult(handle_.get(), &request->overlapped, &written, TRUE))
                return static_cast<int32_t>(written);
            if (GetLastError() == ERROR_OPERATION_ABORTED) {
                ReportPortError(L"GetLastError:错误995", false);
                ClearLineErrors();
            } else {
                ReportPortError(L"GetOverlappedResult(in Write)", true);
            }
            return -1;
        case WAIT_TIMEOUT:
            ReportPortError(L"等待超时，当前写入事件状态依然是无信号!", false);
            pendingWrites_.push_back(std::move(request));
            return length;
        default:
            ReportPortError(L"WaitForSingleObject(in Write)返回其他错误", true);
            // Nothing may free the request while the system could still use it.
            pendingWrites_.push_back(std::move(request));
            return -1;
    }
}

int32_t PortChannel::WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) {
    if (length <= 0) return 0;
    if (chunkSize <= 0 || chunkSize > length) chunkSize = length;
    int32_t total = 0;
    for (int32_t offset = 0; offset < length; offset += chunkSize) {
        const int32_t n = std::min(chunkSize, length - offset);
        const int32_t r = Write(bytes + offset, n, timeoutMs);
        if (r <= 0) return -1;
        total += r;
    }
    return total;
}

int32_t PortChannel::Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) {
    ReapWrites();
    if (cancelled_) return -1;
    winkit::UniqueHandle event = NewEvent();
    if (!event) return -1;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD read = 0;
    if (gChannelCalls.ReadFile(handle_.get(), buffer, static_cast<DWORD>(std::max(capacity, 0)), &read, &overlapped))
        return static_cast<int32_t>(read);
    DWORD error = GetLastError();
    if (error == ERROR_TIMEOUT) return 0;  // wine ends an empty serial read so
    if (error != ERROR_IO_PENDING) {
        // Refused at once (a line error with abort on error, a printer unplugged): the request
        // never reached the driver and its event will never be set, so nothing is waited for.
        ReportPortError(L"读取数据失败，且当前错误原因不是因为I/O操作延时！", false);
        if (error == ERROR_OPERATION_ABORTED) ClearLineErrors();
        return -1;
    }
    if (cancelled_) gChannelCalls.CancelIoEx(handle_.get(), &overlapped);
    switch (gChannelCalls.WaitForSingleObject(event.get(), timeoutMs)) {
        case WAIT_OBJECT_0:
            SetLastError(0);
            if (gChannelCalls.GetOverlappedResult(handle_.get(), &overlapped, &read, FALSE)) {
                gChannelCalls.ResetEvent(event.get());
                return static_cast<int32_t>(read);
            }
            error = GetLastError();
            // Wine completes a serial read that received nothing within the port's read
            // time-out with ERROR_TIMEOUT, where Windows completes it with 0 bytes.
            if (error == ERROR_TIMEOUT) {
                gChannelCalls.ResetEvent(event.get());
                return 0;
            }
            if (error == ERROR_OPERATION_ABORTED) {
                ReportPortError(L"GetLastError:错误995", false);
                ClearLineErrors();
            } else {
                ReportPortError(L"GetOverlappedResult(in Read)", true);
            }
            CancelAndWait(overlapped);
            gChannelCalls.ResetEvent(event.get());
            return -1;
        case WAIT_TIMEOUT:
            ReportPortError(L"等待超时，当前读取事件状态依然是无信号!", false);
            CancelAndWait(overlapped);
            gChannelCalls.ResetEvent(event.get());
            return 0;
        default:
            ReportPortError(L"WaitForSingleObject(in Read)返回其他错误", true);
            CancelAndWait(overlapped);
            return -1;
    }
}

void PortChannel::Close() {
    if (!handle_) return;
    // Writes still in the system finish (a large bitmap to a busy printer) unless they take
    // longer than the bound, or the channel was cancelled; then they are cancelled, and
    // waited for, before the handle goes.
    const DWORD start = GetTickCount();
    for (auto& r : pendingWrites_) {
        const DWORD spent = GetTickCount() - start;
        if (!cancelled_)
            gChannelCalls.WaitForSingleObject(r->event.get(), spent < kCloseDrainMs ? kCloseDrainMs - spent : 0);
        if (!HasOverlappedIoCompleted(&r->overlapped)) {
            CancelAndWait(r->overlapped);
        } else {
            DWORD ignored = 0;
            gChannelCalls.GetOverlappedResult(handle_.get(), &r->overlapped, &ignored, FALSE);
        }
    }
    pendingWrites_.clear();
    ExclusiveLock guard(handleLock_);
    handle_.reset();
}

}  // namespace qdr
