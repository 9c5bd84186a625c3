// The line's database in PostgreSQL: the LineStore over one SQL connection. Every statement
// is fixed text with its values bound as parameters; no name of a line or a station, and no
// value of a row, is ever put into a statement's text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "station/line_store.h"

namespace qdr::station {

// The schema this program knows, and the SQL that makes it (res/ledger.sql).
inline constexpr int32_t kLedgerSchemaVersion = 1;
std::string_view LedgerSchemaSql();
// The file's statements, each without its ending ';' (comments and blank lines dropped).
std::vector<std::string> SqlStatements(std::string_view script);

// A parameter of a statement: a text or a number.
struct SqlParam {
    bool isNumber = false;
    int64_t number = 0;
    std::u16string text;
};
inline SqlParam SqlText(std::u16string text) { return SqlParam{false, 0, std::move(text)}; }
inline SqlParam SqlNumber(int64_t number) { return SqlParam{true, number, {}}; }

// The rows a statement returned, every column as text (NULL as empty, flagged).
struct SqlCell {
    bool null = false;
    std::u16string text;
};
using SqlRows = std::vector<std::vector<SqlCell>>;

// One connection to the database, used by one thread at a time, outside autocommit: what
// Run does takes effect at Commit.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    // Connects unless connected: kUnreachable when no connection can be made, kRefused when the
    // data source is not a PostgreSQL database.
    virtual StoreStatus Connect() = 0;
    virtual bool Connected() const = 0;
    using RowSink = std::function<void(const std::vector<SqlCell>& row)>;
    // Runs one statement, `params` bound to its '?' marks in order; `each` (when given) gets
    // each row it returns, as it is fetched. A lost connection is kUnreachable, and the
    // session is then closed.
    virtual StoreStatus Each(std::string_view sql, const std::vector<SqlParam>& params, const RowSink& each) = 0;
    // The same, the rows collected in `rows` (when given).
    StoreStatus Run(std::string_view sql, const std::vector<SqlParam>& params, SqlRows* rows) {
        if (!rows) return Each(sql, params, nullptr);
        return Each(sql, params, [rows](const std::vector<SqlCell>& row) { rows->push_back(row); });
    }
    virtual StoreStatus Commit() = 0;
    virtual void Rollback() = 0;
    virtual void Disconnect() = 0;
};

class SqlLineStore final : public LineStore {
public:
    explicit SqlLineStore(SqlSession& session) : session_(session) {}

    StoreStatus OpenLeases(const std::u16string& line, const std::u16string& station,
                           std::vector<Lease>& leases) override;
    StoreStatus TakeLease(const std::u16string& line, const std::u16string& station, int64_t size,
                          Lease& lease) override;
    StoreStatus StoredThrough(const std::u16string& line, const std::u16string& station, const std::u16string& logId,
                              int64_t& place) override;
    StoreStatus Store(const std::u16string& line, const std::u16string& station, const Upload& upload) override;
    StoreStatus Init(const std::u16string& line, int64_t firstUnit, InitOutcome& outcome) override;
    StoreStatus Report(const std::u16string& line, LineReport& report) override;
    StoreStatus Export(const std::u16string& line,
                       const std::function<void(const std::u16string& station, const LogRow& row)>& each) override;

private:
    // Connects, and checks the schema's version once per connection.
    StoreStatus Ready();
    // The schema's version (0: no tables).
    StoreStatus SchemaVersion(int32_t& version);
    StoreStatus LineKnown(const std::u16string& line, int64_t* nextUnit);
    // Ends the transaction: a commit after `status` succeeded, else a rollback.
    StoreStatus End(StoreStatus status);

    SqlSession& session_;
    bool checked_ = false;  // the schema's version, on this connection
};

}  // namespace qdr::station
