#include "qdrset/transcript.h"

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

bool TranscriptChannel::Open(const PrinterPort& port) {
    const auto start = Clock::now();
    const bool ok = inner_.Open(port);
    const std::u16string kind = port.kind == kPortCom ? u"COM" : port.kind == kPortLpt ? u"LPT" : u"USB";
    print_(u"  open " + kind + common::Decimal(port.number) +
           (port.kind == kPortCom ? u" at " + common::Decimal(port.baudRate) : u"") + u": " + (ok ? u"ok" : u"failed") +
           u" (" + Elapsed(start) + u")");
    return ok;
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

int32_t TranscriptChannel::WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) {
    const auto start = Clock::now();
    const int32_t r = inner_.WriteChunked(bytes, length, timeoutMs, chunkSize);
    print_(u"  sent " + common::Decimal(length) + u" bytes: " +
           Describe(bytes, static_cast<size_t>(length > 0 ? length : 0)) + u" (" +
           (r == length ? std::u16string(u"") : u"result " + common::Decimal(r) + u", ") + Elapsed(start) + u")");
    return r;
}

int32_t TranscriptChannel::Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) {
    const auto start = Clock::now();
    const int32_t r = inner_.Read(buffer, capacity, timeoutMs);
    if (r > 0) {
        print_(u"  received " + common::Decimal(r) + u" bytes: " + DescribeBytes(buffer, static_cast<size_t>(r)) +
               u" (" + Elapsed(start) + u")");
    } else {
        print_(std::u16string(r == 0 ? u"  received nothing" : u"  read failed") + u" (" + Elapsed(start) + u")");
    }
    return r;
}

void TranscriptChannel::Close() {
    inner_.Close();
    print_(u"  closed");
}

}  // namespace qdr::cli
