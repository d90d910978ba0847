#include "DSI/IStatement.h"

#include <sys/types.h>

#include <utility>

#include "DSI/BatchResult.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIException.h"
#include "DSI/DSIResultsReader.h"
#include "DSI/EmptyParamSetIter.h"
#include "DSI/EmptyParamSetStatusSet.h"
#include "DSI/IConnection.h"
#include "DSI/IDataEngine.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "DSI/InterceptingWarningListener.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

// A log line of the batch; a failure to write it is reported and otherwise ignored.
#define KELVO_BATCH_LOG(in_log, in_level, ...)                                                  \
    do                                                                                          \
    {                                                                                           \
        if ((nullptr != (in_log)) && (::Kelvo::Support::LOG_OFF != (in_level)))                 \
        {                                                                                       \
            try                                                                                 \
            {                                                                                   \
                (in_log)->Log((in_level), "Kelvo::DSI", "IStatement", "ExecuteBatch", __VA_ARGS__); \
            }                                                                                   \
            catch (...)                                                                         \
            {                                                                                   \
                /* A failing log must not replace what the caller is doing; the trace keeps it. */ \
                KELVO_LOG_CURRENT_EXCEPTION((in_log), "Kelvo::DSI", "IStatement");              \
            }                                                                                   \
        }                                                                                       \
    } while (0)

namespace Kelvo::DSI
{
    using Support::ErrorException;
    using Support::LogLevel;

    namespace
    {
        [[noreturn]] void ThrowBatchError(const char16_t* in_key)
        {
            KELVO_THROW(DSIException(kelvo_wstring(in_key), {}));
        }

        // The single result of a batch text: its kind and, when known, its row count.
        BatchResultKind ProcessResults(
            IQueryExecutor& in_executor,
            EmptyParamSetStatusSet& in_statusSet,
            InterceptingWarningListener& in_interceptor,
            std::uint64_t& out_rowCount)
        {
            std::unique_ptr<DSIResultsReader> results;
            std::int32_t resultsKind = 0;
            in_executor.GetResults(results, resultsKind);
            KELVO_ASSERT_MSG(results, "%s", "!results.IsNull()");

            IResult* const first = results->Next();
            if (nullptr == first)
            {
                ThrowBatchError(Support::MessageKeys::ExecuteBatchNoResults);
            }
            if (RESULT_SET == first->GetResultType())
            {
                ThrowBatchError(Support::MessageKeys::ExecuteBatchResultSet);
            }

            BatchResultKind kind = ERRORS;
            if (!in_interceptor.HasPending())
            {
                std::uint64_t rowCount = 0;
                if (first->GetRowCount(rowCount))
                {
                    out_rowCount = rowCount;
                    kind = KNOWN_ROWCOUNT;
                }
                else
                {
                    kind = UNKNOWN_ROWCOUNT;
                }
            }

            if (nullptr != results->Next())
            {
                ThrowBatchError(Support::MessageKeys::ExecuteBatchMultipleResults);
            }

            const ParameterSetStatus status = in_statusSet.GetStatus(1);
            KELVO_TRACE(4, "Parameter set status: %d", static_cast<int>(status));
            if ((PARAM_SET_ERROR == status) && !in_interceptor.HasPending())
            {
                ThrowBatchError(Support::MessageKeys::ExecuteBatchUnknownError);
            }
            return kind;
        }

