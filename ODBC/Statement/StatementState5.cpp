#include "ODBC/Statement/StatementState5.h"

#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState6.h"
#include "ODBC/Statement/StatementState7.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE5_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE5_CLASS = "StatementState5";
    }

    StatementState5::StatementState5(Statement& in_statement) : StatementStateCursor(in_statement, false)
    {
        QueryManager* const queryManager = m_statement.GetQueryManager();
        if ((nullptr == queryManager) || (nullptr == queryManager->GetCurrentResult()))
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::NoAvailableResultSet));
        }
        queryManager->InitializeCursor();
    }

    StatementState5::~StatementState5() = default;

    StatementStateResult StatementState5::SQLExtendedFetch(
        SQLUSMALLINT in_orientation,
        SQLLEN in_offset,
        SQLULEN* out_rowCount,
        SQLUSMALLINT* out_rowStatus)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE5_NAMESPACE, STATEMENT_STATE5_CLASS);
        const SQLRETURN result = DoExtendedFetch(in_orientation, in_offset, out_rowCount, out_rowStatus);
        return {MakeState<StatementState7>(IsFetched()), result};
    }

    StatementStateResult StatementState5::SQLFetch()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE5_NAMESPACE, STATEMENT_STATE5_CLASS);
        return SQLFetchScroll(SQL_FETCH_NEXT, 0);
    }

    StatementStateResult StatementState5::SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE5_NAMESPACE, STATEMENT_STATE5_CLASS);
        const SQLRETURN result = DoFetchScroll(in_orientation, in_offset);
        CheckFetchResult(result);
        // S6 takes the fetched flag this fetch left: a failed or empty first fetch still
        // leaves SQLGetData refused.
        return {MakeState<StatementState6>(IsFetched()), result};
    }

    StatementStateResult StatementState5::SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE5_NAMESPACE, STATEMENT_STATE5_CLASS);
        ThrowInvalidCursorState();
    }
}
