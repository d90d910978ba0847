#include "ODBC/Statement/StatementState8.h"

#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE8_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE8_CLASS = "StatementState8";
    }

    StatementState8::StatementState8(Statement& in_statement, NeedDataSource in_source) : StatementStateNeedData(in_statement, in_source)
    {
    }

    StatementState8::~StatementState8() = default;

    StatementStateResult StatementState8::SQLParamData(SQLPOINTER* out_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE8_NAMESPACE, STATEMENT_STATE8_CLASS);
        try
        {
            std::unique_ptr<StatementState> next = NameNextParameter(RequireExecutor(), out_value);
            KELVO_ASSERT_MSG(nullptr != next, "%s", "needMoreData");
            return {std::move(next), SQL_NEED_DATA};
        }
        catch (...)
        {
            return LeaveAfterFailure(STATEMENT_STATE8_CLASS, "SQLParamData");
        }
    }
}
