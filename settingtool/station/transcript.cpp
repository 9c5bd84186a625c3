#include "station/transcript.h"

#include <chrono>

#include <algorithm>

#include "core/command.h"
#include "core/decimal.h"
#include "core/profile.h"
#include "core/texts.h"

namespace qdr::station {
namespace {

using Clock = std::chrono::steady_clock;

std::u16string Elapsed(Clock::time_point start) {
    return Format(
        CodeText::kTranscriptMs,
        {common::Decimal(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count())});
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
    const std::u16string name = kind + common::Decimal(port.number);
    const std::u16string result =
        opened ? Tr(CodeText::kTranscriptOk) : Format(CodeText::kTranscriptOpenFailed, {DescribeFailure(opened)});
    print_(u"  " + (port.kind == kPortCom ? Format(CodeText::kTranscriptOpenAt,
                                                   {name, common::Decimal(port.baudRate), result, Elapsed(start)})
                                          : Format(CodeText::kTranscriptOpen, {name, result, Elapsed(start)})));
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
    if (!sent.ok())
        result = Format(CodeText::kTranscriptSentFailed, {common::Decimal(sent.done), DescribeFailure(sent.status)});
    else if (sent.pending > 0) result = Format(CodeText::kTranscriptUnconfirmed, {common::Decimal(sent.pending)});
    else if (sent.done != length) result = Format(CodeText::kTranscriptResult, {common::Decimal(sent.done)});
    print_(u"  " + Format(CodeText::kTranscriptSent,
                          {common::Decimal(length), Describe(bytes, static_cast<size_t>(length > 0 ? length : 0)),
                           (result.empty() ? result : result + u", ") + Elapsed(start)}));
    return sent;
}

Transfer TranscriptChannel::Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) {
    const auto start = Clock::now();
    const Transfer received = inner_.Read(buffer, capacity, timeoutMs);
    if (!received.ok()) {
        print_(u"  " + Format(CodeText::kTranscriptReadFailed, {DescribeFailure(received.status), Elapsed(start)}));
    } else if (received.done > 0) {
        print_(u"  " + Format(CodeText::kTranscriptReceived,
                              {common::Decimal(received.done),
                               DescribeBytes(buffer, static_cast<size_t>(received.done)), Elapsed(start)}));
    } else {
        print_(u"  " + Format(CodeText::kTranscriptReceivedNothing, {Elapsed(start)}));
    }
    return received;
}

std::vector<common::Status> TranscriptChannel::TakeLateWrites() {
    std::vector<common::Status> ended = inner_.TakeLateWrites();
    for (const common::Status& write : ended)
        print_(u"  " + (write ? Tr(CodeText::kTranscriptLateEnded)
                              : Format(CodeText::kTranscriptLateFailed, {DescribeFailure(write)})));
    return ended;
}

void TranscriptChannel::Close() {
    inner_.Close();
    print_(u"  " + Tr(CodeText::kTranscriptClosed));
}

std::u16string DescribeFailure(const common::Status& failure) {
    return Format(CodeText::kFailedCall, {failure.call, common::ErrorCodeText(failure)});
}

}  // namespace qdr::station
