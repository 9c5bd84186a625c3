#include "win/odbc_session.h"

#include <vector>

#include "core/decimal.h"
#include "core/text.h"
#include "core/texts.h"
#include "station/connection_string.h"
#include "winkit/wide.h"

namespace qdr {

OdbcSystemCalls gOdbcCalls;

namespace {

using station::StoreStatus;

bool Ok(SQLRETURN code) { return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO; }

// A connection that failed or was lost (SQLSTATE class 08), a server that is shutting down
// (57P0x), a time-out (HYT00, HYT01), or a transaction the server broke off for another one
// (40001, 40P01): each is worth trying again later.
bool WorthRetrying(const std::u16string& state) {
    return state.rfind(u"08", 0) == 0 || state.rfind(u"57P0", 0) == 0 || state == u"HYT00" || state == u"HYT01" ||
           state == u"40001" || state == u"40P01";
}

SQLWCHAR* Sql(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

}  // namespace

OdbcSession::OdbcSession(std::u16string connection)
    : connection_(std::move(connection)), password_(station::ConnectionPassword(connection_)) {}

OdbcSession::~OdbcSession() {
    Disconnect();
    if (env_ != SQL_NULL_HENV) gOdbcCalls.SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

StoreStatus OdbcSession::Diagnose(const char16_t* call, SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle,
                                  bool& lost) {
    std::u16string text, firstState, lastLine;
    for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE && record <= 4; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN got = gOdbcCalls.SQLGetDiagRecW(type, handle, record, state, &native, message,
                                                        static_cast<SQLSMALLINT>(std::size(message)), &length);
        if (!Ok(got)) break;
        // The driver's message on one line: libpq's hold line ends and tabs.
        std::u16string line;
        for (const char16_t* c = winkit::U(reinterpret_cast<const wchar_t*>(message)); *c; ++c) {
            const bool blank = *c == u'\n' || *c == u'\r' || *c == u'\t' || *c == u' ';
            if (!blank) line += *c;
            else if (!line.empty() && line.back() != u' ') line += u' ';
        }
        while (!line.empty() && line.back() == u' ') line.pop_back();
        const std::u16string sqlState = winkit::U(reinterpret_cast<const wchar_t*>(state));
        if (firstState.empty()) firstState = sqlState;
        // psqlODBC gives a lost connection's message twice, as the statement's and the connection's.
        if (line == lastLine) continue;
        lastLine = line;
        text += (text.empty() ? u"" : u"; ") + (u"[" + sqlState + u"] ") + line;
    }
    if (text.empty()) text = Format(CodeText::kFailedCall, {call, u"SQLRETURN " + common::Decimal(code)});
    text = station::HideSecret(text, password_);
    lost = firstState.empty() || WorthRetrying(firstState);
    return lost ? StoreStatus::Unreachable(std::move(text)) : StoreStatus::Refused(std::move(text));
}

StoreStatus OdbcSession::ConnectionFailure(const char16_t* call, SQLRETURN code) {
    bool lost = false;
    StoreStatus failure = Diagnose(call, code, SQL_HANDLE_DBC, dbc_, lost);
    if (lost) Disconnect();
    return failure;
}

StoreStatus OdbcSession::Connect() {
    if (Connected()) return StoreStatus::Ok();
    if (env_ == SQL_NULL_HENV) {
        SQLHENV env = SQL_NULL_HENV;
        bool lost = false;
        const SQLRETURN allocated = gOdbcCalls.SQLAllocHandle(SQL_HANDLE_ENV, static_cast<SQLHANDLE>(nullptr), &env);
        if (!Ok(allocated)) return Diagnose(u"SQLAllocHandle", allocated, SQL_HANDLE_ENV, SQL_NULL_HANDLE, lost);
        const SQLRETURN set =
            gOdbcCalls.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!Ok(set)) {
            const StoreStatus failure = Diagnose(u"SQLSetEnvAttr", set, SQL_HANDLE_ENV, env, lost);
            gOdbcCalls.SQLFreeHandle(SQL_HANDLE_ENV, env);
            return failure;
        }
        env_ = env;
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool lost = false;
    const SQLRETURN allocated = gOdbcCalls.SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc);
    if (!Ok(allocated)) return Diagnose(u"SQLAllocHandle", allocated, SQL_HANDLE_ENV, env_, lost);
    gOdbcCalls.SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kOdbcLoginTimeoutS), 0);
    std::u16string text = connection_;
    const SQLRETURN connected =
        gOdbcCalls.SQLDriverConnectW(dbc, nullptr, Sql(text), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!Ok(connected)) {
        StoreStatus failure = Diagnose(u"SQLDriverConnectW", connected, SQL_HANDLE_DBC, dbc, lost);
        gOdbcCalls.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        // Whatever the driver says, a connection that was not made can be tried again, except
        // one that names no driver or data source (the driver manager's IM00x).
        if (failure.message.find(u"[IM0") == std::u16string::npos) failure.kind = StoreStatus::Kind::kUnreachable;
        return failure;
    }
    dbc_ = dbc;
    // Only PostgreSQL keeps the line's counter as the statements here expect.
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN info = gOdbcCalls.SQLGetInfoW(dbc_, SQL_DBMS_NAME, name, sizeof name, &length);
    if (!Ok(info)) {
        const StoreStatus failure = Diagnose(u"SQLGetInfoW", info, SQL_HANDLE_DBC, dbc_, lost);
        Disconnect();
        return failure;
    }
    const std::u16string dbms = winkit::U(reinterpret_cast<const wchar_t*>(name));
    if (dbms != u"PostgreSQL") {
        Disconnect();
        return StoreStatus::Refused(Format(CodeText::kLedgerNotPostgres, {dbms.empty() ? u"?" : dbms}));
    }
    const SQLRETURN manual = gOdbcCalls.SQLSetConnectAttrW(
        dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_AUTOCOMMIT_OFF)), 0);
    if (!Ok(manual)) {
        const StoreStatus failure = Diagnose(u"SQLSetConnectAttrW", manual, SQL_HANDLE_DBC, dbc_, lost);
        Disconnect();
        return failure;
    }
    return StoreStatus::Ok();
}

