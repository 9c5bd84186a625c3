#include "station/sql_line_store.h"

#include <algorithm>

#include "core/decimal.h"
#include "core/texts.h"

namespace qdr::station {
namespace {

// The ranks of the states: a state replaces a lower one only.
constexpr const char* kStateRanks = "ARRAY['void', 'running', 'ok', 'failed', 'interrupted']";

bool ToNumber(const SqlCell& cell, int64_t& number) {
    if (cell.null || cell.text.empty() || cell.text.size() > 20) return false;
    int64_t value = 0;
    size_t i = 0;
    const bool negative = cell.text[0] == u'-';
    if (negative) ++i;
    if (i == cell.text.size()) return false;
    for (; i < cell.text.size(); ++i) {
        const char16_t c = cell.text[i];
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    number = negative ? -value : value;
    return true;
}

int64_t Number(const SqlCell& cell) {
    int64_t n = 0;
    return ToNumber(cell, n) ? n : 0;
}

StoreStatus Unexpected() { return StoreStatus::Refused(Tr(CodeText::kLedgerUnexpectedAnswer)); }

std::vector<int64_t> NumberList(const SqlCell& cell) {
    std::vector<int64_t> numbers;
    if (cell.null) return numbers;
    size_t start = 0;
    const std::u16string& text = cell.text;
    while (start < text.size()) {
        size_t comma = text.find(u',', start);
        if (comma == std::u16string::npos) comma = text.size();
        int64_t n = 0;
        if (ToNumber(SqlCell{false, text.substr(start, comma - start)}, n)) numbers.push_back(n);
        start = comma + 1;
    }
    return numbers;
}

}  // namespace

std::vector<std::string> SqlStatements(std::string_view script) {
    std::vector<std::string> statements;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (!quoted && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            current += '\n';
            continue;
        }
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == ';') {
            const size_t first = current.find_first_not_of(" \t\r\n");
            if (first != std::string::npos)
                statements.push_back(current.substr(first, current.find_last_not_of(" \t\r\n") - first + 1));
            current.clear();
            continue;
        }
        current += c;
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos) {
        const size_t first = current.find_first_not_of(" \t\r\n");
        statements.push_back(current.substr(first, current.find_last_not_of(" \t\r\n") - first + 1));
    }
    return statements;
}

StoreStatus SqlLineStore::End(StoreStatus status) {
    if (!status) {
        if (session_.Connected()) session_.Rollback();
        return status;
    }
    return session_.Commit();
}

StoreStatus SqlLineStore::SchemaVersion(int32_t& version) {
    SqlRows rows;
    StoreStatus status =
        session_.Run("SELECT CASE WHEN to_regclass('qdr_schema') IS NULL THEN 0 ELSE 1 END", {}, &rows);
    if (!status) return status;
    if (rows.size() != 1 || rows[0].size() != 1) return Unexpected();
    version = 0;
    if (Number(rows[0][0]) == 0) return status;
    rows.clear();
    status = session_.Run("SELECT COALESCE(max(version), 0) FROM qdr_schema", {}, &rows);
    if (!status) return status;
    if (rows.size() != 1 || rows[0].size() != 1) return Unexpected();
    version = static_cast<int32_t>(Number(rows[0][0]));
    return status;
}

StoreStatus SqlLineStore::Ready() {
    if (!session_.Connected()) checked_ = false;
    StoreStatus status = session_.Connect();
    if (!status) return status;
    if (checked_) return status;
    int32_t version = 0;
    status = End(SchemaVersion(version));
    if (!status) return status;
    if (version == 0) return StoreStatus::Refused(Tr(CodeText::kLedgerNoTables));
    if (version > kLedgerSchemaVersion)
        return StoreStatus::Refused(
            Format(CodeText::kLedgerSchemaNewer, {common::Decimal(version), common::Decimal(kLedgerSchemaVersion)}));
    if (version < kLedgerSchemaVersion)
        return StoreStatus::Refused(
            Format(CodeText::kLedgerSchemaOlder, {common::Decimal(version), common::Decimal(kLedgerSchemaVersion)}));
    checked_ = true;
    return status;
}

