/*
 * Prepares one query text with the data engine and carries its executions from parameters to
 * results. A run starts from ResetExecution and Execute, which either yields results or answers
 * SQL_NEED_DATA; then GetNextNeedDataPtr and PutData alternate until no parameter is left, and
 * CompleteExecution ends the run. Results read the execution's context and the execution works on
 * the data source's executor, so they are let go in that order. Only m_execution is guarded by the
 * mutex here, because CancelExecute may come from another thread; the remaining state relies on
 * the caller's serialization.
 */
#include "ODBC/QueryManager/PreparedQueryExecutor.h"

#include "DSI/IDataEngine.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "DSI/IResults.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/DataProcessing/PreConvertedPushedParameterData.h"
#include "ODBC/QueryManager/Execution.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    PreparedQueryExecutor::PreparedQueryExecutor(
        QueryKind in_kind,
        DSI::IDataEngine& in_dataEngine,
        const Support::kelvo_wstring& in_text,
        Statement& in_statement)
        : m_statement(in_statement),
          m_isAutoIPD(QUERY_KIND_PREPARE_AUTO_IPD == in_kind),
          // Automatic population describes them now; a direct execution's parameters are the
          // application's to describe.
          m_areParametersDescribed(QUERY_KIND_PREPARE != in_kind)
    {
        if (QUERY_KIND_EXECUTE_DIRECT == in_kind)
        {
            in_dataEngine.SetDirectExecute();
        }
        m_executor = in_dataEngine.Prepare(in_text, m_isAutoIPD);
        // This check comes before the first use of the executor: both the parameter and the column
        // descriptions below dereference it.
        if (nullptr == m_executor)
        {
            KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidExecResults)));
        }
        if (m_isAutoIPD)
        {
            m_statement.GetImplicitIPD().RepopulateParameters(*m_executor);
        }
        // A direct execution leaves the IRD untouched here; the two prepare kinds publish their
        // columns at once, so they can be described before an execution.
        if (QUERY_KIND_EXECUTE_DIRECT != in_kind)
        {
            m_statement.GetImplicitIRD().SetResultMetadata(m_executor->GetPrepareMetadata());
        }
    }

    void PreparedQueryExecutor::DescribeParameters()
    {
        // False at this point only for QUERY_KIND_PREPARE before its first successful call. The
        // flag is set after the repopulation, so if that throws, the next call tries again.
        if (m_areParametersDescribed)
        {
            return;
        }
        m_statement.GetImplicitIPD().RepopulateParameters(*m_executor);
        m_areParametersDescribed = true;
    }

    PreparedQueryExecutor::~PreparedQueryExecutor()
    {
        // The results go first because they read the execution's context, then the execution,
        // which was built on a reference to the executor, and the executor last.
        m_results.reset();
        SetExecution(nullptr);
        m_executor.reset();
    }

    std::shared_ptr<Execution> PreparedQueryExecutor::GetSharedExecution()
    {
        // The copy is made under the lock, so the caller's share keeps the execution alive even if
        // SetExecution replaces it right afterwards.
        std::lock_guard<std::mutex> lock(m_executionMutex);
        return m_execution;
    }

    std::shared_ptr<Execution> PreparedQueryExecutor::RequireExecution()
    {
        std::shared_ptr<Execution> execution = GetSharedExecution();
        KELVO_ASSERT_MSG(nullptr != execution, "%s", "!m_execution.IsNull()");
        return execution;
    }

    void PreparedQueryExecutor::SetExecution(std::shared_ptr<Execution> in_execution)
    {
        // Declared outside the locked block so that the old execution's destructor runs after the
        // mutex is released; a cancelling thread is not held up by it.
        std::shared_ptr<Execution> previous;
        {
            std::lock_guard<std::mutex> lock(m_executionMutex);
            previous = std::move(m_execution);
            m_execution = std::move(in_execution);
        }
        // A cancel that still holds the previous execution ends it when it lets go.
        previous.reset();
    }

    Execution& PreparedQueryExecutor::GetExecution()
    {
        // The reference returned stays valid only until the execution is replaced or dropped,
        // since it carries no share of its own.
        if (std::shared_ptr<Execution> current = GetSharedExecution(); nullptr != current)
        {
            return *current;
        }
        std::shared_ptr<Execution> made;
        const DSI::PushedParamMode mode = m_executor->GetPushedParamMode();
        switch (mode)
        {
            case DSI::PUSH_PARAMS_BEFORE_EXECUTE:
                made = std::make_shared<ClassicExecution>(m_statement, *m_executor, m_isAutoIPD);
                break;
            case DSI::PUSH_PARAMS_DURING_EXECUTE:
                made = std::make_shared<StreamingExecution>(m_statement, *m_executor, m_isAutoIPD);
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(mode));
        }
        Execution& result = *made;
        SetExecution(std::move(made));
        return result;
    }

    void PreparedQueryExecutor::DropExecution()
    {
        m_results.reset();
        m_isFirstResultASet.reset();
        if (std::shared_ptr<Execution> current = GetSharedExecution(); nullptr != current)
        {
            // The flag is accumulated, not assigned: ReleaseResults followed by ResetExecution
            // drops twice, and the second drop must not lose a cancel noted by the first.
            m_needsClearCancel = m_needsClearCancel || current->NeedsClearCancel();
            // Giving up the local share first lets SetExecution end the execution, unless a cancel
            // still holds one.
            current.reset();
            SetExecution(nullptr);
        }
    }

    void PreparedQueryExecutor::ReleaseResults()
    {
        DropExecution();
        m_executor->ReleaseResults();
    }

    void PreparedQueryExecutor::ResetExecution()
    {
        DropExecution();
        // Checked after the drop, which may have just raised the flag, and before a new execution
        // is made. ReleaseResults does not clear a cancel, so the flag waits for this call.
        if (m_needsClearCancel)
        {
            m_executor->ClearCancel();
            m_needsClearCancel = false;
        }
        GetExecution();
    }

    void PreparedQueryExecutor::TakeResults(SQLRETURN in_code, std::unique_ptr<DSI::IResults> in_results)
    {
        // SQL_NO_DATA counts as a completed execution and must bring results too; other codes must
        // bring none and leave the members as they were.
        if ((SQL_SUCCESS == in_code) || (SQL_SUCCESS_WITH_INFO == in_code) || (SQL_NO_DATA == in_code))
        {
            KELVO_ASSERT_MSG(nullptr != in_results, "%s", "!results.IsNull()");
            m_results = std::move(in_results);
            // Recorded now because MoveToNextResult later changes the current result. If a row
            // count comes first and a result set second, the answer stays false after moving on.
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
        // No context yet means values are still owed by the application; the execution is kept so
        // that the following calls can continue it.
        if (nullptr == context)
        {
            return SQL_NEED_DATA;
        }
        std::unique_ptr<DSI::IResults> results;
        const SQLRETURN code = execution.Execute(context, results);
        TakeResults(code, std::move(results));
        return code;
    }

    bool PreparedQueryExecutor::GetNextNeedDataPtr(SQLPOINTER& out_token)
    {
        std::shared_ptr<Execution> execution = RequireExecution();
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        // The APD's lock before the IPD's, as everywhere both are held.
        Support::CriticalSectionLock apdLock(apd.GetLock());
        Support::CriticalSectionLock ipdLock(ipd.GetLock());
        SQLULEN* const processed = ipd.GetHeader().GetRowsProcessedPtr();
        ExecutionContextFactory& factory = execution->GetContextFactory();
        PushedParamConverter& converter = execution->GetPushedParamConverter();
        // Without a context, the factory is still collecting values it needs for conversion. As
        // long as the converter has received no piece, the search is not advanced and the
        // factory's present parameter is answered; afterwards it moves on. When that search finds
        // nothing, the same call goes on to the pushed parameters below.
        if (nullptr == factory.GetExistingContext())
        {
            const bool found = !converter.HasReceivedPiece() || factory.ContinueNeedDataSearch();
            if (found)
            {
                out_token = apd.GetRecord(factory.GetNeedDataParam()).GetDataPtr();
                if (nullptr != processed)
                {
                    *processed = factory.GetNeedDataApplicationRow();
                }
                return true;
            }
        }
        if (execution->FindNextNeedDataParam())
        {
            const PushedParamCoordinate& coordinate = converter.GetCurrentCoordinate();
            out_token = apd.GetRecord(coordinate.Param).GetDataPtr();
            // If the second of three application sets is ignored, the second set of the data
            // source is the application's third, hence the mapping. The pointer is null when the
            // application asked for no count.
            if (nullptr != processed)
            {
                // The application counts its rows, ignored ones included, as when the
                // converted values were asked for.
                *processed = factory.GetParameterSets().MapDSIIParameterSetToApplicationParameterSetStrict(coordinate.ParamSet);
            }
            return true;
        }
        // Reached when neither search finds a parameter; false tells the caller that
        // CompleteExecution is next.
        converter.OnAllPiecesSent();
        out_token = nullptr;
        return false;
    }

    void PreparedQueryExecutor::PutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator)
    {
        std::shared_ptr<Execution> execution = RequireExecution();
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        // The APD's lock before the IPD's, as everywhere both are held.
        Support::CriticalSectionLock apdLock(apd.GetLock());
        Support::CriticalSectionLock ipdLock(ipd.GetLock());
        ExecutionContextFactory& factory = execution->GetContextFactory();
        PushedParamConverter& converter = execution->GetPushedParamConverter();
        // The same test as in GetNextNeedDataPtr: with a context the piece goes straight to the
        // executor, without one it is kept in the factory's data for the conversion.
        if (nullptr != factory.GetExistingContext())
        {
            PushSink sink(*m_executor);
            converter.PutData(in_data, in_lengthOrIndicator, sink);
            return;
        }
        PreConvertedSink sink(factory.GetPreConvertedData());
        converter.PutData(in_data, in_lengthOrIndicator, sink);
    }

    SQLRETURN PreparedQueryExecutor::CompleteExecution()
    {
        std::shared_ptr<Execution> execution = RequireExecution();
        // Unlike Execute, this expects the context to exist already, so the need-data calls must
        // have run to their end.
        ExecutionContext* const context = execution->GetContextFactory().GetExistingContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "Should never get here.");
        std::unique_ptr<DSI::IResults> results;
        const SQLRETURN code = execution->CompleteExecution(context, results);
        TakeResults(code, std::move(results));
        return code;
    }

    void PreparedQueryExecutor::CancelExecute(bool in_running)
    {
        // A cancel from another thread holds its own share: the running call may replace
        // or drop the execution meanwhile.
        std::shared_ptr<Execution> execution = GetSharedExecution();
        // Without an execution only a running call leaves something to cancel, and the executor is
        // told directly.
        if (nullptr == execution)
        {
            if (in_running)
            {
                m_executor->CancelExecute();
            }
            return;
        }
        // The results of a completed execution read its context: the execution stays with
        // them until the next execution replaces both.
        if (execution->Cancel(in_running) && !in_running && (nullptr == m_results))
        {
            // The executor was told to cancel: the next execution clears that first.
            m_needsClearCancel = execution->NeedsClearCancel();
            // Dropped only when idle and without results; a running call still uses its execution.
            // After this, RequireExecution asserts until GetExecution makes a new one.
            SetExecution(nullptr);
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
        // Empty before a completed execution and again after DropExecution, in which case the
        // prepared metadata decides: non-null means columns.
        if (m_isFirstResultASet.has_value())
        {
            return *m_isFirstResultASet;
        }
        return nullptr != m_executor->GetPrepareMetadata();
    }
}
