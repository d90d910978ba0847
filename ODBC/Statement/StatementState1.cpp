#include "ODBC/Statement/StatementState1.h"

#include "ODBC/Statement/Statement.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE1_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE1_CLASS = "StatementState1";
    }

    StatementState1::StatementState1(Statement& in_statement) : StatementStateAllocated(in_statement)
    {
    }

    StatementState1::~StatementState1() = default;

    StatementStateResult StatementState1::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        const StatementStateResult prepared = StatementState::SQLPrepareW(in_text, in_length);
        if (SQL_ERROR == prepared.m_result)
        {
            return {nullptr, SQL_ERROR};
        }
        return {MakePreparedState(), SQL_SUCCESS};
    }
}