StoreStatus SqlLineStore::LineKnown(const std::u16string& line, int64_t* nextUnit) {
    SqlRows rows;
    StoreStatus status = session_.Run("SELECT next_unit FROM qdr_line WHERE line = ?", {SqlText(line)}, &rows);
    if (!status) return status;
    if (rows.empty()) return StoreStatus::Refused(Format(CodeText::kLedgerNoLine, {line}));
    if (nextUnit) *nextUnit = Number(rows[0][0]);
    return status;
}

StoreStatus SqlLineStore::OpenLeases(const std::u16string& line, const std::u16string& station,
                                     std::vector<Lease>& leases) {
    leases.clear();
    StoreStatus status = Ready();
    if (!status) return status;
    SqlRows rows;
    status = session_.Run(
        "SELECT l.first_unit, l.last_unit, CAST(EXTRACT(EPOCH FROM now() - l.taken_at) AS bigint),"
        " (SELECT string_agg(CAST(u.unit AS text), ',' ORDER BY u.unit) FROM qdr_unit u"
        "   WHERE u.line = l.line AND u.unit BETWEEN l.first_unit AND l.last_unit)"
        " FROM qdr_lease l WHERE l.line = ? AND l.station = ?"
        " AND (SELECT count(*) FROM qdr_unit u WHERE u.line = l.line AND u.unit BETWEEN l.first_unit AND l.last_unit)"
        "   < l.last_unit - l.first_unit + 1"
        " ORDER BY l.first_unit",
        {SqlText(line), SqlText(station)}, &rows);
    status = End(status);
    if (!status) return status;
    for (const std::vector<SqlCell>& row : rows) {
        if (row.size() != 4) return Unexpected();
        leases.push_back(Lease{Number(row[0]), Number(row[1]), Number(row[2]), NumberList(row[3])});
    }
    return status;
}

StoreStatus SqlLineStore::TakeLease(const std::u16string& line, const std::u16string& station, int64_t size,
                                    Lease& lease) {
    StoreStatus status = Ready();
    if (!status) return status;
    status = [&]() {
        // The row lock of this UPDATE orders the stations' leases: each takes numbers that no
        // other transaction can have taken.
        SqlRows taken;
        StoreStatus s = session_.Run("UPDATE qdr_line SET next_unit = next_unit + ? WHERE line = ? RETURNING next_unit",
                                     {SqlNumber(size), SqlText(line)}, &taken);
        if (!s) return s;
        if (taken.empty()) return StoreStatus::Refused(Format(CodeText::kLedgerNoLine, {line}));
        if (taken[0].size() != 1) return Unexpected();
        lease.last = Number(taken[0][0]) - 1;
        lease.first = lease.last - size + 1;
        lease.ageSeconds = 0;
        lease.recorded.clear();
        s = session_.Run(
            "INSERT INTO qdr_station (line, station) VALUES (?, ?)"
            " ON CONFLICT (line, station) DO UPDATE SET last_contact = now()",
            {SqlText(line), SqlText(station)}, nullptr);
        if (!s) return s;
        return session_.Run("INSERT INTO qdr_lease (line, station, first_unit, last_unit) VALUES (?, ?, ?, ?)",
                            {SqlText(line), SqlText(station), SqlNumber(lease.first), SqlNumber(lease.last)}, nullptr);
    }();
    return End(status);
}

StoreStatus SqlLineStore::StoredThrough(const std::u16string& line, const std::u16string& station,
                                        const std::u16string& logId, int64_t& place) {
    StoreStatus status = Ready();
    if (!status) return status;
    SqlRows rows;
    status =
        End(session_.Run("SELECT COALESCE(max(place), 0) FROM qdr_row WHERE line = ? AND station = ? AND log_id = ?",
                         {SqlText(line), SqlText(station), SqlText(logId)}, &rows));
    if (!status) return status;
    if (rows.size() != 1 || rows[0].size() != 1) return Unexpected();
    place = Number(rows[0][0]);
    return status;
}

