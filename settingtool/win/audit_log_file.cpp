#include "win/audit_log_file.h"

#include "core/decimal.h"
#include "core/texts.h"
#include "win/system_calls.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

std::u16string SystemReason(DWORD error) { return winkit::U16(winkit::SystemErrorText(error)); }

}  // namespace

AuditLogFile::~AuditLogFile() {
    if (!file_ || !created_ || written_) return;
    file_.reset();
    DeleteFileW(path_.c_str());
}

bool AuditLogFile::Open(const std::u16string& path, station::AuditLogReading& reading, std::u16string& error) {
    path_ = winkit::Wide(path);
    // Appending writes go to the end of the file, wherever the reads left the position.
    file_.reset(CreateFileW(path_.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        error = Format(CodeText::kAuditCannotOpen, {path, SystemReason(GetLastError())});
        return false;
    }
    created_ = GetLastError() != ERROR_ALREADY_EXISTS;
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!gAuditLogCalls.ReadFile(file_.get(), buffer, sizeof buffer, &got, nullptr)) {
            error = Format(CodeText::kAuditCannotRead, {path, SystemReason(GetLastError())});
            return false;
        }
        if (got == 0) break;
        text.append(buffer, got);
    }
    if (!station::ReadAuditLog(text, reading, error)) {
        error = path + u" " + error;
        return false;
    }
    pending_ = station::AuditLogLead(text);
    return true;
}

bool AuditLogFile::Append(std::string_view rows) {
    const std::string bytes = pending_ + std::string(rows);
    DWORD done = 0;
    const bool wrote =
        gAuditLogCalls.WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) != FALSE;
    if (done > 0) {
        written_ = true;
        // What reached the file from a row boundary on decides how the next rows begin.
        pending_ = done >= bytes.size() ? std::string()
                                        : station::AuditLeadAfterTornWrite(std::string_view(bytes).substr(0, done));
    }
    return wrote && done == bytes.size() && gAuditLogCalls.FlushFileBuffers(file_.get()) != FALSE;
}

bool OpenAuditLogForUnits(const std::u16string& path, AuditLogFile& file, station::AuditLogReading& reading,
                          std::vector<std::u16string>& messages, std::u16string& error) {
    if (!file.Open(path, reading, error)) return false;
    for (int line : reading.tornLines)
        messages.push_back(Format(CodeText::kAuditTornRow, {path, common::Decimal(line)}));
    if (reading.interrupted.empty()) return true;
    std::string rows;
    for (const station::AuditRow& row : station::InterruptedRows(LocalIsoTimeNow(), reading))
        rows += station::CsvAuditRow(row);
    if (!file.Append(rows)) {
        error = Format(CodeText::kAuditCannotWrite, {path});
        return false;
    }
    messages.push_back(Format(CodeText::kAuditInterrupted, {path, station::InterruptedUnitList(reading)}));
    return true;
}

std::u16string LocalIsoTimeNow() {
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    FILETIME u{}, l{};
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    const auto ticks = [](const FILETIME& f) {
        return (static_cast<int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    const int64_t difference = ticks(l) - ticks(u);  // 100-ns units
    const int offsetMinutes = static_cast<int>((difference + (difference < 0 ? -300000000 : 300000000)) / 600000000);
    return station::IsoLocalTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                                 offsetMinutes);
}

}  // namespace qdr
