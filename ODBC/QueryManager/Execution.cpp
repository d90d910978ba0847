#include "ODBC/QueryManager/Execution.h"

#include "DSI/IConnection.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResults.h"
#include "DSI/ParameterExceptions.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/InputParamSetIter.h"
#include "ODBC/DataProcessing/OutputParamSetIter.h"
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/QueryManager/ExecutionResults.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        /// Keeps the parameter sets registered as the diagnostics' row mapper while the data
        /// source runs, and always takes them away again.
        class ParameterSetMapperRegistration
        {
        public:
            ParameterSetMapperRegistration(DiagManager& in_diagManager, ParameterSets& in_sets)
                : m_diagManager(in_diagManager), m_sets(in_sets)
            {
                m_diagManager.RegisterParameterSetMapper(&m_sets);
            }

            ~ParameterSetMapperRegistration()
            {
                m_diagManager.UnregisterParameterSetMapper(&m_sets);
            }

            ParameterSetMapperRegistration(const ParameterSetMapperRegistration&) = delete;
            ParameterSetMapperRegistration& operator=(const ParameterSetMapperRegistration&) = delete;

        private:
            DiagManager& m_diagManager;
            ParameterSets& m_sets;
        };
    }

    Execution::Execution(Statement& in_statement, DSI::IQueryExecutor& in_executor, bool in_isAutoIPD)
        : m_statement(in_statement), m_executor(in_executor), m_contextFactory(in_statement, in_executor)
    {
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        if (SQLULEN* const processed = ipd.GetHeader().GetRowsProcessedPtr(); nullptr != processed)
        {
            *processed = 0;
        }
        const std::uint16_t numParams = m_contextFactory.GetNumParams();
        m_statement.GetCurrentAPD().CheckBoundRecords(numParams);
        ipd.CheckBoundRecords(numParams);
        if (!in_isAutoIPD && (numParams > 0))
        {
            ipd.UpdateParameters(m_executor, numParams);
        }
        CheckForIllegalConversionAndInitEncodings(numParams);
    }

    Execution::~Execution() = default;

    bool Execution::Cancel(bool in_running)
    {
        if (in_running)
        {
            m_executor.CancelExecute();
        }
        return !in_running;
    }

    void Execution::CheckForIllegalConversionAndInitEncodings(std::uint16_t in_numParams)
    {
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        const Support::TypeConversionInfo* const conversions =
            m_statement.GetConnection().GetDSIConnection().GetTypeConversionInfo();
        KELVO_ASSERT_MSG(nullptr != conversions, "%s", "conversions");
        for (std::uint16_t param = 1; param <= in_numParams; ++param)
        {
            if (!apd.HasRecord(param) || (apd.GetHeader().GetCount() < param))
            {
                KELVO_THROW(ErrorException(Support::DIAG_WRONG_COUNT_FIELD, Support::ODBC_ERROR, kelvo_wstring(u"DescRecNotSeq")));
            }
            if (!ipd.HasRecord(param))
            {
                KELVO_THROW(ODBCInternalException(kelvo_wstring(u"DescRecNotFound")));
            }
            AppDescriptorRecord& apdRecord = apd.GetRecord(param);
            ImplParamDescriptorRecord& ipdRecord = ipd.GetOrCreateRecord(param);
            apdRecord.ResolveDefaultEncoding(ipdRecord.GetMetadata());
            const std::int16_t cType = apdRecord.GetCTypeMetadata().GetCType();
            const std::int16_t sqlType = ipdRecord.GetMetadata().GetSqlType();
            bool convertible = true;
            switch (ipdRecord.GetParameterType())
            {
                case SQL_PARAM_INPUT:
                case SQL_PARAM_INPUT_OUTPUT:
                    convertible = conversions->CanConvertCToSql(cType, sqlType);
                    break;
                case SQL_PARAM_OUTPUT:
                    convertible = conversions->CanConvertSqlToC(sqlType, cType);
                    break;
                default:
                    break;
            }
            if (!convertible)
            {
                KELVO_THROW(ErrorException(
                    Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, Support::ODBC_ERROR, kelvo_wstring(u"DataConvNotSupported"), 0, param));
            }
        }
    }

    void Execution::UpdateParamsProcessed()
    {
        ExecutionContext* const context = m_contextFactory.GetExistingContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "result");
        if (SQLULEN* const processed = m_statement.GetImplicitIPD().GetHeader().GetRowsProcessedPtr(); nullptr != processed)
        {
            *processed = context->m_statusSet->GetNumProcessed();
        }
    }

    void Execution::RunDSIExecute(ExecutionContext& in_context, bool in_finalizeFirst, const char* in_className, const char* in_function)
    {
        try
        {
            ParameterSetMapperRegistration registration(m_statement.GetDiagManager(), m_contextFactory.GetParameterSets());
            if (in_finalizeFirst)
            {
                m_executor.FinalizePushedParamData();
            }
            m_executor.Execute(
                &m_statement.GetDiagManager(),
                in_context.m_inputIter.get(),
                in_context.m_outputIter.get(),
                in_context.m_statusSet.get());
        }
        catch (const DSI::BadDefaultParamException& e)
        {
            KELVO_THROW(ErrorException(
                Support::DIAG_INVALID_DFLT_PARAM, e.GetLocalizableDiagnostic(), e.GetRowNumber(), e.GetColumnNumber()));
        }
        catch (...)
        {
            try
            {
                Support::LogCurrentException(m_statement.GetLog(), __FILE__, "Kelvo::ODBC", in_className, in_function, __LINE__);
            }
            catch (...)
            {
                KELVO_TRACE(1, "%s", "Exception thrown during EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            }
            UpdateParamsProcessed();
            throw;
        }
    }

    SQLRETURN ClassicExecution::Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        // Data-at-execution values are refused before a context exists, so none is left to
        // wait for here.
        return CompleteExecution(in_context, out_results);
    }

    SQLRETURN ClassicExecution::CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        KELVO_ASSERT_MSG(nullptr != in_context, "%s", "Should never get here.");
        RunDSIExecute(*in_context, true, "ClassicQueryExecutor", "DoCompleteExecution");
        return MakeExecutionResults(*in_context, m_contextFactory.GetParameterSets(), m_executor, m_statement, out_results);
    }

    StreamingExecution::~StreamingExecution()
    {
        StopExecution();
    }

    void StreamingExecution::StopExecution() noexcept
    {
        if (!m_isExecuting)
        {
            return;
        }
        m_isExecuting = false;
        try
        {
            m_executor.CancelExecute();
        }
        catch (...)
        {
            // The data source broke its promise not to throw; the execution ends all the same.
            KELVO_ERROR_TRACE();
        }
    }

    void StreamingExecution::BeginExecution(ExecutionContext& in_context)
    {
        RunDSIExecute(in_context, false, "StreamingQueryExecutor", "Execute");
        m_isExecuting = true;
    }

    SQLRETURN StreamingExecution::Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        KELVO_ASSERT_MSG(nullptr != in_context, "%s", "Should never get here.");
        if (!m_isExecuting)
        {
            BeginExecution(*in_context);
        }
        // Data-at-execution values are refused before a context exists, so the data source
        // asks for none: the execution completes at once.
        return CompleteExecution(in_context, out_results);
    }

    SQLRETURN StreamingExecution::CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        KELVO_ASSERT_MSG(nullptr != in_context, "%s", "Should never get here.");
        m_executor.FinalizePushedParamData();
        m_isExecuting = false;
        return MakeExecutionResults(*in_context, m_contextFactory.GetParameterSets(), m_executor, m_statement, out_results);
    }
}
