#include "ODBC/Statement/StatementState2.h"

#include "DSI/IResult.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState4.h"
#include "ODBC/Statement/StatementState5.h"
#include "ODBC/Statement/StatementState8.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE2_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE2_CLASS = "StatementState2";
    }

    StatementState2::StatementState2(Statement& in_statement) : StatementStatePrepared(in_statement)
    {
    }

    StatementState2::~StatementState2() = default;

    StatementState::ColumnDescription StatementState2::GetColumnDescription() const
    {
        return ColumnDescription::COUNT_ONLY_NOT_CURSOR_SPECIFICATION;
    }

    StatementStateResult StatementState2::SQLExecute()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE2_NAMESPACE, STATEMENT_STATE2_CLASS);
        const SQLRETURN result = DoExecute();
        switch (result)
        {
            case SQL_SUCCESS:
            case SQL_SUCCESS_WITH_INFO:
                if ((0 != (GetStatementDriverProperty(36, 0) & 1)) && IsCurrentResultASet())
                {
                    return {MakeState<StatementState5>(), result};
                }
                return {MakeState<StatementState4>(), result};
            case SQL_NO_DATA:
                return {MakeState<StatementState4>(), result};
            case SQL_NEED_DATA:
                return {MakeState<StatementState8>(NEED_DATA_FROM_EXECUTE), result};
            case SQL_ERROR:
                return {nullptr, result};
            default:
                KELVO_ASSERT_MSG(false, "Unexpected result %d", static_cast<int>(result));
                return {nullptr, SQL_ERROR};
        }
    }
}
