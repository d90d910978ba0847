#include "ODBC/Statement/StatementStateNeedData.h"

#include "DSI/IStatement.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState9.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_STATE_NEED_DATA_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_NEED_DATA_CLASS = "StatementStateNeedData";
    }

    StatementStateNeedData::StatementStateNeedData(Statement& in_statement, NeedDataSource in_source)
        : StatementState(in_statement, false), m_source(in_source)
    {
    }

    StatementStateNeedData::~StatementStateNeedData() = default;

    bool StatementStateNeedData::IsInNeedDataState() const
    {
        return true;
    }

#define KELVO_NEED_DATA_REFUSES(in_signature, ...)                                                                  \
    in_signature                                                                                                   \
    {                                                                                                              \
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NEED_DATA_NAMESPACE, STATEMENT_STATE_NEED_DATA_CLASS); \
        ThrowSequenceError();                                                                                      \
    }

    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLBindCol(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*))
    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLBindParameter(
        SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*))
    KELVO_NEED_DATA_REFUSES(std::unique_ptr<StatementState> StatementStateNeedData::SQLCloseCursor())
    KELVO_NEED_DATA_REFUSES(std::unique_ptr<StatementState> StatementStateNeedData::SQLFreeStmt(SQLUSMALLINT))
    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLGetStmtAttrW(SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*))
    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLNumParams(SQLSMALLINT*))
    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLNumResultCols(SQLSMALLINT*))
    KELVO_NEED_DATA_REFUSES(StatementStateResult StatementStateNeedData::SQLPrepareW(SQLWCHAR*, SQLINTEGER))
    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLRowCount(SQLLEN*))
    KELVO_NEED_DATA_REFUSES(void StatementStateNeedData::SQLSetCursorNameW(SQLWCHAR*, SQLSMALLINT))

#undef KELVO_NEED_DATA_REFUSES

    std::unique_ptr<StatementState> StatementStateNeedData::SQLCancel()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NEED_DATA_NAMESPACE, STATEMENT_STATE_NEED_DATA_CLASS);
        if (m_statement.IsInCancelableOperation())
        {
            // The running SQLParamData or SQLPutData finishes and names its own state; the
            // execution it runs is asked to stop as well (the data source's executor, when the
            // values are in and it executes).
            return StatementState::SQLCancel();
        }
        RequireQueryManager().CancelExecute(false);
        return MakeNewLeaveNeedDataState();
    }

    void StatementStateNeedData::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER, SQLINTEGER)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NEED_DATA_NAMESPACE, STATEMENT_STATE_NEED_DATA_CLASS);
        if (m_statement.IsPrepared() && StatementAttributes::IsCursorAttribute(in_attribute))
        {
            throw ErrorException(Support::DIAG_ATTR_CANT_BE_SET, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::AttrCantBeSetNow));
        }
        ThrowSequenceError();
    }

    std::unique_ptr<StatementState> StatementStateNeedData::MakeNewLeaveNeedDataState()
    {
        switch (m_source)
        {
            case NEED_DATA_FROM_EXEC_DIRECT:
                return MakeState<StatementState1>();
            case NEED_DATA_FROM_EXECUTE:
                return MakePreparedState();
            default:
                KELVO_ASSERT_MSG(false, "Invalid need data source %d", static_cast<int>(m_source));
                return nullptr;
        }
    }

    std::unique_ptr<StatementState> StatementStateNeedData::NameNextParameter(QueryExecutor& in_executor, SQLPOINTER* out_value)
    {
        SQLPOINTER token = nullptr;
        if (!in_executor.GetNextNeedDataPtr(token))
        {
            return nullptr;
        }
        if (nullptr != out_value)
        {
            *out_value = token;
        }
        return MakeState<StatementState9>(m_source);
    }

    StatementStateResult StatementStateNeedData::LeaveAfterFailure(const char* in_className, const char* in_function)
    {
        PostCurrentFailure(in_className, in_function);
        try
        {
            RequireExecutor().CancelExecute(false);
        }
        catch (...)
        {
            // The failure that brought us here is posted already; a failed cancel is logged.
            KELVO_LOG_CURRENT_EXCEPTION(m_statement.GetLog(), STATEMENT_STATE_NEED_DATA_NAMESPACE, in_className);
        }
        return {MakeNewLeaveNeedDataState(), SQL_ERROR};
    }

    QueryExecutor& StatementStateNeedData::RequireExecutor()
    {
        QueryExecutor* const executor = RequireQueryManager().GetQueryExecutor();
        KELVO_ASSERT_MSG(nullptr != executor, "%s", "executor");
        return *executor;
    }
}
