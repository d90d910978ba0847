#include "ODBC/Statement/StatementState4.h"

#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState5.h"
#include "ODBC/Statement/StatementState8.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE4_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE4_CLASS = "StatementState4";
    }

    StatementState4::StatementState4(Statement& in_statement) : StatementStateExecuted(in_statement)
    {
    }

    StatementState4::~StatementState4() = default;

    StatementStateResult StatementState4::SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE4_NAMESPACE, STATEMENT_STATE4_CLASS);
        SQLRETURN result = SQL_ERROR;
        try
        {
            result = DoExecDirect(in_text, in_length);
        }
        catch (...)
        {
            m_statement.SetQueryManager(nullptr);
            PostCurrentFailure(STATEMENT_STATE4_CLASS, "SQLExecDirectW");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
        return NextStateAfterExecDirect(result);
    }

    StatementStateResult StatementState4::SQLExecute()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE4_NAMESPACE, STATEMENT_STATE4_CLASS);
        if (!m_statement.IsPrepared())
        {
            ThrowSequenceError();
        }
        SQLRETURN result = SQL_ERROR;
        try
        {
            result = DoExecute();
        }
        catch (...)
        {
            PostCurrentFailure(STATEMENT_STATE4_CLASS, "SQLExecute");
            return {MakePreparedState(), SQL_ERROR};
        }
        switch (result)
        {
            case SQL_NEED_DATA:
                return {MakeState<StatementState8>(NEED_DATA_FROM_EXECUTE), result};
            case SQL_ERROR:
                return {MakePreparedState(), result};
            default:
                if (IsCurrentResultASet())
                {
                    return {MakeState<StatementState5>(), result};
                }
                return {nullptr, result};
        }
    }

    StatementStateResult StatementState4::SQLExtendedFetch(SQLUSMALLINT, SQLLEN, SQLULEN*, SQLUSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE4_NAMESPACE, STATEMENT_STATE4_CLASS);
        ThrowInvalidCursorState();
    }

    StatementStateResult StatementState4::SQLFetch()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE4_NAMESPACE, STATEMENT_STATE4_CLASS);
        ThrowInvalidCursorState();
    }

    StatementStateResult StatementState4::SQLFetchScroll(SQLSMALLINT, SQLLEN)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE4_NAMESPACE, STATEMENT_STATE4_CLASS);
        ThrowInvalidCursorState();
    }

    StatementStateResult StatementState4::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE4_NAMESPACE, STATEMENT_STATE4_CLASS);
        try
        {
            if (SQL_ERROR == StatementState::SQLPrepareW(in_text, in_length).m_result)
            {
                return {nullptr, SQL_ERROR};
            }
            return {MakePreparedState(), SQL_SUCCESS};
        }
        catch (...)
        {
            PostCurrentFailure(STATEMENT_STATE4_CLASS, "SQLPrepareW");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
    }
}
