#include "ODBC/QueryManager/PreparedQueryExecutor.h"

#include "DSI/IDataEngine.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "DSI/IResults.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/QueryManager/Execution.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    PreparedQueryExecutor::PreparedQueryExecutor(
        QueryKind in_kind,
        DSI::IDataEngine& in_dataEngine,
        const Support::kelvo_wstring& in_text,
        Statement& in_statement)
        : m_statement(in_statement), m_isAutoIPD(QUERY_KIND_PREPARE_AUTO_IPD == in_kind)
    {
        if (QUERY_KIND_EXECUTE_DIRECT == in_kind)
        {
            in_dataEngine.SetDirectExecute();
        }
        m_executor = in_dataEngine.Prepare(in_text, m_isAutoIPD);
        if (nullptr == m_executor)
        {
            KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(u"InvalidExecResults")));
        }
        if (m_isAutoIPD)
        {
            ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
            ipd.ClearRecords();
            if (0 != m_executor->GetNumParams())
            {
                ipd.PopulateParameters(*m_executor);
            }
        }
        if (QUERY_KIND_EXECUTE_DIRECT != in_kind)
        {
            m_statement.GetImplicitIRD().SetResultMetadata(m_executor->GetPrepareMetadata());
        }
    }

    PreparedQueryExecutor::~PreparedQueryExecutor()
    {
        m_results.reset();
        m_execution.reset();
        m_executor.reset();
    }

    Execution& PreparedQueryExecutor::GetExecution()
    {
        if (nullptr == m_execution)
        {
            const DSI::PushedParamMode mode = m_executor->GetPushedParamMode();
            switch (mode)
            {
                case DSI::PUSH_PARAMS_BEFORE_EXECUTE:
                    m_execution = std::make_unique<ClassicExecution>(m_statement, *m_executor, m_isAutoIPD);
                    break;
                case DSI::PUSH_PARAMS_DURING_EXECUTE:
                    m_execution = std::make_unique<StreamingExecution>(m_statement, *m_executor, m_isAutoIPD);
                    break;
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(mode));
            }
        }
        return *m_execution;
    }

    void PreparedQueryExecutor::ResetExecution()
    {
        m_results.reset();
        m_isFirstResultASet.reset();
        if (nullptr != m_execution)
        {
            if (m_execution->NeedsClearCancel())
            {
                m_executor->ClearCancel();
            }
            m_execution.reset();
        }
        GetExecution();
    }

    void PreparedQueryExecutor::TakeResults(SQLRETURN in_code, std::unique_ptr<DSI::IResults> in_results)
    {
        if ((SQL_SUCCESS == in_code) || (SQL_SUCCESS_WITH_INFO == in_code) || (SQL_NO_DATA == in_code))
        {
            KELVO_ASSERT_MSG(nullptr != in_results, "%s", "!results.IsNull()");
            m_results = std::move(in_results);
            DSI::IResult* const current = m_results->GetCurrentResult();
            m_isFirstResultASet = (nullptr != current) && (DSI::RESULT_SET == current->GetResultType());
            return;
        }
        KELVO_ASSERT_MSG(nullptr == in_results, "%s", "results.IsNull()");
    }

    SQLRETURN PreparedQueryExecutor::Execute()
    {
        Execution& execution = GetExecution();
        ExecutionContext* const context = execution.GetContextFactory().GetExecutionContext();
        if (nullptr == context)
        {
            return SQL_NEED_DATA;
        }
        std::unique_ptr<DSI::IResults> results;
        const SQLRETURN code = execution.Execute(context, results);
        TakeResults(code, std::move(results));
        return code;
    }

    bool PreparedQueryExecutor::GetNextNeedDataPtr(SQLPOINTER& /* out_token */)
    {
        return false;
    }

    void PreparedQueryExecutor::PutData(SQLPOINTER /* in_data */, SQLLEN /* in_lengthOrIndicator */)
    {
        KELVO_THROW(Support::ErrorException(
            Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, Support::kelvo_wstring(u"FeatureNotImplemented")));
    }

    SQLRETURN PreparedQueryExecutor::CompleteExecution()
    {
        KELVO_ASSERT_MSG(nullptr != m_execution, "%s", "!m_execution.IsNull()");
        ExecutionContext* const context = m_execution->GetContextFactory().GetExistingContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "Should never get here.");
        std::unique_ptr<DSI::IResults> results;
        const SQLRETURN code = m_execution->CompleteExecution(context, results);
        TakeResults(code, std::move(results));
        return code;
    }

    void PreparedQueryExecutor::CancelExecute(bool in_running)
    {
        if (nullptr == m_execution)
        {
            if (in_running)
            {
                m_executor->CancelExecute();
            }
            return;
        }
        // The results of a completed execution read its context: the execution stays with
        // them until the next execution replaces both.
        if (m_execution->Cancel(in_running) && (nullptr == m_results))
        {
            m_execution.reset();
        }
    }

    DSI::IResult* PreparedQueryExecutor::GetCurrentResult()
    {
        KELVO_ASSERT_MSG(nullptr != m_results, "%s", "!m_results.IsNull()");
        return m_results->GetCurrentResult();
    }

    bool PreparedQueryExecutor::MoveToNextResult()
    {
        KELVO_ASSERT_MSG(nullptr != m_results, "%s", "!m_results.IsNull()");
        return m_results->Next();
    }

    bool PreparedQueryExecutor::HasResultSet()
    {
        if (m_isFirstResultASet.has_value())
        {
            return *m_isFirstResultASet;
        }
        return nullptr != m_executor->GetPrepareMetadata();
    }
}
