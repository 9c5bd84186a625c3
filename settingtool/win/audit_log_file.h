// The audit log file of the batch and the station (station/audit_log.h holds its rows and
// reading), and the local time its rows carry.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "station/audit_log.h"
#include "winkit/handles.h"

namespace qdr {

// The file, opened once for a whole run: read through the same handle that then appends, and
// shared with readers only, so that no other writer appends between the reading and the first
// rows. Each append writes its bytes and flushes them to the disk.
class AuditLogFile {
public:
    AuditLogFile() = default;
    AuditLogFile(const AuditLogFile&) = delete;
    AuditLogFile& operator=(const AuditLogFile&) = delete;
    // A file the run made and never wrote a row to goes again (a run refused before its first
    // unit leaves nothing behind).
    ~AuditLogFile();

    // Opens the file (made when missing) and reads what it holds; false with `error` when it is
    // no audit log or cannot be opened or read.
    bool Open(const std::u16string& path, station::AuditLogReading& reading, std::u16string& error);
    // Appends and flushes; false when not all of it reached the disk. After a write cut short,
    // the next append first ends the torn row, so that the rows after it are rows of their own.
    bool Append(std::string_view rows);

private:
    winkit::UniqueFile file_;
    std::wstring path_;
    std::string pending_;  // what goes before the next rows
    bool created_ = false;
    bool written_ = false;
};

// Opens the log at `path` for a run of units: what it holds is read, a row is appended for each
// unit that started and never ended (the program ended during it), and `messages` get the lines
// for people (each torn row named, the interrupted units). False with `error` as Open.
bool OpenAuditLogForUnits(const std::u16string& path, AuditLogFile& file, station::AuditLogReading& reading,
                          std::vector<std::u16string>& messages, std::u16string& error);

// The local time now, ISO 8601 with its offset ("2026-05-01T14:03:07+08:00").
std::u16string LocalIsoTimeNow();

}  // namespace qdr