StoreStatus SqlLineStore::Store(const std::u16string& line, const std::u16string& station, const Upload& upload) {
    StoreStatus status = Ready();
    if (!status) return status;
    status = [&]() {
        SqlRows contact;
        StoreStatus s = session_.Run(
            "INSERT INTO qdr_station (line, station, last_contact, rows_pending, program_version)"
            " SELECT line, ?, now(), ?, ? FROM qdr_line WHERE line = ?"
            " ON CONFLICT (line, station) DO UPDATE SET last_contact = now(),"
            "   rows_pending = EXCLUDED.rows_pending, program_version = EXCLUDED.program_version"
            " RETURNING 1",
            {SqlText(station), SqlNumber(upload.rowsPendingAfter), SqlText(upload.programVersion), SqlText(line)},
            &contact);
        if (!s) return s;
        if (contact.empty()) return StoreStatus::Refused(Format(CodeText::kLedgerNoLine, {line}));
        for (const LogRow& row : upload.rows) {
            s = session_.Run(
                "INSERT INTO qdr_row (line, station, log_id, place, time, unit, port, item, value, result)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                {SqlText(line), SqlText(station), SqlText(upload.logId), SqlNumber(row.place), SqlText(row.time),
                 SqlNumber(row.unit), SqlText(row.port), SqlText(row.item), SqlText(row.value), SqlText(row.result)},
                nullptr);
            if (!s) return s;
        }
        static const std::string unitSql =
            std::string(
                "INSERT INTO qdr_unit AS u (line, unit, station, state, profile_sha256, program_version)"
                " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (line, unit) DO UPDATE SET state = EXCLUDED.state,"
                "   profile_sha256 = EXCLUDED.profile_sha256, program_version = EXCLUDED.program_version,"
                "   updated_at = now()"
                " WHERE u.station = EXCLUDED.station AND array_position(") +
            kStateRanks + ", u.state) < array_position(" + kStateRanks + ", EXCLUDED.state)";
        for (const UnitUpdate& unit : upload.units) {
            const std::string_view state = UnitStateName(unit.state);
            s = session_.Run(unitSql,
                             {SqlText(line), SqlNumber(unit.unit), SqlText(station),
                              SqlText(std::u16string(state.begin(), state.end())), SqlText(unit.profileSha256),
                              SqlText(unit.programVersion)},
                             nullptr);
            if (!s) return s;
        }
        return s;
    }();
    return End(status);
}

StoreStatus SqlLineStore::Init(const std::u16string& line, int64_t firstUnit, InitOutcome& outcome) {
    outcome = InitOutcome{};
    checked_ = false;
    StoreStatus status = session_.Connect();
    if (!status) return status;
    status = [&]() {
        int32_t version = 0;
        StoreStatus s = SchemaVersion(version);
        if (!s) return s;
        if (version > kLedgerSchemaVersion)
            return StoreStatus::Refused(Format(CodeText::kLedgerSchemaNewer,
                                               {common::Decimal(version), common::Decimal(kLedgerSchemaVersion)}));
        if (version != 0 && version < kLedgerSchemaVersion)
            return StoreStatus::Refused(Format(CodeText::kLedgerSchemaOlder,
                                               {common::Decimal(version), common::Decimal(kLedgerSchemaVersion)}));
        if (version == 0) {
            for (const std::string& statement : SqlStatements(LedgerSchemaSql())) {
                s = session_.Run(statement, {}, nullptr);
                if (!s) return s;
            }
            outcome.created = true;
            version = kLedgerSchemaVersion;
        }
        outcome.version = version;
        if (line.empty()) return s;
        SqlRows added;
        s = session_.Run(
            "INSERT INTO qdr_line (line, next_unit) VALUES (?, ?) ON CONFLICT (line) DO NOTHING RETURNING next_unit",
            {SqlText(line), SqlNumber(firstUnit)}, &added);
        if (!s) return s;
        outcome.lineAdded = !added.empty();
        if (outcome.lineAdded) {
            outcome.nextUnit = firstUnit;
            return s;
        }
        return LineKnown(line, &outcome.nextUnit);
    }();
    return End(status);
}

