// The audit log reader on any bytes: it never crashes or hangs; what it accepts tells a unit to
// go on after, the lines of torn rows and the units left open; and rows appended after the lead
// (the interrupted rows first, as a run that opens the log appends them) are read back, so that
// a log cut anywhere by a crash goes on as a log with no unit left open.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "station/audit_log.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qdr::station;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AuditLogReading reading;
    std::u16string error;
    if (!ReadAuditLog(bytes, reading, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(reading.lastUnit >= 0);
    int previous = 1;
    for (int line : reading.tornLines) {
        Check(line > previous);
        previous = line;
    }
    for (const AuditLogReading::Unended& open : reading.interrupted) Check(open.unit <= reading.lastUnit);
    constexpr int64_t kAppended = 4242;
    std::string grown = std::string(bytes) + AuditLogLead(bytes);
    for (const AuditRow& row : InterruptedRows(u"2026-05-01T14:03:07+08:00", reading)) grown += CsvAuditRow(row);
    grown += CsvAuditRow(
        AuditRow{u"2026-05-01T14:03:07+08:00", kAppended, u"COM1", u"设置语言", u"a,\"b\"\r\nc", kResultOk});
    AuditLogReading after;
    Check(ReadAuditLog(grown, after, error));
    Check(after.lastUnit == (reading.lastUnit > kAppended ? reading.lastUnit : kAppended));
    Check(after.interrupted.empty());
    return 0;
}
