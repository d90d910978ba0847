// Statement execution of the service client: sending, polling until the operation ends,
// direct results, the untranslated fall back, reconnection, cancellation and transactions.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <sys/socket.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <thrift/TApplicationException.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "HiveClient/ITolvaDriverServices.h"
#include "DriverCommon/TolvaSettings.h"
#include "DriverCommon/ITolvaTelemetryHandler.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "HiveClient/TolvaArrowRowSetBuffer.h"
#include "HiveClient/TolvaCancelCourier.h"
#include "HiveClient/ITolvaStatementLimits.h"
#include "HiveClient/TolvaFetchHeartbeatHandler.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaReplyCheckingProtocol.h"
#include "HiveClient/RESTAction.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaStagingPaths.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaMessageText.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaUtils.h"
#include "shared-thriftextension/Source/Utils/TETCLIServiceUtils.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* EXECUTE_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* EXECUTE_LOG_CLASS = "QOTCLIServiceClient";
        /// The cancel thread looks for the operation handle this often.
        constexpr std::chrono::milliseconds EXECUTE_CANCEL_HANDLE_CHECK{100};

        [[noreturn]] void ExecuteThrow(Support::DiagState in_state, const char16_t* in_key, const std::string& in_parameter)
        {
            throw Support::ErrorException(in_state, 100, kelvo_wstring(in_key),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_parameter))});
        }

        [[noreturn]] void ExecuteThrow(Support::DiagState in_state, const char16_t* in_key)
        {
            throw Support::ErrorException(in_state, 100, kelvo_wstring(in_key));
        }

        std::uint64_t ExecuteSteadyMilliseconds()
        {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
        }

        /// The cancel time-out in milliseconds.
        std::uint64_t CancelTimeoutMs(const TolvaSettings& in_settings)
        {
            return static_cast<std::uint64_t>(in_settings.m_cancelTimeout) * 1000;
        }

        /// An operation state that is still on its way to a final one.
        bool ExecuteIsRunningState(thrift::TOperationState::type in_state)
        {
            return (thrift::TOperationState::INITIALIZED_STATE == in_state) ||
                   (thrift::TOperationState::RUNNING_STATE == in_state) || (thrift::TOperationState::PENDING_STATE == in_state);
        }

        /// The state's name; a state the service does not know prints as its number.
        std::string ExecuteStateName(thrift::TOperationState::type in_state)
        {
            const auto found = thrift::_TOperationState_VALUES_TO_NAMES.find(in_state);
            if (found == thrift::_TOperationState_VALUES_TO_NAMES.end())
            {
                return "UNKNOWN(" + std::to_string(static_cast<int>(in_state)) + ")";
            }
            return found->second;
        }

        /// The statement's SQL_ATTR_MAX_ROWS, when the application set it.
        std::optional<std::uint64_t> ExecuteMaxRows(DSI::IStatement* in_statement)
        {
            const auto* const limits = dynamic_cast<const ITolvaStatementLimits*>(in_statement);
            if ((nullptr == limits) || !limits->IsMaxRowsSet())
            {
                return std::nullopt;
            }
            const Support::SharedAttributeData value = in_statement->GetProperty(DSI::DSI_STMT_MAX_ROWS);
            if (nullptr == value)
            {
                return std::nullopt;
            }
            return static_cast<std::uint64_t>(value->GetUIntNativeValue());
        }

        /// Logs the exception being handled as a failed heartbeat; call only inside a catch.
        void ExecuteLogHeartbeatError(Support::ILogger* in_logger)
        {
            constexpr const char* format = "An error occurred while attempting to send a fetch heartbeat. Error detail: %s";
            try
            {
                throw;
            }
            catch (const Support::ErrorException& e)
            {
                KELVO_LOG_WARNING(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, format,
                                  e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8().c_str());
            }
            catch (const std::exception& e)
            {
                KELVO_LOG_WARNING(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, format, e.what());
            }
            catch (...)
            {
                // A missed heartbeat is retried at the next interval; the fetch itself reports a lost operation.
                KELVO_LOG_WARNING(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s",
                                  "An unknown error occurred while attempting to send a fetch heartbeat.");
            }
        }
    }

    void TolvaTCLIServiceClient::SetExecutionClock(ExecutionClock in_clock)
    {
        m_executionClock = std::move(in_clock);
    }

    std::uint64_t TolvaTCLIServiceClient::ExecutionNowMs() const
    {
        return m_executionClock ? m_executionClock() : ExecuteSteadyMilliseconds();
    }

    void TolvaTCLIServiceClient::Execute(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        TolvaHS2AutoQueryExecutionContext& context = AsHS2Context(io_context);
        if (context.m_isExecuted)
        {
            return;
        }
        if (context.GetStatementText().empty())
        {
            ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaExecuteNullQueryError");
        }
        TolvaHiveClientUtils::ExecuteBase(context, *this, m_logger);
        if (context.m_isNoResultSet || !context.m_retrievers.empty())
        {
            return;
        }
        CreateResultDataRetrievers(context);
        const thrift::TGetResultSetMetadataResp& metadata = *context.m_resultSetMetadata;
        if (metadata.__isset.isStagingOperation && metadata.isStagingOperation)
        {
            RunStagingOperation(context);
        }
    }

    void TolvaTCLIServiceClient::CreateResultDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        const thrift::TGetResultSetMetadataResp& metadata = GetHiveResultSetSchema(io_context);
        const bool isArrowFormat = metadata.__isset.resultFormat &&
                                   ((thrift::TSparkRowSetFormat::ARROW_BASED_SET == metadata.resultFormat) ||
                                    (thrift::TSparkRowSetFormat::URL_BASED_SET == metadata.resultFormat));
        if (m_settings.m_enableArrow && isArrowFormat)
        {
            CreateArrowDataRetrievers(io_context);
        }
        else if (IsColumnBasedRows())
        {
            CreateColumnarDataRetrievers(io_context);
        }
        else
        {
            CreateRowBasedDataRetrievers(io_context);
        }
    }

    void TolvaTCLIServiceClient::RunStagingOperation(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        thrift::TFetchResultsResp fetched;
        const thrift::TFetchResultsResp* results = nullptr;
        if (io_context.m_hasDirectResultSet && (nullptr != io_context.m_directResults))
        {
            results = &io_context.m_directResults->resultSet;
        }
        else
        {
            // The operation's row is one of the statement's requests: its time-out bounds the
            // wait and its cancel ends it, as for the execution.
            SendWithinStatementBounds(io_context, u"TolvaQueryExecTimeoutError", [&](TolvaTCLIServiceIf& io_cxn) {
                SendServerRequest("FetchResults", [&] { io_cxn.FetchResults(fetched, io_context.m_fetchRequest); });
            });
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(fetched.status, "FetchResults", m_logger, &m_settings);
            results = &fetched;
        }
        // The row's values as text; Arrow batches are first copied into columns.
        thrift::TRowSet arrowRows;
        if (results->results.__isset.arrowBatches && !results->results.arrowBatches.empty() && io_context.m_resultSetMetadata)
        {
            const thrift::TGetResultSetMetadataResp& metadata = *io_context.m_resultSetMetadata;
            arrowRows.arrowBatches = results->results.arrowBatches;
            TolvaArrowRowSetBuffer::ConvertArrowBatchToColumnarDataInRowSet(
                arrowRows, metadata.schema.columns, metadata.__isset.lz4Compressed && metadata.lz4Compressed, m_settings, m_logger);
        }
        const thrift::TRowSet& rows = arrowRows.columns.empty() ? results->results : arrowRows;
        std::vector<std::string> values;
        if (!rows.columns.empty())
        {
            for (const thrift::TColumn& column : rows.columns)
            {
                if (!column.__isset.stringVal || column.stringVal.values.empty())
                {
                    break;
                }
                values.push_back(column.stringVal.values[0]);
            }
        }
        else if (!rows.rows.empty())
        {
            for (const thrift::TColumnValue& value : rows.rows[0].colVals)
            {
                if (!value.__isset.stringVal)
                {
                    break;
                }
                values.push_back(value.stringVal.value);
            }
        }
        if (values.size() < 3)
        {
            ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaQorinVolumeOperationInvalidResults", std::to_string(values.size()));
        }
        rapidjson::Document document;
        document.Parse(values[2].c_str(), values[2].size());
        if (document.HasParseError())
        {
            // The JSON message belongs to the shared extension messages (component 200).
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 200, kelvo_wstring(u"JSONParseError"),
                {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(rapidjson::GetParseError_En(document.GetParseError())))});
        }
        std::vector<std::string> headers;
        if (document.IsObject())
        {
            for (const auto& member : document.GetObject())
            {
                // The headers are an object of strings; any other value is not a header.
                if (member.value.IsString())
                {
                    headers.push_back(std::string(member.name.GetString(), member.name.GetStringLength()) + ": " +
                                      std::string(member.value.GetString(), member.value.GetStringLength()));
                }
            }
        }
        std::string operation = values[0];
        for (char& c : operation)
        {
            c = static_cast<char>((('a' <= c) && (c <= 'z')) ? (c - 'a' + 'A') : c);
        }
        if (("GET" == operation) || ("PUT" == operation))
        {
            if (values.size() < 4)
            {
                ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaQorinVolumeOperationNoLocalFile");
            }
            if ("GET" == operation)
            {
                QorinVolumeGet(values[1], values[3], headers);
            }
            else
            {
                QorinVolumePut(values[1], values[3], headers);
            }
            return;
        }
        if ("REMOVE" == operation)
        {
            QorinVolumeRemove(values[1], headers);
            return;
        }
        ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaUnsupportedQorinVolumeOperation", values[0]);
    }

    void TolvaTCLIServiceClient::SetQueryTimeout(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        DSI::IStatement* const statement = io_context.BoundingStatement();
        const std::uint64_t timeout = TolvaHiveClientUtils::GetQueryTimeoutSeconds(statement, m_settings, m_logger);
        io_context.m_queryTimeout = timeout;
        io_context.m_isTimeoutArmed = timeout > 0;
        if (io_context.m_isTimeoutArmed)
        {
            // The time-out bounds the application's whole call: what its catalog look-ups and
            // earlier requests took counts too.
            const std::uint64_t now = ExecutionNowMs();
            io_context.m_startTimeMs = now - std::min(now, TolvaHiveClientUtils::GetCallElapsedMs(statement));
        }
    }

    void TolvaTCLIServiceClient::ExecuteWithConnRetry(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        try
        {
            io_context.m_executeRequest.__set_parameters(std::move(io_context.m_parameters));
            io_context.m_parameters.clear();
            SetQueryTimeout(io_context);
            io_context.m_isSucceeded = false;
            TolvaExecutionListenerScope listeners(m_executionListeners, io_context, this);
            io_context.m_executeRequest.__set_sessionHandle(SessionWithin(io_context, u"TolvaQueryExecTimeoutNotSent"));
            try
            {
                ExecuteWithFallback(io_context, false);
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                KELVO_LOG_ERROR(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "TTransportException: %s", e.what());
                const bool hasHandle = !io_context.m_executeResponse.operationHandle.operationId.guid.empty();
                // Refused before a byte of it was written, and no handle came back: the
                // statement never reached the server, so it is sent (once) on the new
                // connection whatever it does. A refused poll comes with a handle.
                const bool isNeverSent = !hasHandle && (nullptr != dynamic_cast<const TolvaCallNotSentException*>(&e));
                ReconnectForExecution(io_context, e, hasHandle, isNeverSent);
                bool isResumed = false;
                if (isNeverSent)
                {
                    ExecuteWithFallback(io_context, false);
                    isResumed = true;
                }
                else if (io_context.m_executeRequest.runAsync && hasHandle && m_settings.m_isExecWithSameOpHdlAfterReconnect)
                {
                    ExecuteWithFallback(io_context, true);
                    isResumed = IsSuccessStatus(io_context.m_executeResponse.status);
                }
                if (!isResumed)
                {
                    ReexecAfterReconnect(io_context);
                }
            }
            if (IsInvalidSessionStatus(io_context.m_executeResponse.status, &m_settings))
            {
                thrift::TSessionHandle session = io_context.m_executeRequest.sessionHandle;
                OpenNewSessionWithin(io_context, &session, u"TolvaQueryExecTimeoutError");
                io_context.m_executeRequest.__set_sessionHandle(session);
                ExecuteWithFallback(io_context, false);
            }
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(io_context.m_executeResponse.status, "ExecuteStatement", m_logger,
                                                     &m_settings);
            io_context.m_metadataRequest.__set_operationHandle(io_context.m_executeResponse.operationHandle);
            io_context.m_fetchRequest.__set_operationHandle(io_context.m_executeResponse.operationHandle);
            io_context.m_isExecuted = true;
            RecordActivity();
        }
        catch (const Support::ErrorException&)
        {
            throw;
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            ExecuteThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", e.what());
        }
        catch (const apache::thrift::TException& e)
        {
            ThrowReplyFault(e, "ExecuteStatement");
        }
        catch (...)
        {
            ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaExecuteQueryError", io_context.GetStatementText());
        }
    }

    void TolvaTCLIServiceClient::ExecuteWithFallback(TolvaHS2AutoQueryExecutionContext& io_context, bool in_resume)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        ExecuteWithAsync(io_context, in_resume);
        const kelvo_string* const original = io_context.GetOriginalQuery();
        const thrift::TStatus& status = io_context.m_executeResponse.status;
        // A status without error code, state or message (every plain success) is no semantic
        // error: it is not read further.
        const bool isBare = (0 == status.errorCode) && status.sqlState.empty() && status.errorMessage.empty();
        if (m_settings.m_isDisableTranslatedToOriginalQueryFallback || (nullptr == original) || isBare ||
            !IsSemanticAnalysisError(status))
        {
            return;
        }
        KELVO_LOG_DEBUG(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS,
                        "Server returned semantic analysis error ---%s--- while executing translated query ---%s---. Now "
                        "execute the fall back query: %s",
                        io_context.m_executeResponse.status.errorMessage.c_str(),
                        io_context.m_executeRequest.statement.c_str(), original->c_str());
        io_context.m_executeRequest.__set_statement(*original);
        ExecuteWithAsync(io_context, false);
    }

    bool TolvaTCLIServiceClient::ExecuteWithAsync(TolvaHS2AutoQueryExecutionContext& io_context, bool in_resume)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        CheckCancel(io_context, nullptr);
        thrift::TExecuteStatementReq& request = io_context.m_executeRequest;
        if (!in_resume || io_context.m_executeResponse.operationHandle.operationId.guid.empty())
        {
            if (const auto maxRows = ExecuteMaxRows(io_context.GetStatement());
                m_settings.m_isEnableMaxRowsInResult && maxRows && (0 != *maxRows))
            {
                request.__set_resultRowLimit(static_cast<std::int64_t>(static_cast<std::uint32_t>(*maxRows)));
            }
            if (m_settings.m_useAsyncExec)
            {
                request.__set_runAsync(true);
            }
            if (m_settings.m_enableArrow)
            {
                request.__set_canReadArrowResult(true);
                request.__set_canDownloadResult(m_settings.m_isEnableQueryResultDownload);
                request.__set_canDecompressLZ4Result(io_context.m_isLz4Accepted);
            }
            thrift::TSparkArrowTypes types;
            types.__set_timestampAsArrow(m_settings.m_isTimestampAsArrow);
            types.__set_decimalAsArrow(m_settings.m_isDecimalAsArrow);
            types.__set_complexTypesAsArrow(m_settings.m_isComplexTypesAsArrow);
            types.__set_intervalTypesAsArrow(m_settings.m_isIntervalAsArrow);
            types.__set_nullTypeAsArrow(m_settings.m_isNullTypeAsArrow);
            request.__set_useArrowNativeTypes(types);

            // The reply is read into a fresh response and published whole, so that the
            // cancel thread never sees a handle half read.
            thrift::TExecuteStatementResp response;
            SendExecuteStatement(io_context, response);
            {
                Support::CriticalSectionLock lock(io_context.m_contextLock);
                // The generated types have no move: swapping moves the reply's pages, which an
                // assignment would copy.
                thrift::swap(io_context.m_executeResponse, response);
                io_context.m_directResults = nullptr;
                if (!io_context.m_executeResponse.operationHandle.operationId.guid.empty())
                {
                    io_context.m_publishedOperationHandle = io_context.m_executeResponse.operationHandle;
                }
            }
            if (nullptr != m_settings.m_telemetryHandler)
            {
                const std::string& guid = io_context.m_executeResponse.operationHandle.operationId.guid;
                kelvo_string id;
                TolvaUtils::BytesToHexString(reinterpret_cast<const std::uint8_t*>(guid.data()), guid.size(), id);
                m_settings.m_telemetryHandler->SetSqlStatementId(id);
            }
            if (m_settings.m_isDirectResultsEnabledForSession)
            {
                CheckDirectResults(io_context, io_context.m_executeResponse.__isset.directResults
                                                   ? &io_context.m_executeResponse.directResults
                                                   : nullptr);
            }
        }
        thrift::TExecuteStatementResp& response = io_context.m_executeResponse;
        if (request.runAsync && IsSuccessStatus(response.status))
        {
            WaitForOperation(io_context, response.operationHandle, response.status, true, true, "ExecuteStatement");
        }
        io_context.m_isSucceeded = IsSuccessStatus(response.status);
        if (!response.status.errorMessage.empty())
        {
            TolvaUtils::TruncateToMaxLength(response.status.errorMessage, m_settings);
        }
        return io_context.m_isSucceeded;
    }

    void TolvaTCLIServiceClient::WaitForOperation(TolvaHS2AutoQueryExecutionContext& io_context,
                                                  const thrift::TOperationHandle& in_handle,
                                                  thrift::TStatus& io_status,
                                                  bool in_isCheckingCancel,
                                                  bool in_isUsingTimeout,
                                                  const char* in_operationName)
    {
        thrift::TGetOperationStatusReq request;
        request.__set_operationHandle(in_handle);
        thrift::TGetOperationStatusResp response;
        response.operationState = thrift::TOperationState::INITIALIZED_STATE;
        if (io_context.m_hasDirectOperationStatus && (nullptr != io_context.m_directResults))
        {
            thrift::swap(response, io_context.m_directResults->operationStatus);
            io_context.m_hasDirectOperationStatus = false;
            KELVO_LOG_TRACE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s DirectResults operationStatus: %s",
                            in_operationName,
                            thrift::TOperationState::FINISHED_STATE == response.operationState ? "Finished" : "Not finished");
        }
        // A poll interval of 0 would spin on the server; a millisecond is the least wait.
        const std::chrono::milliseconds interval(std::max<std::uint32_t>(1, m_settings.m_asyncExecPollInterval));
        while (ExecuteIsRunningState(response.operationState) && IsSuccessStatus(response.status))
        {
            if (in_isCheckingCancel)
            {
                CheckCancel(io_context, &in_handle);
            }
            std::chrono::milliseconds wait = interval;
            // What the time-out leaves the poll once the wait is over (the clock is read once a
            // round).
            std::optional<std::uint64_t> leftToPoll;
            if (const std::optional<std::uint64_t> remaining = RemainingTimeoutMs(io_context); in_isUsingTimeout && remaining)
            {
                // Counted in milliseconds: whole seconds let a 3 s time-out run to 4 s.
                if (0 == *remaining)
                {
                    // The statement is said to be cancelled only when the server took the cancel.
                    if (CancelOperation(in_handle))
                    {
                        ExecuteThrow(Support::DIAG_TIMEOUT_EXPIRED, u"TolvaQueryExecTimeoutError");
                    }
                    ExecuteThrow(Support::DIAG_TIMEOUT_EXPIRED, u"TolvaQueryExecTimeoutOutcomeUnknown");
                }
                // The last wait ends at the time-out, not a polling interval after it.
                wait = std::min(wait, std::chrono::milliseconds(*remaining));
                leftToPoll = *remaining - static_cast<std::uint64_t>(wait.count());
            }
            std::this_thread::sleep_for(wait);
            if (leftToPoll && (0 == *leftToPoll))
            {
                // The wait ended at the time-out: the round's check cancels the statement.
                continue;
            }
            response = thrift::TGetOperationStatusResp();
            // A held reply ends at the time-out (no cancel reached the server then: the
            // statement's fate is unknown) or at the cancel, as the execute's does.
            try
            {
                SendWithinStatementBounds(io_context, leftToPoll, u"TolvaQueryExecTimeoutOutcomeUnknown",
                                          [&](TolvaTCLIServiceIf& io_cxn) {
                                              SendServerRequest("GetOperationStatus",
                                                                [&] { io_cxn.GetOperationStatus(response, request); });
                                          });
            }
            catch (const Support::OperationCanceledException&)
            {
                // Cancelled during the wait or the poll (the statement's cancel may end the
                // poll before the execution's flag is set): the server is asked to cancel the
                // statement, as at the round's check.
                CancelOnServerAfterCancel(in_handle);
                throw;
            }
            catch (const TolvaWaitLimitReachedException&)
            {
                // The time-out ended a wait the server asked for: the statement is given up
                // and still runs there, so the server is asked to cancel it, as at the
                // round's check.
                CancelOperation(in_handle);
                throw;
            }
        }
        io_status = response.status;
        CheckOperationFinished(response, io_status, io_context, in_operationName);
        if (in_isCheckingCancel && !IsSuccessStatus(io_status))
        {
            // An operation that ended because the application cancelled it reports the
            // cancellation, not the server's account of it.
            CheckCancel(io_context, nullptr);
        }
    }

    /// Publishes the connection of an execute call for InterruptExecute while the call runs
    /// (the caller holds the connection lock), and withdraws it after. A cancel seen at the
    /// publication ends the execution before anything is sent.
    class TolvaTCLIServiceClient::ExecuteCallPublication
    {
    public:
        ExecuteCallPublication(TolvaTCLIServiceClient& io_client, TolvaTCLIServiceIf& io_cxn, TolvaQueryExecutionContext& in_context) :
            m_client(io_client)
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            io_cxn.ResetInterrupt();
            m_client.m_isExecuteInterrupted = false;
            // Under the lock: a cancel either sees the publication or its flag is seen here
            // (an interrupted fetch's too: nothing more of it is sent).
            if (in_context.GetCancelFlag().load() || m_client.m_isFetchInterrupted.load())
            {
                throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
            }
            m_client.m_executeCxn = &io_cxn;
        }

        ~ExecuteCallPublication()
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            m_client.m_executeCxn = nullptr;
        }

        bool IsInterrupted() const
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            return m_client.m_isExecuteInterrupted;
        }

        ExecuteCallPublication(const ExecuteCallPublication&) = delete;
        ExecuteCallPublication& operator=(const ExecuteCallPublication&) = delete;

    private:
        TolvaTCLIServiceClient& m_client;
    };

    class TolvaTCLIServiceClient::OpeningPublication
    {
    public:
        OpeningPublication(TolvaTCLIServiceClient& io_client,
                           TolvaHS2AutoQueryExecutionContext& in_context,
                           std::optional<std::uint64_t> in_leftMs) :
            m_client(io_client),
            m_isOpening(io_client),
            m_scope(
                in_leftMs,
                [&io_client, &in_context](apache::thrift::transport::TSocket* in_socket) {
                    Support::CriticalSectionLock lock(io_client.m_interruptLock);
                    // Under the lock: a cancel either finds the socket or is seen here, and
                    // nothing (more) opens. Shown again once the connection stands: a cancel
                    // that found no connection to shut down is seen then.
                    const bool isCanceled = (nullptr != in_socket) && (in_context.GetCancelFlag().load() ||
                                                                       io_client.m_isOpeningInterrupted.load());
                    io_client.m_openingSocket = isCanceled ? nullptr : in_socket;
                    if (isCanceled)
                    {
                        throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
                    }
                },
                [&io_client, &in_context] {
                    if (in_context.GetCancelFlag().load() || io_client.m_isOpeningInterrupted.load())
                    {
                        return true;
                    }
                    const std::optional<std::uint64_t> left = io_client.RemainingTimeoutMs(in_context);
                    return left && (0 == *left);
                })
        {
        }

        ~OpeningPublication()
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            m_client.m_openingSocket = nullptr;
        }

        OpeningPublication(const OpeningPublication&) = delete;
        OpeningPublication& operator=(const OpeningPublication&) = delete;

    private:
        /// From before the opening starts until it ended: an interrupt meanwhile sticks.
        struct OpeningState
        {
            explicit OpeningState(TolvaTCLIServiceClient& io_client) : m_client(io_client)
            {
                Support::CriticalSectionLock lock(m_client.m_interruptLock);
                m_client.m_isOpening = true;
                m_client.m_isOpeningInterrupted = false;
            }

            ~OpeningState()
            {
                Support::CriticalSectionLock lock(m_client.m_interruptLock);
                m_client.m_isOpening = false;
            }

            TolvaTCLIServiceClient& m_client;
        };

        TolvaTCLIServiceClient& m_client;
        const OpeningState m_isOpening;
        const TolvaOpenBoundScope m_scope;
    };

    void TolvaTCLIServiceClient::InterruptExecute(TolvaQueryExecutionContext&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        InterruptCallInProgress();
    }

    void TolvaTCLIServiceClient::InterruptCatalogCall()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        InterruptCallInProgress();
    }

    void TolvaTCLIServiceClient::InterruptCallInProgress()
    {
        Support::CriticalSectionLock lock(m_interruptLock);
        if (m_isOpening)
        {
            // Sticks: a socket without a connection yet cannot be shut down, and the opening
            // sees the flag once its connection stands.
            m_isOpeningInterrupted = true;
        }
        if ((nullptr != m_openingSocket) && (m_openingSocket->getSocketFD() >= 0))
        {
            // A reconnect opening for the statement: its wait ends, the opening fails.
            ::shutdown(m_openingSocket->getSocketFD(), SHUT_RDWR);
        }
        if (nullptr == m_executeCxn)
        {
            return;
        }
        m_isExecuteInterrupted = true;
        m_executeCxn->Interrupt();
    }

    std::optional<std::uint64_t> TolvaTCLIServiceClient::RemainingTimeoutMs(const TolvaHS2AutoQueryExecutionContext& in_context)
    {
        if (!in_context.m_isTimeoutArmed)
        {
            return std::nullopt;
        }
        const std::uint64_t limit = in_context.m_queryTimeout * 1000;
        const std::uint64_t elapsed = ExecutionNowMs() - in_context.m_startTimeMs;
        return (elapsed >= limit) ? 0 : limit - elapsed;
    }

    void TolvaTCLIServiceClient::ReconnectForExecution(TolvaHS2AutoQueryExecutionContext& io_context,
                                                       const apache::thrift::transport::TTransportException& in_exception,
                                                       bool in_hasHandle,
                                                       bool in_isNeverSent)
    {
        // Copied: a failed reconnect leaves the context as it was, but the handle is what the
        // server is asked to cancel.
        const thrift::TOperationHandle handle = io_context.m_executeResponse.operationHandle;
        const char16_t* const timeoutKey =
            (in_hasHandle || in_isNeverSent) ? u"TolvaQueryExecTimeoutError" : u"TolvaQueryExecTimeoutOutcomeUnknown";
        try
        {
            ReconnectWithin(io_context, in_exception, true, timeoutKey);
            io_context.m_executeRequest.__set_sessionHandle(SessionWithin(io_context, timeoutKey));
        }
        catch (const Support::ErrorException& e)
        {
            // Given up while the statement runs on the server (its cancel or time-out ended the
            // reconnect): the server is asked to cancel it, as a poll's end would. A cancel
            // may end the reconnect before its flag is set.
            const std::optional<std::uint64_t> left = RemainingTimeoutMs(io_context);
            const bool isCanceled =
                io_context.GetCancelFlag().load() || (nullptr != dynamic_cast<const Support::OperationCanceledException*>(&e));
            if (in_hasHandle && isCanceled)
            {
                CancelOnServerAfterCancel(handle);
            }
            else if (in_hasHandle && left && (0 == *left))
            {
                CancelOperation(handle);
            }
            throw;
        }
    }

    void TolvaTCLIServiceClient::OpenNewSessionWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                                      thrift::TSessionHandle* io_session,
                                                      const char16_t* in_timeoutKey)
    {
        // The new session is one of the statement's requests: its time-out bounds it and its
        // cancel ends it (under the connection lock, as every call).
        SendWithinStatementBounds(io_context, in_timeoutKey, [&](TolvaTCLIServiceIf& io_cxn) {
            thrift::TSessionHandle session = (nullptr != io_session) ? *io_session : m_sessionManager.GetSession(&io_cxn);
            m_sessionManager.OpenNewSession(session, &io_cxn);
            if (nullptr != io_session)
            {
                *io_session = session;
            }
        });
    }

    void TolvaTCLIServiceClient::ReplaceCxnWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                                  bool in_flag,
                                                  const char16_t* in_timeoutKey)
    {
        CheckCancel(io_context, nullptr);
        if (const std::optional<std::uint64_t> left = RemainingTimeoutMs(io_context); left && (0 == *left))
        {
            ExecuteThrow(Support::DIAG_TIMEOUT_EXPIRED, in_timeoutKey);
        }
        // The opening (the connect, a TLS or SASL hand-shake) is the first wait on a server
        // that accepts and then stays silent: the time-out bounds it, and the cancel ends it.
        try
        {
            const OpeningPublication opening(*this, io_context, RemainingTimeoutMs(io_context));
            Support::CriticalSectionLock lock(m_connectionLock);
            m_backendCxn = m_pool.Reconnect(std::move(m_backendCxn), in_flag);
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            ThrowIfOpeningInterrupted();
            ThrowIfGivenUp(io_context, in_timeoutKey);
            throw Support::ErrorException(Support::DIAG_COMM_LINK_FAILURE, 100, kelvo_wstring(u"TolvaReconnectFailed"),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(e.what()))});
        }
    }

    TolvaTCLIServiceIf& TolvaTCLIServiceClient::CxnWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                                          const std::optional<std::uint64_t>* in_remainingMs,
                                                          const char16_t* in_timeoutKey)
    {
        if (m_backendCxn && (nullptr != m_backendCxn->GetCxn()))
        {
            return *m_backendCxn->GetCxn();
        }
        // A new connection's opening is the request's first wait.
        try
        {
            const OpeningPublication opening(*this, io_context,
                                             (nullptr != in_remainingMs) ? *in_remainingMs : RemainingTimeoutMs(io_context));
            return *GetBackendCxn();
        }
        catch (const Support::OperationCanceledException&)
        {
            throw;
        }
        catch (const Support::ErrorException&)
        {
            ThrowIfOpeningInterrupted();
            ThrowIfGivenUp(io_context, in_timeoutKey);
            throw;
        }
    }

    void TolvaTCLIServiceClient::ThrowIfOpeningInterrupted() const
    {
        // The statement's cancel may shut the opening down before the flag the context reads
        // is set (the statement's and the execution's cancels come one after the other): the
        // failed opening is the cancel's all the same.
        if (m_isOpeningInterrupted.load())
        {
            throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
        }
    }

    void TolvaTCLIServiceClient::ThrowIfGivenUp(TolvaHS2AutoQueryExecutionContext& io_context, const char16_t* in_timeoutKey)
    {
        CheckCancel(io_context, nullptr);
        if (const std::optional<std::uint64_t> left = RemainingTimeoutMs(io_context); left && (0 == *left))
        {
            ExecuteThrow(Support::DIAG_TIMEOUT_EXPIRED, in_timeoutKey);
        }
    }

    void TolvaTCLIServiceClient::ReplaceBrokenCxn()
    {
        // Only given back: the call gave up on a server that may not answer, and a new
        // connection's opening would wait for it again. The next call borrows one, within
        // its own bounds.
        Support::CriticalSectionLock lock(m_connectionLock);
        m_pool.Discard(std::move(m_backendCxn));
    }

    void TolvaTCLIServiceClient::SendExecuteStatement(TolvaHS2AutoQueryExecutionContext& io_context,
                                                      thrift::TExecuteStatementResp& out_response)
    {
        // No handle comes back from a reply cut short, so no cancel can be sent: the
        // statement may or may not run on the server, and the time-out's error says so.
        SendWithinStatementBounds(io_context, u"TolvaQueryExecTimeoutOutcomeUnknown", [&](TolvaTCLIServiceIf& io_cxn) {
            // A reply with direct results brings the first page: it reads into pages of
            // finished results.
            std::vector<std::string> spares;
            m_pageShelf.TakeAll(spares);
            TolvaReceiveSpares lent(std::move(spares));
            SendServerRequest("ExecuteStatement",
                              [&] { io_cxn.ExecuteStatement(out_response, io_context.m_executeRequest); });
            m_pageShelf.Put(lent.TakeUnused());
        });
    }

    void TolvaTCLIServiceClient::SendWithinStatementBounds(TolvaHS2AutoQueryExecutionContext& io_context,
                                                           const char16_t* in_timeoutKey,
                                                           const std::function<void(TolvaTCLIServiceIf&)>& in_call)
    {
        SendWithinStatementBounds(io_context, RemainingTimeoutMs(io_context), in_timeoutKey, in_call);
    }

    void TolvaTCLIServiceClient::SendWithinStatementBounds(TolvaHS2AutoQueryExecutionContext& io_context,
                                                           std::optional<std::uint64_t> in_remainingMs,
                                                           const char16_t* in_timeoutKey,
                                                           const std::function<void(TolvaTCLIServiceIf&)>& in_call)
    {
        bool isInterrupted = false;
        bool isAnswered = false;
        {
            // Each call holds the connection lock, so that a heartbeat's reconnect never swaps
            // the connection under it.
            Support::CriticalSectionLock cxnLock(m_connectionLock);
            TolvaTCLIServiceIf& cxn = CxnWithin(io_context, &in_remainingMs, in_timeoutKey);
            ExecuteCallPublication publication(*this, cxn, io_context);
            const std::optional<std::uint64_t> remaining = in_remainingMs;
            if (remaining && (0 == *remaining))
            {
                ExecuteThrow(Support::DIAG_TIMEOUT_EXPIRED, u"TolvaQueryExecTimeoutNotSent");
            }
            // The reply is awaited no longer than the time-out leaves (the socket's own
            // time-out still applies when shorter).
            apache::thrift::transport::TSocket** const slot = cxn.GetTSocketPtrRef();
            const TolvaSocketTimeoutBound replyTimeout((remaining && (nullptr != slot)) ? *slot : nullptr,
                                                       SocketTimeoutMilliseconds(m_settings.m_socketTimeout), remaining.value_or(0));
            // A Retry-After wait of the connection's own ends at the time-out too (with the
            // time-out's error, the request not sent again).
            const TolvaConnectionWaitLimit waitLimit(cxn, remaining);
            try
            {
                in_call(cxn);
                if (!publication.IsInterrupted())
                {
                    return;
                }
                // The interrupt came once the reply was read: the answer stands, but the
                // connection was shut down under it (a cancel request sent on it next would
                // be lost).
                isAnswered = true;
            }
            catch (const apache::thrift::transport::TTransportException&)
            {
                isInterrupted = publication.IsInterrupted() || io_context.GetCancelFlag().load();
                const std::optional<std::uint64_t> left = RemainingTimeoutMs(io_context);
                if (!isInterrupted && !(left && (0 == *left)))
                {
                    throw;
                }
            }
            catch (const Support::ErrorException&)
            {
                // An interrupted Retry-After wait, or a call refused once interrupted.
                if (!publication.IsInterrupted() && !io_context.GetCancelFlag().load())
                {
                    throw;
                }
                isInterrupted = true;
            }
        }
        // The reply may still come: the connection is of no further use, and nothing is sent
        // again on it.
        ReplaceBrokenCxn();
        if (isAnswered)
        {
            return;
        }
        if (isInterrupted)
        {
            throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
        }
        ExecuteThrow(Support::DIAG_TIMEOUT_EXPIRED, in_timeoutKey);
    }

    void TolvaTCLIServiceClient::PollAsyncOpStatus(TolvaHS2AutoQueryExecutionContext& io_context,
                                                   const thrift::TOperationHandle& in_handle,
                                                   thrift::TStatus& io_status,
                                                   const char* in_operationName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        // Unlike the statement path the catalog path knew neither cancel nor timeout, so a
        // catalog call could wait for good: both are honoured here too.
        if (!io_context.m_isTimeoutArmed)
        {
            SetQueryTimeout(io_context);
        }
        WaitForOperation(io_context, in_handle, io_status, true, true, in_operationName);
    }

    void TolvaTCLIServiceClient::HandleFinalOperationState(const thrift::TGetOperationStatusResp& in_response,
                                                           thrift::TStatus& io_status,
                                                           TolvaHS2AutoQueryExecutionContext& io_context,
                                                           const char* in_operationName)
    {
        if (!IsSuccessStatus(io_status))
        {
            return;
        }
        if (thrift::TOperationState::FINISHED_STATE == in_response.operationState)
        {
            DriverSupport::DSHeartbeatManager* const manager =
                m_settings.m_enableFetchHeartbeat ? GetFetchHeartbeatManager() : nullptr;
            if (nullptr != manager)
            {
                auto link = std::make_shared<TolvaFetchHeartbeatLink>(this);
                io_context.m_fetchHeartbeat.Replace(link);
                // The handler outlives the statement and the connection: the manager's thread
                // asks it for its next time until its next heartbeat finds the link detached,
                // so it logs through the manager's logger, never through the connection's,
                // which is gone after the disconnect.
                manager->RegisterHeartbeatHandler(std::make_unique<TolvaFetchHeartbeatHandler>(
                    link, io_context.m_executeResponse.operationHandle, m_settings.m_fetchHeartbeatInterval,
                    manager->GetLogger()));
            }
            return;
        }
        io_status.__set_statusCode(thrift::TStatusCode::ERROR_STATUS);
        io_status.__set_errorMessage(in_response.__isset.errorMessage && !in_response.errorMessage.empty()
                                         ? in_response.errorMessage
                                         : std::string(in_operationName) + " finished with operation state: " +
                                               ExecuteStateName(in_response.operationState));
        if ((thrift::TOperationState::CANCELED_STATE == in_response.operationState) &&
            m_settings.m_isEnableAsyncQueryCancellation)
        {
            io_status.__set_sqlState("HY008");
        }
        else if (in_response.__isset.sqlState)
        {
            io_status.__set_sqlState(in_response.sqlState);
        }
        if (in_response.__isset.errorCode)
        {
            io_status.__set_errorCode(in_response.errorCode);
        }
    }

    void TolvaTCLIServiceClient::CheckOperationFinished(const thrift::TGetOperationStatusResp& in_response,
                                                        thrift::TStatus& io_status,
                                                        TolvaHS2AutoQueryExecutionContext& io_context,
                                                        const char* in_operationName)
    {
        HandleFinalOperationState(in_response, io_status, io_context, in_operationName);
    }

    void TolvaTCLIServiceClient::ThrowOnUnknownThriftApi(const apache::thrift::TApplicationException& in_exception,
                                                         const char* in_apiName)
    {
        if (apache::thrift::TApplicationException::UNKNOWN_METHOD != in_exception.getType())
        {
            throw in_exception;
        }
        ThrowUnknownThriftClientApiError(in_exception, in_apiName);
    }

    void TolvaTCLIServiceClient::ThrowUnknownThriftClientApiError(const apache::thrift::TException& in_exception,
                                                                  const char* in_apiName)
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaUnknownThriftClientAPI"),
                                      {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_apiName)),
                                       Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_exception.what()))});
    }

    void TolvaTCLIServiceClient::LogHiveResultSetSchema(const thrift::TTableSchema& in_schema)
    {
        if (!Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_DEBUG)))
        {
            return;
        }
        for (const thrift::TColumnDesc& column : in_schema.columns)
        {
            KELVO_LOG_DEBUG(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "TColumnDesc.columnName: %s",
                            column.columnName.c_str());
            KELVO_LOG_DEBUG(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "TColumnDesc.position: %d", column.position);
            KELVO_LOG_DEBUG(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "TColumnDesc.comment: %s", column.comment.c_str());
            for (const thrift::TTypeEntry& entry : column.typeDesc.types)
            {
                LogTTypeEntry(entry, m_logger);
            }
        }
    }

    void TolvaTCLIServiceClient::LogTTypeEntry(const thrift::TTypeEntry& in_entry, Support::ILogger* in_logger)
    {
        if (!Support::Impl::ShouldLogOrTr4ce(in_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_DEBUG)))
        {
            return;
        }
        const std::pair<const char*, bool> flags[] = {{"primitiveEntry", in_entry.__isset.primitiveEntry},
                                                      {"arrayEntry", in_entry.__isset.arrayEntry},
                                                      {"mapEntry", in_entry.__isset.mapEntry},
                                                      {"structEntry", in_entry.__isset.structEntry},
                                                      {"unionEntry", in_entry.__isset.unionEntry},
                                                      {"userDefinedTypeEntry", in_entry.__isset.userDefinedTypeEntry}};
        for (const auto& [name, isSet] : flags)
        {
            KELVO_LOG_DEBUG(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "TTypeEntry.__isset.%s: %s", name,
                            isSet ? "true" : "false");
        }
        if (in_entry.__isset.primitiveEntry)
        {
            const auto found = thrift::_TTypeId_VALUES_TO_NAMES.find(in_entry.primitiveEntry.type);
            KELVO_LOG_DEBUG(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "TTypeEntry.primitiveEntry.type: %s",
                            (thrift::_TTypeId_VALUES_TO_NAMES.end() == found) ? "UNKNOWN type" : found->second);
        }
    }

    bool TolvaTCLIServiceClient::IsSemanticAnalysisError(const thrift::TStatus& in_status)
    {
        return IsSemanticAnalysisStatus(in_status);
    }

    void TolvaTCLIServiceClient::CheckDirectResults(TolvaHS2AutoQueryExecutionContext& io_context,
                                                    thrift::TSparkDirectResults* in_directResults)
    {
        if (nullptr == in_directResults)
        {
            if (m_settings.m_testClientSettings.m_isEnableDirectResultsTesting)
            {
                ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaDirectResultRespError");
            }
            return;
        }
        KELVO_LOG_DEBUG(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s",
                        "Received TSparkDirectResults from the server.");
        io_context.m_directResults = in_directResults;
        io_context.m_hasDirectOperationStatus = in_directResults->__isset.operationStatus;
        io_context.m_hasDirectResultSetMetadata = in_directResults->__isset.resultSetMetadata;
        io_context.m_hasDirectResultSet = in_directResults->__isset.resultSet;
        io_context.m_hasDirectCloseOperation = in_directResults->__isset.closeOperation;
        CheckCloseOpDirectResult(*in_directResults, io_context.m_operationHandle, m_logger);
        KELVO_LOG_TRACE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS,
                        "Received: operationStatus=%s, resultSetMetadata=%s, resultSet=%s, closeOperation=%s",
                        io_context.m_hasDirectOperationStatus ? "true" : "false",
                        io_context.m_hasDirectResultSetMetadata ? "true" : "false",
                        io_context.m_hasDirectResultSet ? "true" : "false",
                        io_context.m_hasDirectCloseOperation ? "true" : "false");
    }

    void TolvaTCLIServiceClient::CheckCloseOpDirectResult(const thrift::TSparkDirectResults& in_directResults,
                                                          TolvaOperationHandleHolder& io_holder,
                                                          Support::ILogger* in_logger)
    {
        KELVO_LOG_TRACE(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "getDirectResults.__isset.closeOperation=%s",
                        in_directResults.__isset.closeOperation ? "true" : "false");
        if (!in_directResults.__isset.closeOperation)
        {
            return;
        }
        if (!IsSuccessStatus(in_directResults.closeOperation.status))
        {
            KELVO_LOG_WARNING(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "Error occurred while closing operation: %s",
                              in_directResults.closeOperation.status.errorMessage.c_str());
        }
        io_holder.m_mustClose = false;
    }

    void TolvaTCLIServiceClient::CheckCancel(TolvaQueryExecutionContext& io_context, const thrift::TOperationHandle* in_handle)
    {
        if (!io_context.GetCancelFlag().load())
        {
            return;
        }
        if (nullptr != in_handle)
        {
            CancelOnServerAfterCancel(*in_handle);
        }
        throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
    }

    void TolvaTCLIServiceClient::CancelOnServerAfterCancel(const thrift::TOperationHandle& in_handle)
    {
        if (!IsCancelSentBySQLCancel())
        {
            CancelOperation(in_handle);
        }
    }

    bool TolvaTCLIServiceClient::IsCancelSentBySQLCancel() const
    {
        return m_settings.m_isEnableAsyncQueryCancellation && (2 == m_settings.m_transportMode);
    }

    bool TolvaTCLIServiceClient::CancelOperation(const thrift::TOperationHandle& in_handle)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        bool isAnswered = false;
        bool isBroken = false;
        try
        {
            thrift::TCancelOperationReq request;
            request.__set_operationHandle(in_handle);
            thrift::TCancelOperationResp response;
            // A new connection for the cancel opens within the cancel time-out too.
            const std::uint64_t limit = CancelTimeoutMs(m_settings);
            const TolvaOpenBoundScope opening((0 == limit) ? std::nullopt : std::optional<std::uint64_t>(limit), nullptr);
            Support::CriticalSectionLock cxnLock(m_connectionLock);
            TolvaTCLIServiceIf& cxn = *GetBackendCxn();
            // A server that stopped answering holds the cancel no longer than CancelTimeout:
            // the transport's own deadline ends the wait, on this thread.
            cxn.ResetInterrupt();
            const TolvaReplyDeadline deadline(cxn, SocketTimeoutMilliseconds(m_settings.m_socketTimeout), limit);
            try
            {
                cxn.CancelOperation(response, request);
                isAnswered = IsSuccessStatus(response.status);
            }
            catch (const apache::thrift::transport::TTransportException&)
            {
                isBroken = true;
            }
            catch (const apache::thrift::TException& e)
            {
                // The server refused the cancel, or its reply could not be read: the statement
                // is not known to be cancelled (false), which is all the caller asks. Whose the
                // failure is goes to the log.
                KELVO_LOG_WARNING(
                    m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "The cancel request failed: %s",
                    RenderErrorTextEnUS(ReplyFaultError(e, "CancelOperation"), m_sessionManager.GetMessageSource()).c_str());
            }
            catch (...)
            {
                isBroken = deadline.IsTimedOut();
                throw;
            }
            if (!isAnswered && deadline.IsTimedOut())
            {
                isBroken = true;
                KELVO_LOG_WARNING(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS,
                                  "The server did not answer the cancel request within %u s (CancelTimeout)",
                                  static_cast<unsigned>(m_settings.m_cancelTimeout));
            }
        }
        catch (...)
        {
            // A cancel is a courtesy to the server: its failure changes nothing here beyond
            // what the caller may say about the statement.
        }
        if (isBroken)
        {
            // Its reply may still come: the connection carries no other request.
            ReplaceBrokenCxn();
        }
        return isAnswered;
    }

    void TolvaTCLIServiceClient::AsyncCancelQuery(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        TolvaHS2AutoQueryExecutionContext& context = AsHS2Context(io_context);
        try
        {
            const std::uint64_t start = ExecuteSteadyMilliseconds();
            const std::uint64_t limit = CancelTimeoutMs(m_settings);
            std::optional<thrift::TOperationHandle> handle;
            for (int idleChecks = 0;; )
            {
                {
                    Support::CriticalSectionLock lock(context.m_contextLock);
                    handle = context.m_publishedOperationHandle;
                }
                if (handle || (ExecuteSteadyMilliseconds() - start >= limit))
                {
                    break;
                }
                // No execute call awaits its reply (or it was interrupted): no handle is on
                // its way, beyond the moment between a reply and its publication. An
                // execution that has not sent yet sees the cancel flag and never sends.
                bool isIdle = false;
                {
                    Support::CriticalSectionLock lock(m_interruptLock);
                    isIdle = (nullptr == m_executeCxn) || m_isExecuteInterrupted;
                }
                if (isIdle && (++idleChecks > 1))
                {
                    break;
                }
                std::this_thread::sleep_for(EXECUTE_CANCEL_HANDLE_CHECK);
            }
            if (!handle)
            {
                KELVO_LOG_WARNING(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s",
                                  "Could not get the operation id to cancel before hit timeout, the driver won't send "
                                  "CancelOperation to the server");
                return;
            }
            bool isFetching = false;
            {
                Support::CriticalSectionLock lock(m_interruptLock);
                isFetching = m_isFetchInProgress;
            }
            DSI::IStatement* const statement = context.BoundingStatement();
            if (isFetching || (0 != TolvaHiveClientUtils::GetCallStartMs(statement)))
            {
                // The statement's call it ends (an execution or a fetch) returns only once
                // SQLCancel has, and a server that holds the call may not answer the cancel
                // either: the connection's courier sends it.
                m_pool.CancelLater(*handle);
                return;
            }
            thrift::TCancelOperationReq request;
            request.__set_operationHandle(*handle);
            thrift::TCancelOperationResp response;
            {
                // A connection of its own: the executing thread's one is busy with its call.
                std::unique_ptr<TolvaBackendCxn> cxn = m_pool.GetHS2Cxn();
                TolvaTCLIServiceIf& wire = *cxn->GetCxn();
                // Bounded by CancelTimeout with the transport's own deadline: no thread
                // watches the request.
                wire.ResetInterrupt();
                const TolvaReplyDeadline deadline(wire, SocketTimeoutMilliseconds(m_settings.m_socketTimeout), limit);
                // Broken, or its reply may still come: the connection goes back to no one.
                const auto unanswered = [&] {
                    m_pool.Discard(std::move(cxn));
                    KELVO_LOG_WARNING(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS,
                                      "The server did not answer the cancel request within %u s (CancelTimeout)",
                                      static_cast<unsigned>(m_settings.m_cancelTimeout));
                };
                try
                {
                    wire.CancelOperation(response, request);
                }
                catch (const apache::thrift::transport::TTransportException&)
                {
                    if (deadline.IsTimedOut())
                    {
                        unanswered();
                    }
                    else
                    {
                        m_pool.Discard(std::move(cxn));
                    }
                    throw;
                }
                catch (...)
                {
                    if (deadline.IsTimedOut())
                    {
                        unanswered();
                    }
                    throw;
                }
            }
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(response.status, "AsyncCancelQuery", m_logger, &m_settings);
        }
        catch (const Support::ErrorException& e)
        {
            if (!m_settings.m_isSwallowSQLCancelErrors)
            {
                throw;
            }
            KELVO_LOG_ERROR(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s",
                            e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8().c_str());
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            KELVO_LOG_ERROR(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s", e.what());
            if (!m_settings.m_isSwallowSQLCancelErrors)
            {
                ExecuteThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", e.what());
            }
        }
        catch (const apache::thrift::TException& e)
        {
            KELVO_LOG_ERROR(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s", e.what());
            if (!m_settings.m_isSwallowSQLCancelErrors)
            {
                ThrowReplyFault(e, "CancelOperation");
            }
        }
        catch (...)
        {
            KELVO_LOG_ERROR(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s", "Unknow error.");
            if (!m_settings.m_isSwallowSQLCancelErrors)
            {
                ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaAsyncCancelQueryError");
            }
        }
    }

    void TolvaTCLIServiceClient::SendCommit()
    {
        ExecuteStatement("COMMIT", nullptr);
    }

    void TolvaTCLIServiceClient::SendRollback()
    {
        ExecuteStatement("ROLLBACK", nullptr);
    }

    void TolvaTCLIServiceClient::SetAutocommit(bool in_autocommit)
    {
        ExecuteStatement(in_autocommit ? "SET AUTOCOMMIT=TRUE" : "SET AUTOCOMMIT=FALSE", nullptr);
    }

    thrift::TSessionHandle TolvaTCLIServiceClient::GetSessionOfCxn()
    {
        Support::CriticalSectionLock lock(m_connectionLock);
        return m_sessionManager.GetSession(GetBackendCxn());
    }

    thrift::TSessionHandle TolvaTCLIServiceClient::SessionWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                                                 const char16_t* in_timeoutKey)
    {
        if (m_sessionManager.IsSessionOpen())
        {
            Support::CriticalSectionLock lock(m_connectionLock);
            return m_sessionManager.GetSession(&CxnWithin(io_context, nullptr, in_timeoutKey));
        }
        // Opening the session is one of the request's waits too.
        thrift::TSessionHandle session;
        SendWithinStatementBounds(io_context, in_timeoutKey,
                                  [&](TolvaTCLIServiceIf& io_cxn) { session = m_sessionManager.GetSession(&io_cxn); });
        return session;
    }

    void TolvaTCLIServiceClient::ReexecAfterReconnect(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        // Whether the lost request reached the server is unknown: only a statement that
        // cannot change data is sent again ("FROM t INSERT ..." returns no rows but writes).
        const bool mayWrite = io_context.m_isInsert || io_context.m_isNoResultSet ||
                              !TolvaHiveResultSetUtilities::IsReadOnlyStatement(io_context.GetStatementText());
        if (mayWrite && !m_settings.m_isReexecuteInsertAfterReconnect)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                          Support::kelvo_wstring(u"TolvaInsertErrorCausingReconnect"));
        }
        io_context.m_executeRequest.__set_sessionHandle(SessionWithin(io_context, u"TolvaQueryExecTimeoutOutcomeUnknown"));
        {
            Support::CriticalSectionLock lock(io_context.m_contextLock);
            io_context.m_executeResponse = thrift::TExecuteStatementResp();
            io_context.m_publishedOperationHandle.reset();
            io_context.m_directResults = nullptr;
        }
        ExecuteWithFallback(io_context, false);
    }

    DriverSupport::DSHeartbeatManager* TolvaTCLIServiceClient::GetFetchHeartbeatManager()
    {
        ITolvaDriverServices* const driver = ITolvaDriverServices::Find();
        return (nullptr == driver) ? nullptr : driver->GetHeartbeatManager();
    }

    void TolvaTCLIServiceClient::RecordActivity()
    {
        Support::CriticalSectionLock lock(m_connectionLock);
        m_lastActivityMs = ExecutionNowMs();
    }

    /// The backend connection a heartbeat uses alone, borrowed from the pool as a cancel's
    /// is: never the client's own, so that no application call on the client waits for the
    /// heartbeat's server, and the heartbeat holds no lock of the client while it waits.
    /// Every wait on it is published to the heartbeat's interrupt. Given back to the pool at
    /// the end, or dropped when broken.
    class TolvaTCLIServiceClient::HeartbeatCxn
    {
    public:
        HeartbeatCxn(TolvaTCLIServiceClient& io_client, TolvaHeartbeatInterrupt* in_interrupt) :
            m_client(io_client), m_interrupt(in_interrupt)
        {
        }

        ~HeartbeatCxn()
        {
            try
            {
                if (m_isBroken)
                {
                    // It may still owe a reply, which would be read as the next request's.
                    m_client.m_pool.Discard(std::move(m_cxn));
                }
                m_cxn.reset();
            }
            catch (...)
            {
                // The connection is gone from the heartbeat either way.
            }
        }

        HeartbeatCxn(const HeartbeatCxn&) = delete;
        HeartbeatCxn& operator=(const HeartbeatCxn&) = delete;

        bool IsAbandoned() const
        {
            return (nullptr != m_interrupt) && m_interrupt->IsAbandoned();
        }

        /// Enters the client's connection lock, waiting while an application call holds it
        /// (within that call's own bounds); false once the heartbeat is abandoned (a fetch that
        /// re-executes its statement replaces the heartbeat while holding the connection, and
        /// waits for it to end).
        bool EnterClient()
        {
            while (!m_client.m_connectionLock.TryEnter())
            {
                if (IsAbandoned())
                {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        }

        /// The connection to send on, borrowed (possibly opened) at the first request.
        TolvaTCLIServiceIf& Get()
        {
            if (!m_cxn)
            {
                const TolvaOpenBoundScope scope(m_client.HeartbeatWaitMs(), PublishOpening());
                m_cxn = m_client.m_pool.GetHS2Cxn();
                if (m_cxn->GetCxn() == m_client.m_pool.GetSessionOpeningCxn())
                {
                    // The session's own connection closes the session from other threads:
                    // another one, and that one back to the pool.
                    std::unique_ptr<TolvaBackendCxn> other = m_client.m_pool.GetHS2Cxn();
                    m_cxn = std::move(other);
                }
            }
            return *m_cxn->GetCxn();
        }

        /// Runs one request on the connection, the connection published while it waits (and
        /// a socket the request opens, as an HTTP connection does, while it opens, within the
        /// heartbeat's bound); false (nothing sent) once abandoned. A transport failure marks
        /// the connection broken.
        bool Run(const std::function<void(TolvaTCLIServiceIf&)>& in_call)
        {
            TolvaTCLIServiceIf& cxn = Get();
            if (nullptr != m_interrupt)
            {
                // An interruption of an earlier holder is not this heartbeat's.
                cxn.ResetInterrupt();
                if (!m_interrupt->PublishConnection(&cxn))
                {
                    return false;
                }
            }
            // A socket shut down under a request that still ended well owes nothing, but it
            // serves no further request either.
            m_isBroken = true;
            try
            {
                const TolvaOpenBoundScope scope(m_client.HeartbeatWaitMs(), PublishOpening());
                in_call(cxn);
            }
            catch (...)
            {
                Withdraw();
                throw;
            }
            Withdraw();
            m_isBroken = IsAbandoned();
            return !m_isBroken;
        }

        /// Replaces the broken connection by a new one, opened within the heartbeat's bound
        /// and published to its interrupt.
        void Reconnect()
        {
            const TolvaOpenBoundScope scope(m_client.HeartbeatWaitMs(), PublishOpening());
            m_cxn = m_client.m_pool.Reconnect(std::move(m_cxn), true);
            m_isBroken = false;
        }

    private:
        std::function<void(apache::thrift::transport::TSocket*)> PublishOpening()
        {
            return [this](apache::thrift::transport::TSocket* in_socket) {
                if ((nullptr != m_interrupt) && !m_interrupt->Publish(in_socket))
                {
                    // Abandoned before the opening began: nothing opens.
                    throw apache::thrift::transport::TTransportException(
                        apache::thrift::transport::TTransportException::INTERRUPTED, "The heartbeat was stopped.");
                }
            };
        }

        void Withdraw()
        {
            if (nullptr != m_interrupt)
            {
                m_interrupt->PublishConnection(nullptr);
                // An opening that failed before it ended its publication.
                m_interrupt->Publish(nullptr);
            }
        }

        TolvaTCLIServiceClient& m_client;
        TolvaHeartbeatInterrupt* const m_interrupt;
        std::unique_ptr<TolvaBackendCxn> m_cxn;
        bool m_isBroken = false;
    };

    std::optional<std::uint64_t> TolvaTCLIServiceClient::HeartbeatWaitMs() const
    {
        // A heartbeat's opening of a connection waits no longer than its interval (at least
        // a second): the next heartbeat is due by then.
        return std::max<std::uint64_t>(1, m_settings.m_fetchHeartbeatInterval) * 1000;
    }

    bool TolvaTCLIServiceClient::SendFetchHeartbeat(const thrift::TOperationHandle& in_handle,
                                                    TolvaHeartbeatInterrupt* in_interrupt)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        try
        {
            HeartbeatCxn held(*this, in_interrupt);
            bool isIdle = false;
            {
                // The connection lock only to read the last fetch activity.
                if (!held.EnterClient())
                {
                    return false;
                }
                Support::CriticalSectionLock lock(m_connectionLock);
                m_connectionLock.Leave();
                if ((m_settings.m_fetchResultIdleTimeout > 0) && (0 != m_lastActivityMs))
                {
                    const std::uint64_t idleSeconds = (ExecutionNowMs() - m_lastActivityMs) / 1000;
                    isIdle = idleSeconds > static_cast<std::uint64_t>(m_settings.m_fetchResultIdleTimeout);
                }
            }
            if (isIdle)
            {
                KELVO_LOG_WARNING(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s",
                                  "The fetch result idle timeout value has been exceeded.");
                held.Run([&](TolvaTCLIServiceIf& io_cxn) { CloseOperationNoThrow(in_handle, &io_cxn, m_logger); });
                return false;
            }
            thrift::TGetOperationStatusReq request;
            request.__set_operationHandle(in_handle);
            const bool isTesting = m_settings.m_isTestHeartbeatTransportError;
            bool isAlive = false;
            const auto send = [&](TolvaTCLIServiceIf& io_cxn) {
                thrift::TGetOperationStatusResp response;
                isAlive = SendSingleHeartbeat(io_cxn, request, response);
            };
            try
            {
                if (held.Run(send) && isAlive)
                {
                    return true;
                }
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                // A stopped heartbeat waits for no new connection; a failed reconnect ends the
                // heartbeat: there is nothing left to send on.
                if (held.IsAbandoned() || !m_settings.m_isAutoReconnect)
                {
                    return false;
                }
                KELVO_LOG_TRACE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS,
                                "The fetch heartbeat reconnects after a transport failure: %s", e.what());
                if (!IsReconnectSuppressed())
                {
                    held.Reconnect();
                }
            }
            try
            {
                if (!held.Run(send) || !isAlive)
                {
                    return false;
                }
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                KELVO_LOG_WARNING(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS,
                                  "An error occurred while attempting to send a fetch heartbeat. Error detail: %s", e.what());
                return false;
            }
            if (isTesting)
            {
                KELVO_LOG_INFO(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s",
                               "TEST PASSED: successfully recovered from failed heartbeat");
            }
            return true;
        }
        catch (...)
        {
            // A failed heartbeat is retried at the next interval; the answer false says it failed.
            ExecuteLogHeartbeatError(m_logger);
        }
        return false;
    }

    bool TolvaTCLIServiceClient::SendSingleHeartbeat(TolvaTCLIServiceIf& io_cxn,
                                                     thrift::TGetOperationStatusReq& in_request,
                                                     thrift::TGetOperationStatusResp& out_response)
    {
        const char* message = nullptr;
        try
        {
            io_cxn.GetOperationStatus(out_response, in_request);
            if (m_settings.m_isTestHeartbeatTransportError.Exchange(false))
            {
                throw apache::thrift::transport::TTransportException("test");
            }
            if (!IsSuccessStatus(out_response.status))
            {
                message = "The GetOperationStatus API call did not return a success status.";
            }
            else
            {
                ThriftExtension::TETCLIServiceUtils::LogTGetOperationStatusResp(out_response, m_logger);
                if (thrift::TOperationState::FINISHED_STATE == out_response.operationState)
                {
                    return true;
                }
                message = "The GetOperationStatus API call did not return FINISHED_STATE as the operation state.";
            }
            KELVO_LOG_WARNING(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "%s", message);
            return false;
        }
        catch (const apache::thrift::transport::TTransportException&)
        {
            throw;
        }
        catch (...)
        {
            // A failed heartbeat is retried at the next interval; the answer false says it failed.
            ExecuteLogHeartbeatError(m_logger);
        }
        return false;
    }

    void TolvaTCLIServiceClient::StopHeartbeat(TolvaFetchHeartbeatLink* in_link)
    {
        if (nullptr != in_link)
        {
            in_link->Stop();
        }
        if (m_settings.m_isEnableTestStopHeartbeat)
        {
            ExecuteThrow(Support::DIAG_GENERAL_ERROR, u"TolvaHeartbeatSuccessfullyStopped");
        }
    }

    namespace
    {
        /// Runs one staging transfer on a REST action made for the URL; a failure is logged
        /// with the first half of the URL only (the rest of a signed URL is a credential) and
        /// passes through.
        template <typename TTransfer>
        void ExecuteStagingTransfer(TolvaSettings& in_settings,
                                    Support::ILogger* in_logger,
                                    const std::string& in_url,
                                    const std::vector<std::string>& in_headers,
                                    TTransfer&& in_transfer)
        {
            try
            {
                TolvaStagingPaths::CheckUrl(in_url);
                RESTRetryPolicy policy;
                policy.m_retriableCodes.assign(in_settings.m_stagingRetriableCodes.begin(),
                                               in_settings.m_stagingRetriableCodes.end());
                policy.m_retryInterval = in_settings.m_stagingDefaultRetryInterval;
                policy.m_retryTimeout = in_settings.m_stagingRetryTimeout;
                const std::int32_t timeoutMs = static_cast<std::int32_t>(
                    std::min<std::uint32_t>(in_settings.m_stagingTimeout, std::numeric_limits<std::int32_t>::max()));
                RESTAction action(in_url, "", in_logger, timeoutMs, false, in_settings.m_isEnableCurlDebugLogging, &policy,
                                  &in_headers);
                action.ConfigureProxy(in_settings.m_proxySettings.get(), in_settings.m_proxyKerberosTokenFactory);
                action.ConfigureSSL(in_settings.m_sslSettings);
                in_transfer(action);
            }
            catch (...)
            {
                KELVO_LOG_ERROR(in_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS, "Failed to get response from url: %s...",
                                in_url.substr(0, in_url.size() / 2).c_str());
                throw;
            }
        }
    }

    void TolvaTCLIServiceClient::QorinVolumeGet(const std::string& in_url,
                                                const std::string& in_localPath,
                                                const std::vector<std::string>& in_headers)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        const std::string path = TolvaStagingPaths::CheckLocalPath(in_localPath, m_settings.m_stagingAllowedLocalPaths);
        ExecuteStagingTransfer(m_settings, m_logger, in_url, in_headers, [&](RESTAction& io_action) {
            // The body goes to the disk as it arrives: a staged file may be larger than memory.
            TolvaStagedFile file(path);
            const RESTAction::BodyStream stream{[&file] { file.Restart(); },
                                                [&file](const char* in_data, std::size_t in_size) {
                                                    return file.Write(in_data, in_size);
                                                }};
            try
            {
                io_action.GetStreamed(stream);
            }
            catch (const Support::ErrorException&)
            {
                if (!file.Error().empty())
                {
                    // The transfer ended because the file could not be written: that is the cause.
                    file.Commit();
                }
                throw;
            }
            file.Commit();
        });
    }

    void TolvaTCLIServiceClient::QorinVolumePut(const std::string& in_url,
                                                const std::string& in_localPath,
                                                const std::vector<std::string>& in_headers)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        const std::string path = TolvaStagingPaths::CheckLocalPath(in_localPath, m_settings.m_stagingAllowedLocalPaths);
        ExecuteStagingTransfer(m_settings, m_logger, in_url, in_headers,
                               [&](RESTAction& io_action) { io_action.Upload("", "", path); });
    }

    void TolvaTCLIServiceClient::QorinVolumeRemove(const std::string& in_url, const std::vector<std::string>& in_headers)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, EXECUTE_LOG_NAMESPACE, EXECUTE_LOG_CLASS);
        ExecuteStagingTransfer(m_settings, m_logger, in_url, in_headers, [](RESTAction& io_action) { io_action.Delete(); });
    }
}
