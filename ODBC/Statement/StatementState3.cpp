#include "ODBC/Statement/StatementState3.h"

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
        constexpr const char* STATEMENT_STATE3_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE3_CLASS = "StatementState3";
    }

    StatementState3::StatementState3(Statement& in_statement) : StatementStatePrepared(in_statement)
    {
    }

    StatementState3::~StatementState3() = default;

    StatementState::ColumnDescription StatementState3::GetColumnDescription() const
    {
        return ColumnDescription::ALL_COLUMNS;
    }

    StatementStateResult StatementState3::SQLExecute()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE3_NAMESPACE, STATEMENT_STATE3_CLASS);
        const SQLRETURN result = DoExecute();
        switch (result)
        {
            case SQL_SUCCESS:
            case SQL_SUCCESS_WITH_INFO:
                // By default the preparation decides: a statement that described columns
                // opens a cursor. With bit 0 of driver property 36 the result decides.
                if ((0 != (GetStatementDriverProperty(36, 0) & 1)) && !IsCurrentResultASet())
                {
                    return {MakeState<StatementState4>(), result};
                }
                return {MakeState<StatementState5>(), result};
            case SQL_NO_DATA:
                return {MakeState<StatementState4>(), result};
            case SQL_NEED_DATA:
                return {MakeState<StatementState8>(NEED_DATA_FROM_EXECUTE), result};
            case SQL_ERROR:
                return {nullptr, result};
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(result));
                return {nullptr, SQL_ERROR};
        }
    }
}
