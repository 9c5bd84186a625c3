// The audit log reader on any bytes: it never crashes or hangs; what it accepts tells a unit to
// resume after and the lines of torn rows; and a row appended after the lead is read back, so
// that a log cut anywhere by a crash goes on as a log.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qdrset/core/batch.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qdr::cli::AuditLogReading reading;
    std::u16string error;
    if (!qdr::cli::ReadAuditLog(bytes, reading, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(reading.lastUnit >= 0);
    int previous = 1;
    for (int line : reading.tornLines) {
        Check(line > previous);
        previous = line;
    }
    constexpr int64_t kAppended = 4242;
    const std::string grown = std::string(bytes) + qdr::cli::AuditLogLead(bytes) +
                              qdr::cli::AuditRow(u"2026-05-01T14:03:07+08:00", kAppended, u"COM1", u"设置语言",
                                                 u"a,\"b\"\r\nc", qdr::cli::kResultOk);
    qdr::cli::AuditLogReading after;
    Check(qdr::cli::ReadAuditLog(grown, after, error));
    Check(after.lastUnit == (reading.lastUnit > kAppended ? reading.lastUnit : kAppended));
    return 0;
}