        // Runs one text; every failure becomes a pending error of the text.
        BatchResultKind ExecuteStatementForBatch(
            IStatement& in_statement,
            const kelvo_wstring& in_text,
            InterceptingWarningListener& in_interceptor,
            std::uint64_t& out_rowCount)
        {
            out_rowCount = 0;
            try
            {
                std::unique_ptr<IDataEngine> engine = in_statement.CreateDataEngine();
                KELVO_ASSERT(engine);
                engine->SetInternalFlag();
                std::unique_ptr<IQueryExecutor> executor = engine->Prepare(in_text, false);
                KELVO_ASSERT(executor);

                if (0 != executor->GetNumParams())
                {
                    ThrowBatchError(Support::MessageKeys::ExecuteBatchParameters);
                }

                EmptyParamSetStatusSet statusSet;
                EmptyParamSetIter inputParameters;
                EmptyParamSetIter outputParameters;

                const PushedParamMode mode = executor->GetPushedParamMode();
                if (PUSH_PARAMS_DURING_EXECUTE != mode)
                {
                    executor->FinalizePushedParamData();
                }
                executor->Execute(&in_interceptor, &inputParameters, &outputParameters, &statusSet);
                if (PUSH_PARAMS_DURING_EXECUTE == mode)
                {
                    std::uint32_t paramSet = 0;
                    std::uint16_t param = 0;
                    KELVO_ASSERT_MSG(
                        !executor->GetNextPushedParamRequested(paramSet, param),
                        "%s",
                        "A query without parameters may not return true from "
                        "IQueryExecutor::GetNextPushedParamRequested()");
                    executor->FinalizePushedParamData();
                }
                return ProcessResults(*executor, statusSet, in_interceptor, out_rowCount);
            }
            catch (...)
            {
                in_interceptor.AddPending(ErrorException::GetCurrentExceptionAsErrorException());
                return ERRORS;
            }
        }
    }

    IStatement::IStatement() = default;

    IStatement::~IStatement() = default;

    std::unique_ptr<IBatchResult> IStatement::ExecuteBatch(const std::vector<kelvo_wstring>& in_statements)
    {
        auto result = std::make_unique<BatchResult>(in_statements.size());

        IConnection* const connection = GetParentConnection();
        KELVO_ASSERT(connection);
        IEnvironment* const environment = connection->GetParentEnvironment();
        KELVO_ASSERT(environment);
        IDriver* const driver = environment->GetParentDriver();
        KELVO_ASSERT(driver);
        const bool stopOnError = 0 != (connection->GetProperty(DSI_CONN_STOP_ON_ERROR)->GetUInt32Value() & 1U);
        const bool toNativeSQL = 1 == driver->GetProperty(DSI_DRIVER_BATCH_TO_NATIVE_SQL)->GetInt32Value();
        const LogLevel queryLogLevel =
            static_cast<LogLevel>(driver->GetProperty(DSI_DRIVER_LOG_QUERY_AT_PREPARE)->GetInt32Value());
        Support::ILogger* const log = GetLog();

        if (!m_interceptor)
        {
            m_interceptor = std::make_unique<InterceptingWarningListener>(this);
        }
        m_interceptor->Attach();
        try
        {
            bool stop = false;
            for (std::size_t position = 0; (position < in_statements.size()) && !stop; ++position)
            {
                kelvo_wstring text = in_statements[position];
                if (toNativeSQL)
                {
                    KELVO_BATCH_LOG(
                        log, queryLogLevel, "Query before IConnection::ToNativeSql: %s", text.GetAsUTF8().c_str());
                    kelvo_wstring nativeText;
                    connection->ToNativeSQL(text, nativeText);
                    text = std::move(nativeText);
                }
                KELVO_BATCH_LOG(log, queryLogLevel, "Executing query: %s", text.GetAsUTF8().c_str());

                std::uint64_t rowCount = 0;
                const BatchResultKind kind = ExecuteStatementForBatch(*this, text, *m_interceptor, rowCount);
                KELVO_BATCH_LOG(
                    log,
                    Support::LOG_DEBUG,
                    "Result for statement %zd is %s(%llu)",
                    static_cast<ssize_t>(position),
                    BatchResult::ResultToString(kind),
                    static_cast<unsigned long long>(rowCount));

                if (ERRORS == kind)
                {
                    result->AddErrors(m_interceptor->TakePending());
                    stop = stopOnError;
                }
                else
                {
                    result->AddRowCount(kind, rowCount);
                }
                // Errors posted after the text's outcome was decided go to the statement.
                m_interceptor->ForwardPending();
            }
        }
        catch (...)
        {
            // The statement gets its own listener back before the failure leaves.
            m_interceptor->Detach();
            KELVO_RETHROW();
        }
        m_interceptor->Detach();
        result->Finish();
        return result;
    }
}
