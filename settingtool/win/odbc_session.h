// One connection to the line's database through ODBC (odbc32, part of every Windows; under wine
// it hands every call to the host's unixODBC). The calls that can fail go through one table of
// the system-call seam, so that tests put in what the driver never does on demand.
#pragma once

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <map>
#include <string>

#include "station/sql_line_store.h"
#include "winkit/system_call.h"

namespace qdr {

struct OdbcSystemCalls {
    WINKIT_SYSTEM_CALL(SQLAllocHandle);
    WINKIT_SYSTEM_CALL(SQLSetEnvAttr);
    WINKIT_SYSTEM_CALL(SQLSetConnectAttrW);
    WINKIT_SYSTEM_CALL(SQLDriverConnectW);
    WINKIT_SYSTEM_CALL(SQLGetInfoW);
    WINKIT_SYSTEM_CALL(SQLSetStmtAttrW);
    WINKIT_SYSTEM_CALL(SQLPrepareW);
    WINKIT_SYSTEM_CALL(SQLBindParameter);
    WINKIT_SYSTEM_CALL(SQLExecute);
    WINKIT_SYSTEM_CALL(SQLExecDirectW);
    WINKIT_SYSTEM_CALL(SQLNumResultCols);
    WINKIT_SYSTEM_CALL(SQLFetch);
    WINKIT_SYSTEM_CALL(SQLGetData);
    WINKIT_SYSTEM_CALL(SQLFreeStmt);
    WINKIT_SYSTEM_CALL(SQLEndTran);
    WINKIT_SYSTEM_CALL(SQLGetDiagRecW);
    WINKIT_SYSTEM_CALL(SQLDisconnect);
    WINKIT_SYSTEM_CALL(SQLFreeHandle);
};
extern OdbcSystemCalls gOdbcCalls;

// Seconds a connection is waited for, and a statement's answer, before the database counts as
// unreachable (the ledger's thread tries again; the units go on meanwhile).
inline constexpr SQLULEN kOdbcLoginTimeoutS = 10;
inline constexpr SQLULEN kOdbcQueryTimeoutS = 30;

class OdbcSession final : public station::SqlSession {
public:
    // `connection`: an ODBC connection string ("DSN=line", "Driver={PostgreSQL Unicode};...").
    explicit OdbcSession(std::u16string connection);
    ~OdbcSession() override;
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    station::StoreStatus Connect() override;
    bool Connected() const override { return dbc_ != SQL_NULL_HDBC; }
    station::StoreStatus Each(std::string_view sql, const std::vector<station::SqlParam>& params,
                              const RowSink& each) override;
    station::StoreStatus Commit() override;
    void Rollback() override;
    void Disconnect() override;

private:
    // The failure of `call` on `handle`: the driver's diagnostics, passwords hidden, as
    // unreachable (the connection failed or was lost, or the call failed without a word:
    // `lost`, and the caller closes the connection) or refused.
    station::StoreStatus Diagnose(const char16_t* call, SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle, bool& lost);
    // The same for a call on the connection, which is closed when it is lost.
    station::StoreStatus ConnectionFailure(const char16_t* call, SQLRETURN code);

    const std::u16string connection_;
    const std::u16string password_;  // hidden in every message
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::map<std::string, SQLHSTMT, std::less<>> prepared_;  // by statement text
};

}  // namespace qdr
