#include "ODBC/Statement/StatementState10.h"

#include "DSI/IResult.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState4.h"
#include "ODBC/Statement/StatementState5.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;

    namespace
    {
        constexpr const char* STATEMENT_STATE10_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE10_CLASS = "StatementState10";
    }

    StatementState10::StatementState10(Statement& in_statement, NeedDataSource in_source) : StatementStateNeedData(in_statement, in_source)
    {
    }

    StatementState10::~StatementState10() = default;

    StatementStateResult StatementState10::SQLParamData(SQLPOINTER* out_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE10_NAMESPACE, STATEMENT_STATE10_CLASS);
        try
        {
            SQLRETURN result = SQL_ERROR;
            {
                AppDescriptor& apd = m_statement.GetCurrentAPD();
                ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
                CriticalSectionLock apdLock(apd.GetLock());
                CriticalSectionLock ipdLock(ipd.GetLock());
                QueryExecutor& executor = RequireExecutor();
                std::unique_ptr<StatementState> next = NameNextParameter(executor, out_value);
                if (nullptr != next)
                {
                    return {std::move(next), SQL_NEED_DATA};
                }
                KELVO_ASSERT_MSG(
                    (NEED_DATA_FROM_EXEC_DIRECT == GetNeedDataSource()) || (NEED_DATA_FROM_EXECUTE == GetNeedDataSource()),
                    "Invalid enum value %lld", static_cast<long long>(GetNeedDataSource()));
                result = executor.CompleteExecution();
            }
            if (SQL_ERROR == result)
            {
                // The completion posted its own diagnostics.
                RequireExecutor().CancelExecute(false);
                return {MakeNewLeaveNeedDataState(), SQL_ERROR};
            }
            DSI::IResult* const current = RequireQueryManager().GetCurrentResult();
            m_statement.GetImplicitIRD().SetResultMetadata((nullptr == current) ? nullptr : current->GetSelectColumns());
            if ((nullptr != current) && (DSI::RESULT_SET == current->GetResultType()))
            {
                return {MakeState<StatementState5>(), result};
            }
            return {MakeState<StatementState4>(), result};
        }
        catch (...)
        {
            return LeaveAfterFailure(STATEMENT_STATE10_CLASS, "SQLParamData");
        }
    }

    StatementStateResult StatementState10::SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE10_NAMESPACE, STATEMENT_STATE10_CLASS);
        try
        {
            RequireExecutor().PutData(in_data, in_lengthOrIndicator);
            return {};
        }
        catch (...)
        {
            return LeaveAfterFailure(STATEMENT_STATE10_CLASS, "SQLPutData");
        }
    }
}
