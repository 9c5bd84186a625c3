// A channel that passes everything on to another and prints what went over the wire: the
// bytes sent and the answer received, with the time each took, and how a transfer failed or
// was left unconfirmed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/hex_text.h"
#include "core/port.h"

namespace qdr::station {

class TranscriptChannel final : public PrinterChannel {
public:
    using Print = std::function<void(const std::u16string& line)>;
    TranscriptChannel(PrinterChannel& inner, Print print) : inner_(inner), print_(std::move(print)) {}

    common::Status Open(const PrinterPort& port) override;
    Transfer WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override;
    Transfer Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override;
    void Close() override;
    uint32_t LineErrors() const override { return inner_.LineErrors(); }
    std::vector<common::Status> TakeLateWrites() override;
    void Cancel() override { inner_.Cancel(); }
    bool Cancelled() const override { return inner_.Cancelled(); }

    // When the item holds a secret, its message is printed with only the command code in
    // the clear and the rest as "****".
    void HideSecretOf(std::u16string_view name, const SettingItem& item);

private:
    struct Secret {
        Bytes message;
        size_t visible;
    };
    std::u16string Describe(const uint8_t* bytes, size_t count) const;

    PrinterChannel& inner_;
    Print print_;
    std::vector<Secret> secrets_;
};

// "1B 09" and, when every byte is printable ASCII (or CR, LF), the text in quotes.
std::u16string DescribeBytes(const uint8_t* bytes, size_t count);
// "WriteFile error 1167".
std::u16string DescribeFailure(const common::Status& failure);

}  // namespace qdr::station
