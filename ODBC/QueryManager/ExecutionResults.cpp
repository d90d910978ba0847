#include "ODBC/QueryManager/ExecutionResults.h"

#include <algorithm>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIResultsReader.h"
#include "DSI/IConnection.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "DSI/IStatement.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/OutputParamSetIter.h"
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/QueryManager/ExecutionContextFactory.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* EXECUTION_RESULTS_NAMESPACE = "Kelvo::ODBC";

        /// The operation an invalid-operation error names (a parameter, not a message key).
        constexpr const char* EXECUTION_RESULTS_RESET_OPERATION = "Reset";

        [[noreturn]] void ThrowResetNotSupported(int in_line)
        {
            using namespace Support;
            KELVO_THROW(InvalidOperationException(
                SupportError(KV_ERR_INVALID_OPR),
                {LocalizableString(kelvo_wstring::CreateFromUTF8(EXECUTION_RESULTS_RESET_OPERATION)),
                 LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 LocalizableString(FileError::Decimal(static_cast<std::int64_t>(in_line)))}));
        }

        void PublishProcessedCount(Statement& in_statement, std::uint32_t in_count)
        {
            if (SQLULEN* const processed = in_statement.GetImplicitIPD().GetHeader().GetRowsProcessedPtr(); nullptr != processed)
            {
                *processed = in_count;
            }
        }

        /// Logs at ERROR for CheckExecutionFailed; the log never decides the outcome.
        void LogExecutionFailure(Statement& in_statement, const char* in_text)
        {
            try
            {
                KELVO_LOG_ERROR(in_statement.GetLog(), EXECUTION_RESULTS_NAMESPACE, "QueryExecutor", "%s", in_text);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "ERROR_LOG");
            }
        }
    }

    ZeroRowCountResult::ZeroRowCountResult() : DSI::DSIRowCountResult(0)
    {
    }

    ExecutionResults::RowCountResult::RowCountResult(DSI::IResult& in_rowCountResult)
        : m_function(in_rowCountResult.GetDynamicFunction())
    {
        KELVO_ASSERT_MSG(DSI::ROW_COUNT == in_rowCountResult.GetResultType(), "%s", "ROW_COUNT == in_rowCountResult.GetResultType()");
        std::uint64_t rowCount = 0;
        KELVO_ASSERT_MSG(
            in_rowCountResult.GetRowCount(rowCount) && !rowCount, "%s", "in_rowCountResult.GetRowCount(rowCount) && !rowCount");
    }

    IQueryExecutorResultsToIResults::IQueryExecutorResultsToIResults(
        std::unique_ptr<DSI::DSIResultsReader> in_reader,
        Support::IWarningListener* in_listener,
        ExecutionContext& in_context,
        Statement& in_statement,
        DSI::IResult* in_current,
        std::uint32_t* io_processedCount)
        : m_reader(std::move(in_reader)),
          m_listener(in_listener),
          m_context(in_context),
          m_statement(in_statement),
          m_current(in_current),
          m_processedCount(io_processedCount)
    {
    }

    IQueryExecutorResultsToIResults::~IQueryExecutorResultsToIResults() = default;

    bool IQueryExecutorResultsToIResults::GetCurrentParamSet(std::uint32_t& out_paramSet)
    {
        return m_reader->GetCurrentParamSet(out_paramSet);
    }

    std::uint64_t IQueryExecutorResultsToIResults::GetResultCount()
    {
        std::uint64_t count = 0;
        return m_reader->GetResultCount(count) ? count : 1;
    }

    bool IQueryExecutorResultsToIResults::Next()
    {
        if (nullptr != m_current)
        {
            AppDescriptor& apd = m_statement.GetCurrentAPD();
            ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
            OutputParamSetIter& output = *m_context.m_outputIter;
            try
            {
                Support::CriticalSectionLock apdLock(apd.GetLock());
                Support::CriticalSectionLock ipdLock(ipd.GetLock());
                output.SetAPD(&apd);
                m_context.m_statusSet->AttachStatusArray(ipd);
                m_current = m_reader->Next(m_listener, &output, m_context.m_statusSet.get());
                output.SetAPD(nullptr);
            }
            catch (...)
            {
                output.SetAPD(nullptr);
                KELVO_RETHROW_TRACE();
                throw;
            }
            if (nullptr != m_current)
            {
                return true;
            }
        }
        *m_processedCount = m_context.m_statusSet->GetNumProcessed();
        return false;
    }

    void IQueryExecutorResultsToIResults::Reset()
    {
        ThrowResetNotSupported(__LINE__);
    }

    ExecutionResults::ExecutionResults(Statement& in_statement, std::uint32_t in_totalParamSets)
        : m_statement(in_statement), m_totalParamSets(in_totalParamSets)
    {
    }

    ExecutionResults::~ExecutionResults() = default;

    DSI::IResult* ExecutionResults::CacheRowcountResults(
        DSI::DSIResultsReader& in_reader,
        ExecutionContext& in_context,
        Support::IWarningListener* in_listener)
    {
        DSI::IResult* result = in_reader.Next(in_listener, in_context.m_outputIter.get(), in_context.m_statusSet.get());
        while (nullptr != result)
        {
            if (DSI::ROW_COUNT != result->GetResultType())
            {
                KELVO_ASSERT_MSG(DSI::RESULT_SET == result->GetResultType(), "%s", "RESULT_SET == currResult->GetResultType()");
                return result;
            }
            std::uint64_t rowCount = 0;
            if (!result->GetRowCount(rowCount) || (0 != rowCount))
            {
                return result;
            }
            m_cache.emplace_back(*result);
            result = in_reader.Next(in_listener, in_context.m_outputIter.get(), in_context.m_statusSet.get());
        }
        KELVO_ASSERT_MSG(
            nullptr == in_reader.Next(in_listener, in_context.m_outputIter.get(), in_context.m_statusSet.get()),
            "%s",
            "Should have no more results once Next() returns NULL.");
        return nullptr;
    }

    SQLRETURN ExecutionResults::Initialize(ExecutionContext& in_context, DSI::IQueryExecutor& in_executor)
    {
        std::unique_ptr<DSI::DSIResultsReader> reader;
        std::int32_t kind = 0;
        in_executor.GetResults(reader, kind);
        SQLRETURN code = SQL_SUCCESS;
        switch (kind)
        {
            case 0:
                CheckAndSetSingleParamSetStatus(in_context, m_statement);
                if (CheckExecutionFailed(in_context, m_statement, m_totalParamSets))
                {
                    return SQL_ERROR;
                }
                if (in_context.m_statusSet->HasFailedSet())
                {
                    // Some sets failed and others went through: the application must learn of
                    // the failures from the status array and the diagnostics.
                    code = SQL_SUCCESS_WITH_INFO;
                }
                break;
            case 1:
                m_isStatusCheckDeferred = true;
                break;
            case 2:
                m_isStatusCheckDeferred = true;
                code = SQL_SUCCESS_WITH_INFO;
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(kind));
        }
        KELVO_ASSERT_MSG(nullptr != reader, "%s", "results reader");
        Support::IWarningListener* const listener = m_statement.GetDSIStatement().GetWarningListener();
        DSI::IResult* const first = CacheRowcountResults(*reader, in_context, listener);
        m_wrapper = std::make_unique<IQueryExecutorResultsToIResults>(
            std::move(reader), listener, in_context, m_statement, first, &m_processedCount);
        if (!m_cache.empty())
        {
            std::reverse(m_cache.begin(), m_cache.end());
            m_rowCountResult.SetDynamicFunction(m_cache.back().m_function);
        }
        if (nullptr != first)
        {
            m_state = STATE_REAL_RESULT_FOLLOWS;
            return code;
        }
        m_state = STATE_NO_REAL_RESULT;
        if (m_isStatusCheckDeferred)
        {
            CheckAndSetSingleParamSetStatus(in_context, m_statement);
            m_isStatusCheckDeferred = false;
        }
        const bool isODBC2 = (SQL_OV_ODBC2 == m_statement.GetConnection().GetEnvironmentODBCVersion());
        if (!in_context.m_statusSet->HasFailedSet() && (!isODBC2 || m_cache.empty()))
        {
            return SQL_NO_DATA;
        }
        return code;
    }

    DSI::IResult* ExecutionResults::GetCurrentResult()
    {
        if (!m_cache.empty())
        {
            return &m_rowCountResult;
        }
        return (STATE_REAL_RESULT_FOLLOWS == m_state) ? m_wrapper->GetCurrentResult() : nullptr;
    }

    bool ExecutionResults::GetCurrentParamSet(std::uint32_t& out_paramSet)
    {
        return m_wrapper->GetCurrentParamSet(out_paramSet);
    }

    std::uint64_t ExecutionResults::GetResultCount()
    {
        return m_wrapper->GetResultCount();
    }

    bool ExecutionResults::Next()
    {
        const std::size_t cached = m_cache.size();
        if (cached > 0)
        {
            m_cache.pop_back();
        }
        if (!m_cache.empty())
        {
            m_rowCountResult.SetDynamicFunction(m_cache.back().m_function);
            return true;
        }
        if (STATE_NO_REAL_RESULT == m_state)
        {
            return false;
        }
        if (1 == cached)
        {
            // The result that followed the row counts becomes current.
            return true;
        }
        if (m_wrapper->Next())
        {
            return true;
        }
        m_state = STATE_NO_REAL_RESULT;
        if (m_isStatusCheckDeferred)
        {
            PublishProcessedCount(m_statement, m_processedCount);
        }
        return false;
    }

    void ExecutionResults::Reset()
    {
        ThrowResetNotSupported(__LINE__);
    }

    void CheckAndSetSingleParamSetStatus(ExecutionContext& in_context, Statement& in_statement)
    {
        ParameterSetStatusSet& statusSet = *in_context.m_statusSet;
        if ((1 == statusSet.GetStatusSetCount()) && (DSI::PARAM_SET_UNUSED == statusSet.GetStatus(1)))
        {
            KELVO_LOG_DEBUG(
                in_statement.GetLog(),
                EXECUTION_RESULTS_NAMESPACE,
                "QueryExecutor",
                "%s",
                "SingleParameterSet status not set. Assuming DSI_PARAMSET_SUCCESS.");
            statusSet.SetStatus(1, DSI::PARAM_SET_SUCCESS);
        }
        PublishProcessedCount(in_statement, statusSet.GetNumProcessed());
    }

    bool CheckExecutionFailed(ExecutionContext& in_context, Statement& in_statement, std::uint32_t in_totalParamSets)
    {
        ParameterSetStatusSet& statusSet = *in_context.m_statusSet;
        if ((SQL_OV_ODBC2 == in_statement.GetConnection().GetEnvironmentODBCVersion()) && statusSet.HasFailedSet())
        {
            LogExecutionFailure(in_statement, "One or more parameter sets failed in ODBC 2.x mode, considering an error...");
            return true;
        }
        if (statusSet.IsEmpty() || statusSet.HasSucceededSet())
        {
            return false;
        }
        const Support::SharedAttributeData maskValue =
            in_statement.GetConnection().GetDSIConnection().GetProperty(DSI::DSI_CONN_ODBC_PARAMSET_EXECUTION_ERROR_BEHAVIOUR);
        const std::uint32_t mask = (nullptr == maskValue) ? 0 : maskValue->GetUInt32Value();
        const bool isMultiSet = ((0 != (mask & 1)) || (statusSet.GetStatusSetCount() > 1)) && (in_totalParamSets > 1);
        if (isMultiSet)
        {
            if (0 != (mask & 2))
            {
                return false;
            }
            LogExecutionFailure(in_statement, "No parameter sets succeeded for multi-parameter-set execution, considering an error...");
        }
        else
        {
            if (0 != (mask & 4))
            {
                return false;
            }
            LogExecutionFailure(in_statement, "No parameter sets succeeded for non-multi-parameter-set execution, considering an error...");
        }
        DiagManager& diagnostics = in_statement.GetDiagManager();
        if (!diagnostics.HasError() && !diagnostics.HasWarning())
        {
            diagnostics.PostError(Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::NoParamSetSuccessInCurrExec)));
        }
        return true;
    }

    SQLRETURN MakeExecutionResults(
        ExecutionContext& in_context,
        const ParameterSets& in_paramSets,
        DSI::IQueryExecutor& in_executor,
        Statement& in_statement,
        std::unique_ptr<DSI::IResults>& out_results)
    {
        auto results = std::make_unique<ExecutionResults>(in_statement, in_paramSets.GetTotalNumParameterSets());
        const SQLRETURN code = results->Initialize(in_context, in_executor);
        in_context.m_outputIter->SetAPD(nullptr);
        if (SQL_ERROR == code)
        {
            out_results.reset();
        }
        else
        {
            out_results = std::move(results);
        }
        return code;
    }
}
