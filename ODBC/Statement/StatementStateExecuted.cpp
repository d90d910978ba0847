#include "ODBC/Statement/StatementStateExecuted.h"

#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState2.h"
#include "ODBC/Statement/StatementState5.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE_EXECUTED_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_EXECUTED_CLASS = "StatementStateExecuted";
    }

    StatementStateExecuted::StatementStateExecuted(Statement& in_statement) : StatementState(in_statement, false)
    {
    }

    StatementStateExecuted::~StatementStateExecuted() = default;

    StatementState::ColumnDescription StatementStateExecuted::GetColumnDescription() const
    {
        return ColumnDescription::COUNT_ONLY_NO_CURSOR;
    }

    StatementStateResult StatementStateExecuted::EndTransaction(std::uint8_t in_endKind, bool in_endFlag)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        switch (GetCursorBehavior(in_endKind))
        {
            case SQL_CB_DELETE:
                return {MakeState<StatementState1>(), SQL_SUCCESS};
            case SQL_CB_CLOSE:
                if (in_endFlag)
                {
                    return {};
                }
                return {m_statement.IsPrepared() ? MakeState<StatementState2>() : MakeState<StatementState1>(), SQL_SUCCESS};
            default:
                return {};
        }
    }

    std::unique_ptr<StatementState> StatementStateExecuted::SQLFreeStmt(SQLUSMALLINT in_option)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        if (SQL_CLOSE != in_option)
        {
            return StatementState::SQLFreeStmt(in_option);
        }
        RequireQueryManager().OnClose();
        if (m_statement.IsPrepared())
        {
            return MakeState<StatementState2>();
        }
        return MakeState<StatementState1>();
    }

    StatementStateResult StatementStateExecuted::SQLGetData(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        ThrowInvalidCursorState();
    }


    StatementStateResult StatementStateExecuted::SQLMoreResults()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        if (!BeginTransactionIfDue())
        {
            return {nullptr, SQL_ERROR};
        }
        if (!RequireQueryManager().MoveToNextResult())
        {
            m_statement.GetDiagManager().ResetResultHeader();
            return {m_statement.IsPrepared() ? MakeState<StatementState2>() : MakeState<StatementState1>(), SQL_NO_DATA};
        }
        return {MakeStateForNextResult(false), SQL_SUCCESS};
    }

    void StatementStateExecuted::SQLSetCursorNameW(SQLWCHAR*, SQLSMALLINT)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        ThrowInvalidCursorState();
    }

    StatementStateResult StatementStateExecuted::SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        ThrowInvalidCursorState();
    }

    void StatementStateExecuted::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        if (StatementAttributes::IsCursorAttribute(in_attribute))
        {
            ThrowInvalidCursorState();
        }
        StatementState::SQLSetStmtAttrW(in_attribute, in_value, in_length);
    }

    StatementStateResult StatementStateExecuted::ExecuteCatalogFunction(
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_EXECUTED_NAMESPACE, STATEMENT_STATE_EXECUTED_CLASS);
        try
        {
            DoExecuteCatalogFunction(in_functionId, in_arguments);
            return {MakeState<StatementState5>(), SQL_SUCCESS};
        }
        catch (...)
        {
            PostCurrentFailure(STATEMENT_STATE_EXECUTED_CLASS, "ExecuteCatalogFunction");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
    }
}