StoreStatus OdbcSession::Each(std::string_view sql, const std::vector<station::SqlParam>& params, const RowSink& each) {
    if (!Connected()) return StoreStatus::Unreachable(Tr(CodeText::kLedgerNotConnected));
    // Statements with parameters are prepared once a connection; the others (the schema's) run
    // once each.
    SQLHSTMT statement = SQL_NULL_HSTMT;
    const bool prepared = !params.empty();
    auto found = prepared_.find(sql);
    if (found != prepared_.end()) {
        statement = found->second;
    } else {
        const SQLRETURN allocated = gOdbcCalls.SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
        if (!Ok(allocated)) return ConnectionFailure(u"SQLAllocHandle", allocated);
        gOdbcCalls.SQLSetStmtAttrW(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kOdbcQueryTimeoutS),
                                   0);
        if (prepared) {
            std::u16string text = Utf8ToUtf16(sql);
            const SQLRETURN done = gOdbcCalls.SQLPrepareW(statement, Sql(text), SQL_NTS);
            if (!Ok(done)) {
                bool lost = false;
                const StoreStatus failure = Diagnose(u"SQLPrepareW", done, SQL_HANDLE_STMT, statement, lost);
                gOdbcCalls.SQLFreeHandle(SQL_HANDLE_STMT, statement);
                if (lost) Disconnect();
                return failure;
            }
            prepared_.emplace(std::string(sql), statement);
        }
    }
    // The parameters' buffers live until the statement has run.
    std::vector<std::u16string> texts(params.size());
    std::vector<SQLBIGINT> numbers(params.size());
    std::vector<SQLLEN> lengths(params.size());
    const auto fail = [&](const char16_t* call, SQLRETURN code) {
        bool lost = false;
        const StoreStatus failure = Diagnose(call, code, SQL_HANDLE_STMT, statement, lost);
        if (prepared) {
            gOdbcCalls.SQLFreeStmt(statement, SQL_CLOSE);
            gOdbcCalls.SQLFreeStmt(statement, SQL_RESET_PARAMS);
        } else {
            gOdbcCalls.SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
        if (lost) Disconnect();
        return failure;
    };
    for (size_t i = 0; i < params.size(); ++i) {
        const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN bound;
        if (params[i].isNumber) {
            numbers[i] = params[i].number;
            lengths[i] = 0;
            bound = gOdbcCalls.SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                                &numbers[i], 0, &lengths[i]);
        } else {
            texts[i] = params[i].text;
            lengths[i] = static_cast<SQLLEN>(texts[i].size() * sizeof(char16_t));
            bound = gOdbcCalls.SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                                std::max<SQLULEN>(texts[i].size(), 1), 0, texts[i].data(), lengths[i],
                                                &lengths[i]);
        }
        if (!Ok(bound)) return fail(u"SQLBindParameter", bound);
    }
    SQLRETURN ran;
    if (prepared) {
        ran = gOdbcCalls.SQLExecute(statement);
    } else {
        std::u16string text = Utf8ToUtf16(sql);
        ran = gOdbcCalls.SQLExecDirectW(statement, Sql(text), SQL_NTS);
    }
    // SQL_NO_DATA: an UPDATE or INSERT that changed no row.
    if (!Ok(ran) && ran != SQL_NO_DATA) return fail(prepared ? u"SQLExecute" : u"SQLExecDirectW", ran);
    SQLSMALLINT columns = 0;
    if (ran != SQL_NO_DATA) {
        const SQLRETURN counted = gOdbcCalls.SQLNumResultCols(statement, &columns);
        if (!Ok(counted)) return fail(u"SQLNumResultCols", counted);
    }
    std::vector<station::SqlCell> row(static_cast<size_t>(columns));
    for (;;) {
        if (columns == 0) break;
        const SQLRETURN fetched = gOdbcCalls.SQLFetch(statement);
        if (fetched == SQL_NO_DATA) break;
        if (!Ok(fetched)) return fail(u"SQLFetch", fetched);
        for (SQLSMALLINT c = 0; c < columns; ++c) {
            station::SqlCell& cell = row[static_cast<size_t>(c)];
            cell = station::SqlCell{};
            // A long text comes in pieces, each ending with its NUL.
            for (;;) {
                SQLWCHAR piece[512];
                SQLLEN got = 0;
                const SQLRETURN read = gOdbcCalls.SQLGetData(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_WCHAR,
                                                             piece, sizeof piece, &got);
                if (read == SQL_NO_DATA) break;
                if (!Ok(read)) return fail(u"SQLGetData", read);
                if (got == SQL_NULL_DATA) {
                    cell.null = true;
                    break;
                }
                const size_t units = got == SQL_NO_TOTAL || got >= static_cast<SQLLEN>(sizeof piece)
                                         ? std::size(piece) - 1
                                         : static_cast<size_t>(got) / sizeof(SQLWCHAR);
                cell.text.append(reinterpret_cast<const char16_t*>(piece), units);
                if (read == SQL_SUCCESS) break;
            }
        }
        if (each) each(row);
    }
    if (prepared) {
        gOdbcCalls.SQLFreeStmt(statement, SQL_CLOSE);
        gOdbcCalls.SQLFreeStmt(statement, SQL_RESET_PARAMS);
    } else {
        gOdbcCalls.SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    return StoreStatus::Ok();
}

StoreStatus OdbcSession::Commit() {
    if (!Connected()) return StoreStatus::Unreachable(Tr(CodeText::kLedgerNotConnected));
    const SQLRETURN done = gOdbcCalls.SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    if (!Ok(done)) {
        const StoreStatus failure = ConnectionFailure(u"SQLEndTran", done);
        Rollback();
        return failure;
    }
    return StoreStatus::Ok();
}

void OdbcSession::Rollback() {
    if (Connected() && !Ok(gOdbcCalls.SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK))) Disconnect();
}

void OdbcSession::Disconnect() {
    if (!Connected()) return;
    for (auto& [text, statement] : prepared_) gOdbcCalls.SQLFreeHandle(SQL_HANDLE_STMT, statement);
    prepared_.clear();
    gOdbcCalls.SQLDisconnect(dbc_);
    gOdbcCalls.SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = SQL_NULL_HDBC;
}

}  // namespace qdr