StoreStatus SqlLineStore::Report(const std::u16string& line, LineReport& report) {
    report = LineReport{};
    report.line = line;
    StoreStatus status = Ready();
    if (!status) return status;
    SqlRows rows;
    status = [&]() {
        StoreStatus s = LineKnown(line, &report.nextUnit);
        if (!s) return s;
        // A lease's numbers without a state, young (still its station's) or a day old (void).
        const std::string unstated =
            "l.last_unit - l.first_unit + 1 - (SELECT count(*) FROM qdr_unit u WHERE u.line = l.line"
            " AND u.unit BETWEEN l.first_unit AND l.last_unit)";
        return session_.Run(
            "SELECT s.station, CAST(EXTRACT(EPOCH FROM s.last_contact) AS bigint), s.rows_pending,"
            " s.program_version,"
            " (SELECT count(*) FROM qdr_lease l WHERE l.line = s.line AND l.station = s.station),"
            " (SELECT COALESCE(sum(l.last_unit - l.first_unit + 1), 0) FROM qdr_lease l"
            "   WHERE l.line = s.line AND l.station = s.station),"
            " (SELECT count(*) FROM qdr_unit u WHERE u.line = s.line AND u.station = s.station AND u.state = "
            "'running'),"
            " (SELECT count(*) FROM qdr_unit u WHERE u.line = s.line AND u.station = s.station AND u.state = 'ok'),"
            " (SELECT count(*) FROM qdr_unit u WHERE u.line = s.line AND u.station = s.station AND u.state = 'failed'),"
            " (SELECT count(*) FROM qdr_unit u WHERE u.line = s.line AND u.station = s.station"
            "   AND u.state = 'interrupted'),"
            " (SELECT count(*) FROM qdr_unit u WHERE u.line = s.line AND u.station = s.station AND u.state = 'void'),"
            " (SELECT COALESCE(sum(" +
                unstated +
                "), 0) FROM qdr_lease l WHERE l.line = s.line AND l.station = s.station"
                "   AND l.taken_at > now() - interval '1 day'),"
                " (SELECT COALESCE(sum(" +
                unstated +
                "), 0) FROM qdr_lease l WHERE l.line = s.line AND l.station = s.station"
                "   AND l.taken_at <= now() - interval '1 day'),"
                " (SELECT count(*) FROM qdr_row r WHERE r.line = s.line AND r.station = s.station)"
                " FROM qdr_station s WHERE s.line = ? ORDER BY s.station",
            {SqlText(line)}, &rows);
    }();
    status = End(status);
    if (!status) return status;
    for (const std::vector<SqlCell>& row : rows) {
        if (row.size() != 14) return Unexpected();
        StationReport s;
        s.station = row[0].text;
        s.lastContact = Number(row[1]);
        s.rowsPending = Number(row[2]);
        s.programVersion = row[3].text;
        s.leases = Number(row[4]);
        s.leased = Number(row[5]);
        s.running = Number(row[6]);
        s.ok = Number(row[7]);
        s.failed = Number(row[8]);
        s.interrupted = Number(row[9]);
        s.voided = Number(row[10]);
        s.held = Number(row[11]);
        s.expired = Number(row[12]);
        s.rows = Number(row[13]);
        report.stations.push_back(std::move(s));
    }
    return status;
}

StoreStatus SqlLineStore::Export(const std::u16string& line,
                                 const std::function<void(const std::u16string& station, const LogRow& row)>& each) {
    StoreStatus status = Ready();
    if (!status) return status;
    status = [&]() {
        StoreStatus s = LineKnown(line, nullptr);
        if (!s) return s;
        bool shaped = true;
        s = session_.Each(
            "SELECT station, place, time, unit, port, item, value, result FROM qdr_row WHERE line = ?"
            " ORDER BY unit, station, log_id, place",
            {SqlText(line)}, [&](const std::vector<SqlCell>& row) {
                if (row.size() != 8) {
                    shaped = false;
                    return;
                }
                each(row[0].text, LogRow{Number(row[1]), row[2].text, Number(row[3]), row[4].text, row[5].text,
                                         row[6].text, row[7].text});
            });
        return s && !shaped ? Unexpected() : s;
    }();
    return End(status);
}

const char* UnitStateName(UnitState state) {
    switch (state) {
        case UnitState::kVoid:
            return "void";
        case UnitState::kRunning:
            return "running";
        case UnitState::kOk:
            return "ok";
        case UnitState::kFailed:
            return "failed";
        case UnitState::kInterrupted:
            break;
    }
    return "interrupted";
}

}  // namespace qdr::station
