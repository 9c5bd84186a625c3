// A channel that passes everything on to another and prints what went over the wire: the
// bytes sent and the answer received, with the time each took.
#pragma once

#include <functional>
#include <string>

#include "core/port.h"

namespace qdr::cli {

class TranscriptChannel final : public PrinterChannel {
public:
    using Print = std::function<void(const std::u16string& line)>;
    TranscriptChannel(PrinterChannel& inner, Print print) : inner_(inner), print_(std::move(print)) {}

    bool Open(const PrinterPort& port) override;
    int32_t WriteChunked(const uint8_t* bytes, int32_t length, uint32_t timeoutMs, int32_t chunkSize) override;
    int32_t Read(uint8_t* buffer, int32_t capacity, uint32_t timeoutMs) override;
    void Close() override;
    uint32_t LineErrors() const override { return inner_.LineErrors(); }

private:
    PrinterChannel& inner_;
    Print print_;
};

// "1B 09" and, when every byte is printable ASCII (or CR, LF), the text in quotes.
std::u16string DescribeBytes(const uint8_t* bytes, size_t count);

}  // namespace qdr::cli
