#include "ODBC/Statement/StatementState9.h"

#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState10.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE9_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE9_CLASS = "StatementState9";
    }

    StatementState9::StatementState9(Statement& in_statement, NeedDataSource in_source) : StatementStateNeedData(in_statement, in_source)
    {
    }

    StatementState9::~StatementState9() = default;

    StatementStateResult StatementState9::SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE9_NAMESPACE, STATEMENT_STATE9_CLASS);
        try
        {
            RequireExecutor().PutData(in_data, in_lengthOrIndicator);
            return {MakeState<StatementState10>(GetNeedDataSource()), SQL_SUCCESS};
        }
        catch (...)
        {
            return LeaveAfterFailure(STATEMENT_STATE9_CLASS, "SQLPutData");
        }
    }
}
