#include "qdrset/core/transcript.h"

#include <chrono>

#include <algorithm>

#include "core/command.h"
#include "core/decimal.h"
#include "core/profile.h"

namespace qdr::cli {
namespace {

using Clock = std::chrono::steady_clock;

std::u16string Elapsed(Clock::time_point start) {
    return common::Decimal(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()) +
           u" ms";
}

}  // namespace

std::u16string DescribeBytes(const uint8_t* bytes, size_t count) {
    std::u16string out = SpacedHexText(bytes, count);
    std::u16string text;
    bool printable = count > 0;
    for (size_t i = 0; i < count && printable; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7F) text.push_back(b);
        else if (b == '\r') text += u"\\r";
        else if (b == '\n') text += u"\\n";
        else printable = false;
    }
    if (printable) out += u"  \"" + text + u"\"";
    return out;
}

common::Status TranscriptChannel::Open(const PrinterPort& port) {
    const auto start = Clock::now();
    const common::Status opened = inner_.Open(port);
    const std::u16string kind = port.kind == kPortCom ? u"COM" : port.kind == kPortLpt ? u"LPT" : u"USB";
    print_(u"  open " + kind + common::Decimal(port.number) +
           (port.kind == kPortCom ? u" at " + common::Decimal(port.baudRate) : u"") + u": " +
           (opened ? u"ok" : u"failed, " + DescribeFailure(opened)) + u" (" + Elapsed(start) + u")");
    return opened;
}

void TranscriptChannel::HideSecretOf(std::u16string_view name, const SettingItem& item) {
    if (!IsSecretItem(name)) return;
    Bytes message = BuildMessage(item);
    const size_t visible = std::min(HexTextToBytes(item.cmd).size(), message.size());
    secrets_.push_back(Secret{std::move(message), visible});
}

std::u16string TranscriptChannel::Describe(const uint8_t* bytes, size_t count) const {
    for (const Secret& s : secrets_) {
        if (s.message.size() == count && std::equal(s.message.begin(), s.message.end(), bytes))
            return DescribeBytes(bytes, s.visible) + (s.visible ? u" " : u"") + std::u16string(kSecretMask);
    }
    return DescribeBytes(bytes, count);
}

Transfer TranscriptChannel::WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) {
    const auto start = Clock::now();
    const Transfer sent = inner_.WriteChunked(bytes, length, timeoutMs, chunkSize);
    std::u16string result;
    if (!sent.ok()) result = u"failed after " + common::Decimal(sent.done) + u" bytes, " + DescribeFailure(sent.status);
    else if (sent.pending > 0) result = u"unconfirmed: " + common::Decimal(sent.pending) + u" bytes still under way";
    else if (sent.done != length) result = u"result " + common::Decimal(sent.done);
    print_(u"  sent " + common::Decimal(length) + u" bytes: " +
           Describe(bytes, static_cast<size_t>(length > 0 ? length : 0)) + u" (" +
           (result.empty() ? result : result + u", ") + Elapsed(start) + u")");
    return sent;
}

Transfer TranscriptChannel::Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) {
    const auto start = Clock::now();
    const Transfer received = inner_.Read(buffer, capacity, timeoutMs);
    if (!received.ok()) {
        print_(u"  read failed, " + DescribeFailure(received.status) + u" (" + Elapsed(start) + u")");
    } else if (received.done > 0) {
        print_(u"  received " + common::Decimal(received.done) + u" bytes: " +
               DescribeBytes(buffer, static_cast<size_t>(received.done)) + u" (" + Elapsed(start) + u")");
    } else {
        print_(u"  received nothing (" + Elapsed(start) + u")");
    }
    return received;
}

std::vector<common::Status> TranscriptChannel::TakeLateWrites() {
    std::vector<common::Status> ended = inner_.TakeLateWrites();
    for (const common::Status& write : ended)
        print_(write ? std::u16string(u"  a write that was under way has ended")
                     : u"  a write that was under way failed, " + DescribeFailure(write));
    return ended;
}

void TranscriptChannel::Close() {
    inner_.Close();
    print_(u"  closed");
}

std::u16string DescribeFailure(const common::Status& failure) {
    return failure.call + u" error " + common::Decimal(failure.error);
}

}  // namespace qdr::cli
