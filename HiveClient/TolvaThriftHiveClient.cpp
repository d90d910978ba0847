#include "HiveClient/TolvaThriftHiveClient.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <functional>

#include <sys/socket.h>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHS1DataRetrievers.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "HiveClient/TolvaThriftHiveThreadSafeClient.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "generated/ThriftHive.h"

namespace Kelvo::Tolva
{
    using apache::thrift::TException;
    using apache::thrift::transport::TTransportException;
    using Support::kelvo_wstring;
    namespace hive = Apache::Hadoop::Hive;

    namespace
    {
        constexpr const char* THRIFT_HIVE_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* THRIFT_HIVE_CLIENT_LOG_CLASS = "QOThriftHiveClient";

        [[noreturn]] void ThrowHS1Error(Support::DiagState in_state, const char16_t* in_key, const std::string* in_param = nullptr)
        {
            if (nullptr == in_param)
            {
                throw Support::ErrorException(in_state, 100, kelvo_wstring(in_key));
            }
            throw Support::ErrorException(in_state, 100, kelvo_wstring(in_key),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(*in_param))});
        }

        [[noreturn]] void ThrowHS1ClientError(const std::string& in_text)
        {
            ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"TolvaThriftHiveClientError", &in_text);
        }

        /// The text of a driver error that broke a fetch's connection, for the connection
        /// error record: the transport's own text where the error carries it (a lost
        /// connection's), else the formatted text or the message key. Never the unformatted
        /// description of the exception.
        std::string ConnectionFailureText(const Support::ErrorException& in_error)
        {
            const std::vector<kelvo_wstring>& params = in_error.GetMessageParameters();
            if ((in_error.GetLocalizableDiagnostic().GetMessageKey() == kelvo_wstring(u"TolvaConnFailedWithError")) &&
                (1 == params.size()))
            {
                return params.front().GetAsUTF8();
            }
            return in_error.GetMessageKeyOrText().GetAsUTF8();
        }

        std::uint64_t HS1SteadyMilliseconds()
        {
            const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
        }

        /// What the context's query time-out leaves of its execution, in milliseconds (0 when
        /// it ran out); none without a time-out.
        std::optional<std::uint64_t> QueryTimeLeftMs(const TolvaHS1AutoQueryExecutionContext& in_context)
        {
            if (!in_context.m_queryDeadlineMs)
            {
                return std::nullopt;
            }
            const std::uint64_t now = HS1SteadyMilliseconds();
            return (now >= *in_context.m_queryDeadlineMs) ? 0 : (*in_context.m_queryDeadlineMs - now);
        }

        /// The receive time-out of a call that may wait in_leftMs at most: that, or the
        /// connection's usual time-out (in_usualMs, 0 for none) when it is shorter.
        int BoundedRecvMilliseconds(std::uint64_t in_leftMs, int in_usualMs)
        {
            const std::uint64_t bounded =
                (0 == in_usualMs) ? in_leftMs : std::min<std::uint64_t>(in_leftMs, static_cast<std::uint64_t>(in_usualMs));
            return static_cast<int>(std::clamp<std::uint64_t>(bounded, 1, INT_MAX));
        }

        /// The sender of a new connection's set-up requests ("use" of the initial database)
        /// while the driver connects: each waits no longer than what the connect time-out
        /// (in_seconds from now) leaves, and one that time ended fails the connect as timed out,
        /// so that the connect's attempt ends with the application's wait for it.
        HS1SetUpSender ConnectSetUpSender(std::uint32_t in_seconds, int in_usualMs)
        {
            const std::uint64_t deadline = HS1SteadyMilliseconds() + (static_cast<std::uint64_t>(in_seconds) * 1000);
            return [deadline, in_usualMs](TolvaThriftHiveThreadSafeClient& io_cxn, const std::function<void()>& in_request) {
                const auto timedOut = [] {
                    return Support::ErrorException(Support::DIAG_CONN_TIMEOUT_EXPIRED, 100, kelvo_wstring(u"TolvaConnTimeoutError"));
                };
                const std::uint64_t now = HS1SteadyMilliseconds();
                if (now >= deadline)
                {
                    throw timedOut();
                }
                try
                {
                    io_cxn.RunWithRecvTimeout(BoundedRecvMilliseconds(deadline - now, in_usualMs), in_usualMs, in_request);
                }
                catch (const TTransportException&)
                {
                    if (HS1SteadyMilliseconds() >= deadline)
                    {
                        throw timedOut();
                    }
                    throw;
                }
            };
        }

        /// Sets the context's query deadline for one execution and takes it away after it, so
        /// that a statement a later fetch runs again is not bounded by a time-out long past.
        /// The time-out is that of the context's statement (or of the statement a call of the
        /// client's own is made for), counted from the start of the statement's call.
        class HS1QueryDeadline
        {
        public:
            HS1QueryDeadline(TolvaHS1AutoQueryExecutionContext& io_context,
                             const TolvaSettings& in_settings,
                             Support::ILogger* in_logger) :
                m_context(io_context)
            {
                // A call within one already bounded (an execution for a catalog call's rows,
                // say) keeps the outer deadline, and leaves it in place when it ends.
                if (m_context.m_queryDeadlineMs)
                {
                    return;
                }
                m_isOwner = true;
                DSI::IStatement* const statement = io_context.BoundingStatement();
                const std::uint64_t timeoutSeconds =
                    TolvaHiveClientUtils::GetQueryTimeoutSeconds(statement, in_settings, in_logger);
                if (0 < timeoutSeconds)
                {
                    const std::uint64_t now = HS1SteadyMilliseconds();
                    m_context.m_queryDeadlineMs =
                        now - std::min(now, TolvaHiveClientUtils::GetCallElapsedMs(statement)) + (timeoutSeconds * 1000);
                }
            }

            ~HS1QueryDeadline()
            {
                if (m_isOwner)
                {
                    m_context.m_queryDeadlineMs.reset();
                }
            }

            HS1QueryDeadline(const HS1QueryDeadline&) = delete;
            HS1QueryDeadline& operator=(const HS1QueryDeadline&) = delete;

        private:
            TolvaHS1AutoQueryExecutionContext& m_context;
            bool m_isOwner = false;
        };

        /// Runs one server call and maps its failures to the driver's errors: a driver error
        /// passes; the server's own exceptions carry their message; a transport failure its
        /// text; a protocol or application failure says, as on the other server's roads,
        /// whether the server answered in_request with an exception or the reply could not be
        /// read. A transport or protocol failure (or a reply that did not answer its call)
        /// first marks the connection broken; anything else raises in_otherKey with in_params.
        template <typename TCall>
        void RunMappedHS1Call(const char* in_request,
                              TCall&& in_call,
                              const std::function<void()>& in_markBroken,
                              const char16_t* in_otherKey,
                              const std::vector<std::string>& in_params)
        {
            try
            {
                in_call();
            }
            catch (const Support::ErrorException&)
            {
                throw;
            }
            catch (const hive::HiveServerException& e)
            {
                ThrowHS1ClientError(e.message);
            }
            catch (const hive::UnknownTableException& e)
            {
                ThrowHS1ClientError(e.message);
            }
            catch (const apache::thrift::transport::TTransportException& e)
            {
                // The server was not reached (or stopped answering): a failed link, never the
                // server's own error.
                in_markBroken();
                const std::string text = e.what();
                ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &text);
            }
            catch (const apache::thrift::protocol::TProtocolException& e)
            {
                in_markBroken();
                ThrowReplyFault(e, in_request);
            }
            catch (const apache::thrift::TApplicationException& e)
            {
                in_markBroken();
                ThrowReplyFault(e, in_request);
            }
            catch (const TException& e)
            {
                ThrowHS1ClientError(e.what());
            }
            catch (...)
            {
                std::vector<Support::LocalizableString> params;
                for (const std::string& param : in_params)
                {
                    params.emplace_back(kelvo_wstring::CreateFromUTF8(param));
                }
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_otherKey), params);
            }
        }

        bool HS1EqualsIgnoringCase(const std::string& in_a, const char* in_b)
        {
            const std::string b(in_b);
            return (in_a.size() == b.size()) &&
                   std::equal(in_a.begin(), in_a.end(), b.begin(), [](char x, char y) {
                       return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
                   });
        }

        /// A semantic analysis error: error code 10000 to 19999, or an SQLSTATE whose leading
        /// digits read 42000.
        bool IsSemanticAnalysisError(const hive::HiveServerException& in_error)
        {
            if ((in_error.errorCode >= 10000) && (in_error.errorCode <= 19999))
            {
                return true;
            }
            std::uint64_t state = 0;
            std::size_t digits = 0;
            for (const char c : in_error.SQLState)
            {
                if ((c < '0') || (c > '9') || (digits >= 10))
                {
                    break;
                }
                state = state * 10 + static_cast<std::uint64_t>(c - '0');
                ++digits;
            }
            return (digits > 0) && (42000 == state);
        }
    }

    std::string QuoteHiveIdentifier(const std::string& in_name)
    {
        std::string quoted = "`";
        for (const char c : in_name)
        {
            quoted += c;
            if ('`' == c)
            {
                quoted += '`';
            }
        }
        return quoted + "`";
    }

    TolvaHS1AutoQueryExecutionContext::TolvaHS1AutoQueryExecutionContext(const kelvo_string& in_statementText,
                                                                         std::atomic<bool>& in_cancelFlag,
                                                                         bool in_isNoResultSet,
                                                                         DSI::IStatement* in_statement,
                                                                         TolvaResultColumnsHolder* in_holder,
                                                                         const kelvo_string* in_originalQuery,
                                                                         std::weak_ptr<TolvaHS1CxnSlot> in_slot,
                                                                         const TolvaSettings& in_settings)
        : TolvaQueryExecutionContext(in_cancelFlag, in_isNoResultSet, in_statement, in_holder, in_originalQuery),
          m_statementText(in_statementText),
          m_slot(std::move(in_slot)),
          m_settings(in_settings)
    {
        if (const std::shared_ptr<TolvaHS1CxnSlot> slot = m_slot.lock())
        {
            slot->m_contexts.push_back(this);
        }
    }

    TolvaHS1AutoQueryExecutionContext::~TolvaHS1AutoQueryExecutionContext()
    {
        const std::shared_ptr<TolvaHS1CxnSlot> registry = m_slot.lock();
        if (registry)
        {
            std::vector<TolvaHS1AutoQueryExecutionContext*>& contexts = registry->m_contexts;
            contexts.erase(std::remove(contexts.begin(), contexts.end(), this), contexts.end());
            if (this == registry->m_parseContext)
            {
                registry->m_parseContext = nullptr;
            }
        }
        const bool knowsClean = (m_settings.m_hiveMajorVersion > 0) || (m_settings.m_hiveMinorVersion >= 8);
        if (!m_isExecuted || m_settings.m_disableHS1QueryCleanup || !knowsClean)
        {
            return;
        }
        const std::shared_ptr<TolvaHS1CxnSlot>& slot = registry;
        if (!slot || !slot->m_cxn || (nullptr == slot->m_cxn->GetCxn()) || slot->m_cxn->IsBroken())
        {
            // No connection, or one found broken (a clean there would only wait for a
            // socket timeout): the server ends the statement with the connection.
            return;
        }
        // A server that holds the reply holds the application's close no longer than the
        // statement's query time-out in force now, as a result's close on the other servers.
        // A clean given up may still be answered: its connection then carries nothing more.
        // A clean of the connect's own waits what the connect time-out leaves, and is not sent
        // once it left nothing.
        const std::optional<std::uint64_t> boundMs = TolvaHiveClientUtils::GetCloseBoundMs(BoundingStatement(), m_settings, nullptr);
        if (!boundMs)
        {
            return;
        }
        const std::uint64_t limitMs = *boundMs;
        TolvaThriftHiveThreadSafeClient& cxn = *slot->m_cxn->GetCxn();
        try
        {
            if (0 == limitMs)
            {
                cxn.clean();
            }
            else
            {
                const int usual = SocketTimeoutMilliseconds(m_settings.m_socketTimeout);
                cxn.RunWithRecvTimeout(BoundedRecvMilliseconds(limitMs, usual), usual, [&] { cxn.clean(); });
            }
        }
        catch (const TTransportException&)
        {
            slot->m_cxn->MarkBroken();
        }
        catch (...)
        {
            // The statement's resources are the server's to reclaim; nothing is lost here.
        }
    }

    TolvaThriftHiveClient::TolvaThriftHiveClient(Support::ILogger* in_logger,
                                                 TolvaSettings& in_settings,
                                                 Support::IWarningListener* in_warningListener,
                                                 TolvaHiveCxnPool& in_pool)
        : m_logger(in_logger),
          m_settings(in_settings),
          m_warningListener(in_warningListener),
          m_pool(in_pool),
          m_slot(std::make_shared<TolvaHS1CxnSlot>())
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
    }

    TolvaThriftHiveClient::~TolvaThriftHiveClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        // Contexts that outlive the client find the slot empty and send nothing.
        m_slot->m_cxn.reset();
    }

    template <typename TMake>
    auto TolvaThriftHiveClient::OpenBoundedBy(Context* io_context, TMake&& in_make)
    {
        if (nullptr == io_context)
        {
            return in_make();
        }
        ThrowIfCanceled(*io_context);
        const auto publish = [this, io_context](apache::thrift::transport::TSocket* in_socket) {
            Support::CriticalSectionLock lock(m_interruptLock);
            const bool isCanceled = (nullptr != in_socket) && io_context->GetCancelFlag().load();
            m_openingSocket = isCanceled ? nullptr : in_socket;
            m_openingContext = (nullptr == m_openingSocket) ? nullptr : io_context;
            if (isCanceled)
            {
                // Seen under the lock: nothing opens for a cancelled call.
                throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
            }
        };
        const auto withdraw = [this] {
            Support::CriticalSectionLock lock(m_interruptLock);
            m_openingSocket = nullptr;
            m_openingContext = nullptr;
        };
        try
        {
            const auto isGivenUp = [io_context] {
                const std::optional<std::uint64_t> left = QueryTimeLeftMs(*io_context);
                return io_context->GetCancelFlag().load() || (left && (0 == *left));
            };
            const TolvaOpenBoundScope bound(QueryTimeLeftMs(*io_context), publish, isGivenUp);
            auto made = in_make();
            withdraw();
            return made;
        }
        catch (const TTransportException&)
        {
            withdraw();
            ThrowIfCanceled(*io_context);
            if (const std::optional<std::uint64_t> left = QueryTimeLeftMs(*io_context); left && (0 == *left))
            {
                ThrowHS1Error(Support::DIAG_TIMEOUT_EXPIRED, u"TolvaQueryExecTimeoutOutcomeUnknown");
            }
            throw;
        }
        catch (...)
        {
            withdraw();
            throw;
        }
    }

    void TolvaThriftHiveClient::ShutDownOpeningOf(const std::atomic<bool>* in_cancelFlag, const TolvaQueryExecutionContext* in_context)
    {
        // Under the interrupt lock.
        if ((nullptr == m_openingSocket) || (nullptr == m_openingContext) || (m_openingSocket->getSocketFD() < 0))
        {
            return;
        }
        if ((m_openingContext == in_context) || ((nullptr != in_cancelFlag) && (&m_openingContext->GetCancelFlag() == in_cancelFlag)))
        {
            ::shutdown(m_openingSocket->getSocketFD(), SHUT_RDWR);
        }
    }

    TolvaThriftHiveThreadSafeClient& TolvaThriftHiveClient::GetBackendCxn()
    {
        return GetBackendCxnFor(nullptr);
    }

    TolvaThriftHiveThreadSafeClient& TolvaThriftHiveClient::GetBackendCxnFor(Context* io_context)
    {
        if (!m_slot->m_cxn || (nullptr == m_slot->m_cxn->GetCxn()) || m_slot->m_cxn->IsBroken())
        {
            // A broken connection goes (the pool deletes it) before another is borrowed.
            m_slot->m_cxn.reset();
            m_slot->m_cxn = OpenBoundedBy(io_context, [&] {
                return m_pool.GetHS1Cxn((nullptr != io_context) ? SetUpSenderFor(*io_context) : HS1SetUpSender());
            });
        }
        return *m_slot->m_cxn->GetCxn();
    }

    HS1SetUpSender TolvaThriftHiveClient::SetUpSenderFor(Context& io_context)
    {
        // A server that stops answering after the connect must not hold the statement's call
        // in the session's "use" longer than in the call itself.
        return [this, &io_context](TolvaThriftHiveThreadSafeClient& io_cxn, const std::function<void()>& in_request) {
            RunCancelableCallOn(io_context, io_cxn, [&](TolvaThriftHiveThreadSafeClient&) { in_request(); });
        };
    }

    void TolvaThriftHiveClient::MarkBroken()
    {
        if (m_slot->m_cxn)
        {
            m_slot->m_cxn->MarkBroken();
        }
    }

    bool TolvaThriftHiveClient::IsVersionAtLeast(int in_major, int in_minor) const
    {
        return (m_settings.m_hiveMajorVersion > in_major) ||
               ((m_settings.m_hiveMajorVersion == in_major) && (m_settings.m_hiveMinorVersion >= in_minor));
    }

    bool TolvaThriftHiveClient::UsesQueryForm() const
    {
        return (0 == m_settings.m_hiveMajorVersion) && (m_settings.m_hiveMinorVersion >= 9);
    }

    void TolvaThriftHiveClient::AddSysEnvTableRowTorBuffer(const std::string& in_key,
                                                           const std::string& in_value,
                                                           TolvaRowSetBuffer& io_buffer)
    {
        io_buffer.m_hs1Rows.push_back(in_key + "=" + in_value);
        io_buffer.m_rowCount = static_cast<std::int64_t>(io_buffer.m_hs1Rows.size());
    }

    void TolvaThriftHiveClient::AsyncCancelQuery(TolvaQueryExecutionContext&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"AsyncCancelQueryNotSupportedByHS1");
    }

    std::unique_ptr<TolvaQueryExecutionContext> TolvaThriftHiveClient::CreateQueryExecutionContext(
        const std::string& in_statementText,
        std::atomic<bool>& in_cancelFlag,
        bool in_isNoResultSet,
        DSI::IStatement* in_statement,
        TolvaResultColumnsHolder* in_holder,
        const std::string* in_originalQuery)
    {
        return std::make_unique<Context>(in_statementText, in_cancelFlag, in_isNoResultSet, in_statement, in_holder,
                                         in_originalQuery, m_slot, m_settings);
    }

    std::unique_ptr<TolvaHS1AutoQueryExecutionContext> TolvaThriftHiveClient::MakeContext(const std::string& in_text)
    {
        // A statement of the client's own, made for the served statement without being its
        // statement: its query time-out and cancel bound the call, its other properties do not
        // apply.
        static std::atomic<bool> s_neverCancelled{false};
        std::atomic<bool>* const flag = TolvaHiveClientUtils::GetStatementCancelFlag(GetServedStatement());
        auto context = std::make_unique<Context>(in_text, (nullptr == flag) ? s_neverCancelled : *flag, false, nullptr,
                                                 nullptr, nullptr, m_slot, m_settings);
        context->m_boundingStatement = GetServedStatement();
        return context;
    }

    void TolvaThriftHiveClient::Execute(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        Context& context = static_cast<Context&>(io_context);
        if (context.m_isExecuted)
        {
            return;
        }
        // The application's query time-out bounds the waits of this execution (SQLExecute and
        // SQLExecDirect wait here until the server has run the statement).
        const HS1QueryDeadline deadline(context, m_settings, m_logger);
        try
        {
            ExecuteWithConnRetry(context);
        }
        catch (const Support::ErrorException& e)
        {
            if (!context.m_isSystemTableQuery)
            {
                throw;
            }
            KELVO_LOG_WARNING(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, "TolvaHiveClientUtils",
                              "Error occured while executing query for system table: %s", e.what());
        }
        if (context.m_isNoResultSet)
        {
            return;
        }
        TolvaResultColumnsHolder& holder = context.GetResultColumns();
        if (!context.m_isSystemTableQuery && context.m_isExecuted && !holder.m_serverColumns)
        {
            GetResultSetSchemaInternal(context);
        }
        TolvaRowCursor& cursor = context.m_rowCursor;
        if (cursor.m_columnTypes.empty() && (nullptr != holder.m_currentColumns))
        {
            for (std::uint16_t i = 0; i < holder.m_currentColumns->GetColumnCount(); ++i)
            {
                cursor.m_columnTypes.push_back(static_cast<std::int32_t>(holder.m_currentColumns->GetColumn(i)->GetMetadata()->GetTDWType()));
            }
        }
        // The system-environment table reads its own rows with these readers too, also when
        // the server refused its statement.
        CreateDataRetrievers(context);
    }

    bool TolvaThriftHiveClient::MayResend(const Context& in_context) const
    {
        return m_settings.m_isReexecuteInsertAfterReconnect ||
               !TolvaHiveResultSetUtilities::IsNonResultSetQuery(in_context.GetStatementText(), m_settings);
    }

    void TolvaThriftHiveClient::ExecuteWithConnRetry(Context& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        RunMappedHS1Call(
            "execute",
            [&] {
                try
                {
                    ExecuteWithFallback(io_context);
                }
                catch (const TTransportException& e)
                {
                    MarkBroken();
                    KELVO_LOG_DEBUG(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS,
                                    "TTransportException: %s", e.what());
                    // The statement may have reached the server: only statements that
                    // write nothing are sent again.
                    const std::string text = e.what();
                    if (!MayResend(io_context))
                    {
                        ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &text);
                    }
                    ReconnectInternal(e, &io_context);
                    try
                    {
                        ExecuteWithFallback(io_context);
                    }
                    catch (const TTransportException& again)
                    {
                        // Lost twice (a server that stops answering within the socket
                        // timeout, say): a failed link, as with the second-generation client.
                        MarkBroken();
                        const std::string againText = again.what();
                        ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &againText);
                    }
                }
            },
            [this] { MarkBroken(); }, u"TolvaExecuteQueryError", {io_context.GetStatementText()});
        io_context.m_isExecuted = true;
    }

    void TolvaThriftHiveClient::ExecuteWithFallback(Context& io_context)
    {
        try
        {
            RunCancelableCall(io_context, [&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.execute(io_context.GetStatementText()); });
        }
        catch (const hive::HiveServerException& e)
        {
            const std::string* const fallback = io_context.GetOriginalQuery();
            if (m_settings.m_isDisableTranslatedToOriginalQueryFallback || (nullptr == fallback) || !IsSemanticAnalysisError(e))
            {
                throw;
            }
            KELVO_LOG_DEBUG(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS,
                            "Hive returned semantic analysis error ---%s--- while executing translated query ---%s---. Now "
                            "execute the fall back query: %s",
                            e.message.c_str(), io_context.GetStatementText().c_str(), fallback->c_str());
            RunCancelableCall(io_context, [&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.execute(*fallback); });
        }
    }

    void TolvaThriftHiveClient::ReconnectInternal(const TTransportException& in_exception, Context* io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        const std::string text = in_exception.what();
        if (!m_settings.m_isAutoReconnect)
        {
            ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaAutoReconnectNotAllowedError", &text);
        }
        KELVO_LOG_TRACE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS,
                        "Attempting to reconnect because TTransportException received from backend client.                 "
                        "Error message from TTransportException: %s",
                        text.c_str());
        try
        {
            m_slot->m_cxn = OpenBoundedBy(io_context, [&] {
                return m_pool.ReconnectHS1Cxn(std::move(m_slot->m_cxn),
                                              (nullptr != io_context) ? SetUpSenderFor(*io_context) : HS1SetUpSender());
            });
        }
        catch (const TTransportException& e)
        {
            const std::string failure = e.what();
            ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaReconnectFailed", &failure);
        }
    }

    void TolvaThriftHiveClient::Reconnect(const TTransportException& in_exception, bool)
    {
        MarkBroken();
        ReconnectInternal(in_exception);
    }

    DSI::DSIResultSetColumns* TolvaThriftHiveClient::GetResultSetSchema(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        Context& context = static_cast<Context&>(io_context);
        TolvaResultColumnsHolder& holder = context.GetResultColumns();
        if (context.m_isSystemTableQuery)
        {
            return holder.m_currentColumns;
        }
        if (context.m_isExecuted)
        {
            const HS1QueryDeadline deadline(context, m_settings, m_logger);
            GetResultSetSchemaInternal(context);
            return holder.m_currentColumns;
        }
        if (nullptr != holder.m_currentColumns)
        {
            return holder.m_currentColumns;
        }
        // Columns before execution: the LIMIT 0 form of a SELECT tells them without running
        // the query itself.
        if (!m_settings.m_isNativeParameterizedQueryEffective && GetResultSetSchemaWithLimitZeroQuery(context))
        {
            return holder.m_currentColumns;
        }
        if (DSI::DSIResultSetColumns* const caller = holder.GetCallerColumns(); (nullptr != caller) && (0 < caller->GetColumnCount()))
        {
            holder.m_currentColumns = caller;
            return holder.m_currentColumns;
        }
        // Else the statement runs for them where FastSQLPrepare does not say otherwise; a
        // statement that returns no rows (it may write) is never run just to describe it.
        const kelvo_string& text = context.GetStatementText();
        if (!TolvaHiveResultSetUtilities::IsNonResultSetQuery(text, m_settings) &&
            TolvaHiveClientUtils::NeedsExecutionForMetadata(text, m_settings))
        {
            Execute(context);
            if (nullptr != holder.m_currentColumns)
            {
                return holder.m_currentColumns;
            }
        }
        holder.m_preparedColumns = std::make_unique<DSI::DSIResultSetColumns>();
        holder.m_currentColumns = holder.m_preparedColumns.get();
        return holder.m_currentColumns;
    }

    void TolvaThriftHiveClient::GetResultSetSchemaInternal(Context& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        TolvaResultColumnsHolder& holder = io_context.GetResultColumns();
        if (holder.m_serverColumns)
        {
            holder.m_currentColumns = holder.m_serverColumns.get();
            return;
        }
        RunMappedHS1Call(
            "getSchema",
            [&] {
                GetHiveResultSetSchema(io_context);
                // The columns become the holder's only once all of them are made, so a
                // failure leaves no half list and no dangling current pointer.
                auto columns = std::make_unique<DSI::DSIResultSetColumns>();
                for (const hive::FieldSchema& field : io_context.m_schema->fieldSchemas)
                {
                    std::string name = field.name;
                    if (io_context.m_isProbe)
                    {
                        TolvaHiveResultSetUtilities::StripLimitZeroPrefix(name);
                    }
                    columns->AddColumn(TolvaHiveResultSetUtilities::CreateSelectColumn(
                        "SPARK", "ResultSetSchema", "ResultSetTable", name, field.type, m_logger, m_settings));
                }
                holder.m_serverColumns = std::move(columns);
                holder.m_currentColumns = holder.m_serverColumns.get();
            },
            [this] { MarkBroken(); }, u"TolvaGetRSSchemaError", {});
    }

    void TolvaThriftHiveClient::GetHiveResultSetSchema(Context& io_context)
    {
        if (io_context.m_schema)
        {
            return;
        }
        auto schema = std::make_unique<hive::Schema>();
        const auto getSchema = [&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.getSchema(*schema); };
        try
        {
            RunCancelableCall(io_context, getSchema);
        }
        catch (const TTransportException& e)
        {
            MarkBroken();
            if (io_context.m_isRowsFetched || !MayResend(io_context))
            {
                throw;
            }
            ReconnectInternal(e, &io_context);
            io_context.m_isExecuted = false;
            ExecuteWithConnRetry(io_context);
            RunCancelableCall(io_context, getSchema);
        }
        io_context.m_schema = std::move(schema);
    }

    void TolvaThriftHiveClient::CreateDataRetrievers(Context& io_context)
    {
        if (!io_context.m_retrievers.empty())
        {
            return;
        }
        const DSI::DSIResultSetColumns* const columns = io_context.GetResultColumns().m_currentColumns;
        if (nullptr == columns)
        {
            return;
        }
        std::vector<std::unique_ptr<ITolvaDataRetriever>> retrievers;
        for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
        {
            TolvaRetrieverRequest request;
            request.m_metadata = columns->GetColumn(i)->GetMetadata();
            request.m_warningListener = m_warningListener;
            request.m_column = i;
            request.m_rowCursor = &io_context.m_rowCursor;
            retrievers.push_back(CreateTolvaHS1DataRetriever(static_cast<std::int16_t>(request.m_metadata->GetTDWType()), request));
        }
        io_context.m_retrievers = std::move(retrievers);
    }

    bool TolvaThriftHiveClient::FetchNext(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        Context& context = static_cast<Context&>(io_context);
        io_buffer.m_hs1Rows.clear();
        io_buffer.m_rowSetRowCount = 0;
        io_buffer.m_rowsToSkip = 0;
        if (&io_buffer == context.m_fetchFailureBuffer)
        {
            context.m_fetchFailure.reset();
            context.m_fetchFailureBuffer = nullptr;
        }
        if (!context.m_isExecuted)
        {
            io_buffer.m_hasRows = false;
            return false;
        }
        try
        {
            try
            {
                FetchBlock(context, io_buffer.m_hs1Rows);
            }
            catch (const TTransportException& e)
            {
                MarkBroken();
                const std::string text = e.what();
                // A cancelled fetch (its wait ended by SQLCancel) is not repaired either.
                if (context.m_isRowsFetched || !m_settings.m_isAutoReconnect || !MayResend(context) ||
                    IsFetchInterrupted(context) || context.GetCancelFlag().load())
                {
                    ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &text);
                }
                // The repair is the statement's own requests: its time-out bounds them and
                // its cancel ends them, the new connection's set-up included.
                const HS1QueryDeadline deadline(context, m_settings, m_logger);
                ReconnectInternal(e, &context);
                context.m_isExecuted = false;
                context.m_rowsReceived = 0;
                ExecuteWithConnRetry(context);
                io_buffer.m_hs1Rows.clear();
                FetchBlock(context, io_buffer.m_hs1Rows);
            }
            io_buffer.m_hs1RowsBefore = context.m_rowsReceived;
            context.m_rowsReceived += static_cast<std::int64_t>(io_buffer.m_hs1Rows.size());
            io_buffer.m_rowSetRowCount = static_cast<std::uint32_t>(io_buffer.m_hs1Rows.size());
            io_buffer.m_hasRows = !io_buffer.m_hs1Rows.empty();
            if (io_buffer.m_hasRows)
            {
                context.m_isRowsFetched = true;
            }
            io_buffer.NewRowSetFetched();
        }
        catch (const Support::ErrorException& e)
        {
            io_buffer.m_hasRows = false;
            if (Support::DIAG_COMM_LINK_FAILURE == e.GetDiagState())
            {
                io_buffer.m_hasConnectionError = true;
                io_buffer.m_connectionErrorMessage = ConnectionFailureText(e);
            }
            else
            {
                io_buffer.m_hasUnexpectedError = true;
            }
            // Reported as it stands, through the message files, when the buffer's failure is.
            context.m_fetchFailure = e;
            context.m_fetchFailureBuffer = &io_buffer;
        }
        catch (const hive::HiveServerException& e)
        {
            io_buffer.m_hasRows = false;
            io_buffer.m_hasServerError = true;
            io_buffer.m_serverErrorMessage = e.message;
        }
        catch (const TTransportException& e)
        {
            MarkBroken();
            io_buffer.m_hasRows = false;
            io_buffer.m_hasConnectionError = true;
            io_buffer.m_connectionErrorMessage = e.what();
        }
        catch (const TException& e)
        {
            MarkBroken();
            io_buffer.m_hasRows = false;
            if (TolvaReplyFault::Server == ClassifyReplyFault(e))
            {
                io_buffer.m_hasServerError = true;
                io_buffer.m_serverErrorMessage = e.what();
            }
            else
            {
                // A reply the driver could not read is its own finding, not the server's error.
                io_buffer.m_hasUnexpectedError = true;
                context.m_fetchFailure = ReplyFaultError(e, "fetchN");
                context.m_fetchFailureBuffer = &io_buffer;
            }
        }
        catch (...)
        {
            io_buffer.m_hasRows = false;
            io_buffer.m_hasUnexpectedError = true;
        }
        return io_buffer.m_hasRows;
    }

    struct TolvaThriftHiveClient::CallPublication
    {
        /// Under the interrupt lock: a context interrupted or cancelled before the call
        /// began is seen here (m_isInterrupted, m_isCanceled; nothing published, nothing to
        /// send); one interrupted later finds the call published and ends its wait.
        CallPublication(TolvaThriftHiveClient& io_client, TolvaThriftHiveThreadSafeClient& in_cxn, Context& in_context) :
            m_client(io_client)
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            m_isInterrupted = in_context.m_isFetchInterrupted;
            m_isCanceled = in_context.GetCancelFlag().load();
            if (m_isInterrupted || m_isCanceled)
            {
                return;
            }
            m_client.m_fetchSocket = in_cxn.GetSocketDescriptor();
            m_client.m_fetchContext = &in_context;
        }

        ~CallPublication()
        {
            Support::CriticalSectionLock lock(m_client.m_interruptLock);
            m_client.m_fetchSocket = -1;
            m_client.m_fetchContext = nullptr;
        }

        CallPublication(const CallPublication&) = delete;
        CallPublication& operator=(const CallPublication&) = delete;

        TolvaThriftHiveClient& m_client;
        bool m_isInterrupted = false;
        bool m_isCanceled = false;
    };

    void TolvaThriftHiveClient::ThrowIfCanceled(Context& io_context)
    {
        if (io_context.GetCancelFlag().load())
        {
            throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
        }
    }

    template <typename TCall>
    void TolvaThriftHiveClient::RunCancelableCall(Context& io_context, TCall&& in_call)
    {
        RunCancelableCallOn(io_context, GetBackendCxnFor(&io_context), in_call);
    }

    template <typename TCall>
    void TolvaThriftHiveClient::RunCancelableCallOn(Context& io_context, TolvaThriftHiveThreadSafeClient& cxn, TCall&& in_call)
    {
        {
            CallPublication publication(*this, cxn, io_context);
            if (!publication.m_isCanceled)
            {
                try
                {
                    RunWithinQueryTimeout(io_context, cxn, in_call);
                    return;
                }
                catch (const TTransportException&)
                {
                    if (!io_context.GetCancelFlag().load())
                    {
                        const std::optional<std::uint64_t> left = QueryTimeLeftMs(io_context);
                        if (!left || (0 < *left))
                        {
                            throw;
                        }
                        // The query time-out ran out while the server held the reply: the
                        // reply may still come, so the connection goes. These servers take no
                        // cancel, and the statement is not sent again: whether it ran is
                        // unknown.
                        MarkBroken();
                        ThrowHS1Error(Support::DIAG_TIMEOUT_EXPIRED, u"TolvaQueryExecTimeoutOutcomeUnknown");
                    }
                    // A wait that SQLCancel ended: the reply may still come, so the
                    // connection goes, and the call ends as cancelled rather than repaired.
                    MarkBroken();
                }
            }
        }
        // Cancelled before the call was sent, or while it waited.
        throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
    }

    template <typename TCall>
    void TolvaThriftHiveClient::RunWithinQueryTimeout(Context& io_context,
                                                      TolvaThriftHiveThreadSafeClient& io_cxn,
                                                      TCall&& in_call)
    {
        const std::optional<std::uint64_t> left = QueryTimeLeftMs(io_context);
        if (!left)
        {
            in_call(io_cxn);
            return;
        }
        if (0 == *left)
        {
            // Nothing was sent: the connection stays sound.
            ThrowHS1Error(Support::DIAG_TIMEOUT_EXPIRED, u"TolvaQueryExecTimeoutNotSent");
        }
        const int usual = SocketTimeoutMilliseconds(m_settings.m_socketTimeout);
        io_cxn.RunWithRecvTimeout(BoundedRecvMilliseconds(*left, usual), usual, [&] { in_call(io_cxn); });
    }

    void TolvaThriftHiveClient::FetchBlock(Context& io_context, std::vector<std::string>& out_rows)
    {
        TolvaThriftHiveThreadSafeClient& cxn = GetBackendCxnFor(&io_context);
        CallPublication publication(*this, cxn, io_context);
        if (publication.m_isInterrupted)
        {
            // Nothing was sent: the connection stays sound.
            const std::string text = "The fetch was interrupted.";
            ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &text);
        }
        if (publication.m_isCanceled)
        {
            throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
        }
        cxn.fetchN(out_rows, m_settings.m_rowsFetchedPerBlock);
    }

    bool TolvaThriftHiveClient::IsFetchInterrupted(const Context& in_context)
    {
        Support::CriticalSectionLock lock(m_interruptLock);
        return in_context.m_isFetchInterrupted;
    }

    std::optional<std::uint64_t> TolvaThriftHiveClient::FetchWaitLeftMs(TolvaQueryExecutionContext& io_context)
    {
        const Context& context = static_cast<const Context&>(io_context);
        DSI::IStatement* const statement = context.BoundingStatement();
        return TolvaHiveClientUtils::GetCallTimeLeftMs(statement, m_settings, m_logger);
    }

    void TolvaThriftHiveClient::InterruptFetch(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        Context& context = static_cast<Context&>(io_context);
        Support::CriticalSectionLock lock(m_interruptLock);
        context.m_isFetchInterrupted = true;
        if ((&context != m_fetchContext) || (m_fetchSocket < 0))
        {
            return;
        }
        // The descriptor stays open (its connection owns it); only its traffic ends, which
        // wakes the blocked read.
        ::shutdown(m_fetchSocket, SHUT_RDWR);
    }

    template <typename TCall>
    void TolvaThriftHiveClient::RunCatalogCall(TCall&& in_call, const std::function<void()>& in_beforeRetry)
    {
        // One context for the call and its repair: the new connection's set-up ("use" of the
        // session's database) and the call sent again wait no longer than the statement's
        // time-out, and its cancel ends them.
        std::unique_ptr<Context> context = MakeContext(std::string());
        const HS1QueryDeadline deadline(*context, m_settings, m_logger);
        try
        {
            RunCancelableCall(*context, in_call);
        }
        catch (const TTransportException& e)
        {
            MarkBroken();
            KELVO_LOG_DEBUG(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS, "TTransportException: %s", e.what());
            ReconnectInternal(e, context.get());
            in_beforeRetry();
            RunCancelableCall(*context, in_call);
        }
    }

    void TolvaThriftHiveClient::InterruptCatalogCall()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        // The served statement's flag is set before this runs: a call of the client's own not
        // yet published sees it and is never sent; a published one is woken here. A call of
        // another context (an execution, a fetch) is left to its own interrupt.
        const std::atomic<bool>* const flag = TolvaHiveClientUtils::GetStatementCancelFlag(GetServedStatement());
        Support::CriticalSectionLock lock(m_interruptLock);
        ShutDownOpeningOf(flag, nullptr);
        if ((nullptr == flag) || (nullptr == m_fetchContext) || (m_fetchSocket < 0) ||
            (&m_fetchContext->GetCancelFlag() != flag) || (m_fetchContext->GetStatement() != nullptr))
        {
            return;
        }
        ::shutdown(m_fetchSocket, SHUT_RDWR);
    }

    void TolvaThriftHiveClient::InterruptExecute(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        // The cancel flag is set before this runs: a call not yet published sees it and is
        // never sent; a published one is woken here, as is a connection opening for it.
        Support::CriticalSectionLock lock(m_interruptLock);
        ShutDownOpeningOf(nullptr, &io_context);
        if ((&io_context != m_fetchContext) || (m_fetchSocket < 0))
        {
            return;
        }
        ::shutdown(m_fetchSocket, SHUT_RDWR);
    }

    void TolvaThriftHiveClient::ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        if (io_buffer.m_hasUnexpectedError)
        {
            ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"TolvaGenericRSFetchError");
        }
        if (io_buffer.m_hasServerError)
        {
            ThrowHS1ClientError(io_buffer.m_serverErrorMessage);
        }
        if (io_buffer.m_hasConnectionError)
        {
            ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &io_buffer.m_connectionErrorMessage);
        }
    }

    void TolvaThriftHiveClient::ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context)
    {
        Context& context = static_cast<Context&>(io_context);
        if (io_buffer.HasFetchFailure())
        {
            // A fetch whose wait SQLCancel ended failed because of the cancel.
            ThrowIfCanceled(context);
            if (context.m_fetchFailure && (&io_buffer == context.m_fetchFailureBuffer))
            {
                throw *context.m_fetchFailure;
            }
        }
        ThrowOnFetchFailure(io_buffer);
    }

    void TolvaThriftHiveClient::PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer& io_buffer,
                                                                          TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        // The system-environment table reads its own buffer through the context's cursor.
        io_context.m_rowCursor.m_rowSetBuffer = &io_buffer;
    }

    void TolvaThriftHiveClient::ParseCurrentRow(TolvaRowSetBuffer& io_buffer, std::int64_t in_currentRow)
    {
        // The context reading the buffer is the one whose cursor stands on it: the result
        // code (and the system-environment table) point the cursor at the buffer before
        // parsing, on the application's thread, while the fetch thread fills the other one.
        Context*& parseContext = m_slot->m_parseContext;
        if ((nullptr == parseContext) || (parseContext->m_rowCursor.m_rowSetBuffer != &io_buffer))
        {
            parseContext = nullptr;
            for (Context* const context : m_slot->m_contexts)
            {
                if (context->m_rowCursor.m_rowSetBuffer == &io_buffer)
                {
                    parseContext = context;
                    break;
                }
            }
            if (nullptr == parseContext)
            {
                ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"TolvaGenericRSFetchError");
            }
        }
        if ((in_currentRow < 0) || (static_cast<std::uint64_t>(in_currentRow) >= io_buffer.m_hs1Rows.size()))
        {
            // Before the first row (the system-environment table starts at -1) or past the
            // last: no row to split.
            ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"TolvaGenericRSFetchError");
        }
        TolvaRowCursor& cursor = parseContext->m_rowCursor;
        const bool isSystemTable = parseContext->m_isSystemTableQuery;
        // The system-environment table has its two columns whether or not its statement ran.
        const std::size_t columns = isSystemTable ? std::max<std::size_t>(cursor.m_columnTypes.size(), 2) : cursor.m_columnTypes.size();
        const std::string& row = io_buffer.m_hs1Rows[static_cast<std::size_t>(in_currentRow)];
        if (!isSystemTable && (0 < columns))
        {
            // A row of the server's with more or fewer fields than the result has columns
            // cannot be matched to them: no cell is made up, and none is merged into another.
            const std::size_t fields = static_cast<std::size_t>(std::count(row.begin(), row.end(), TolvaRowCursor::HS1_CELL_SEPARATOR)) + 1;
            if (fields != columns)
            {
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaHS1RowFieldCountError"),
                    {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(io_buffer.m_hs1RowsBefore + in_currentRow + 1))),
                     Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(fields))),
                     Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(columns)))});
            }
        }
        cursor.ParseHS1Row(row, columns,
                           isSystemTable ? TolvaRowCursor::HS1_SYSTEM_ENVIRONMENT_SEPARATOR : TolvaRowCursor::HS1_CELL_SEPARATOR);
    }

    bool TolvaThriftHiveClient::IsNullCellInfosRequired()
    {
        return false;
    }

    bool TolvaThriftHiveClient::IsRowParsingRequired()
    {
        return true;
    }

    void TolvaThriftHiveClient::TestConnection()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        try
        {
            const std::uint32_t seconds = m_settings.GetConnectTimeoutSeconds();
            const bool isSound = m_slot->m_cxn && (nullptr != m_slot->m_cxn->GetCxn()) && !m_slot->m_cxn->IsBroken();
            if ((0 == seconds) || isSound)
            {
                GetBackendCxn();
            }
            else
            {
                // The connection's set-up is part of connecting: bounded by the connect time-out.
                m_slot->m_cxn.reset();
                m_slot->m_cxn = m_pool.GetHS1Cxn(ConnectSetUpSender(seconds, SocketTimeoutMilliseconds(m_settings.m_socketTimeout)));
            }
        }
        catch (const Support::ErrorException&)
        {
            throw;
        }
        catch (const TTransportException& e)
        {
            const std::string text = e.what();
            ThrowHS1Error(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError", &text);
        }
        catch (const TException& e)
        {
            ThrowHS1ClientError(e.what());
        }
        catch (...)
        {
            ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"TolvaTestConnectionUnknownError");
        }
    }

    void TolvaThriftHiveClient::ExecuteStatement(const kelvo_string& in_statement, void*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        std::unique_ptr<Context> context = MakeContext(in_statement);
        context->m_isNoResultSet = true;
        // Bounded as the statement it is made for: its time-out (or the override) and cancel.
        const HS1QueryDeadline deadline(*context, m_settings, m_logger);
        ExecuteWithConnRetry(*context);
    }

    void TolvaThriftHiveClient::SendCommit()
    {
        // No transactions on these servers: every statement stands on its own.
    }

    std::string TolvaThriftHiveClient::GetServerName()
    {
        return std::string();
    }

    std::string TolvaThriftHiveClient::GetServerVersion()
    {
        return std::string();
    }

    std::string TolvaThriftHiveClient::GetServerSideProperty(const std::string&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"TolvaIllegalOperation");
    }

    bool TolvaThriftHiveClient::GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        return TolvaHiveClientUtils::RunLimitZeroSchemaQuery(io_context, *this, m_settings, m_logger);
    }

    // Catalog operations.

    void TolvaThriftHiveClient::ExecuteQueryAndFetchAllRows(const std::string& in_text, std::vector<std::string>& out_rows)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        std::unique_ptr<Context> context = MakeContext(in_text);
        // The rows are part of the call: their wait is bounded and cancelled as the
        // statement's is.
        const HS1QueryDeadline deadline(*context, m_settings, m_logger);
        ExecuteWithConnRetry(*context);
        try
        {
            RunCancelableCall(*context, [&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.fetchAll(out_rows); });
        }
        catch (const TTransportException&)
        {
            MarkBroken();
            throw;
        }
    }

    const std::vector<std::string>& TolvaThriftHiveClient::GetFunctions()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        if (m_isFunctionNamesCached)
        {
            return m_functionNames;
        }
        std::vector<std::string> names;
        RunMappedHS1Call("execute", [&] { ExecuteQueryAndFetchAllRows("SHOW FUNCTIONS", names); }, [this] { MarkBroken(); },
                         u"TolvaGetFunctionNamesError", {});
        std::sort(names.begin(), names.end());
        m_functionNames = std::move(names);
        m_isFunctionNamesCached = true;
        return m_functionNames;
    }

    void TolvaThriftHiveClient::GetCatalogs(std::vector<std::string>& out_catalogs)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        out_catalogs.clear();
        out_catalogs.emplace_back("SPARK");
    }

    void TolvaThriftHiveClient::GetSchemaNames(const std::string&, const std::string&, std::vector<std::string>& out_schemas)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        out_schemas.clear();
        RunMappedHS1Call(
            "get_all_databases",
            [&] {
                if (UsesQueryForm())
                {
                    ExecuteQueryAndFetchAllRows("SHOW DATABASES", out_schemas);
                    return;
                }
                RunCatalogCall([&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.get_all_databases(out_schemas); },
                               [&] { out_schemas.clear(); });
            },
            [this] { MarkBroken(); }, u"TolvaGetSchemaNamesError", {});
    }

    void TolvaThriftHiveClient::GetTableNames(std::vector<TolvaTableMetadata>& out_tables,
                                              std::vector<TolvaTableMetadata>&,
                                              std::vector<TolvaTableMetadata>&,
                                              const std::string&,
                                              const std::string&,
                                              const std::string& in_schema)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        out_tables.clear();
        if (Support::EqualsNoCase(in_schema, m_settings.m_globalTempViewSchemaName))
        {
            // These servers have no temporary views: the global temporary-view schema holds
            // nothing, and no server knows it as a database.
            return;
        }
        // The metadata cache files what the local temporary-view schema lists under
        // "default" (where a server lists such views with its tables) and takes "default"
        // as loaded: these servers have no such views, but the tables of "default" are
        // listed here, or a listing across all schemas would lose them.
        const std::string schema =
            TolvaHiveClientUtils::IsLocalTempSchema(in_schema) ? std::string("default") : in_schema;
        std::vector<std::string> names;
        RunMappedHS1Call(
            "get_tables",
            [&] {
                if (UsesQueryForm())
                {
                    ExecuteQueryAndFetchAllRows("SHOW TABLES FROM " + QuoteHiveIdentifier(schema), names);
                    return;
                }
                RunCatalogCall([&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.get_all_tables(names, schema); },
                               [&] { names.clear(); });
            },
            [this] { MarkBroken(); }, u"TolvaGetTableNamesError", {in_schema});
        for (const std::string& name : names)
        {
            out_tables.emplace_back(name, kelvo_wstring(), "TABLE");
        }
    }

    void TolvaThriftHiveClient::GetTableSchema(DSI::DSIResultSetColumns& out_columns,
                                               const kelvo_wstring& in_catalog,
                                               const std::string&,
                                               const kelvo_wstring& in_schema,
                                               const kelvo_wstring& in_table,
                                               TolvaColumnRemarksMap*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        const std::string catalog = in_catalog.GetAsUTF8();
        const std::string schema = in_schema.GetAsUTF8();
        const std::string table = in_table.GetAsUTF8();
        std::vector<hive::FieldSchema> fields;
        std::string columnCatalog = catalog;
        std::string columnSchema = schema;
        std::string columnTable = table;
        RunMappedHS1Call(
            "get_fields",
            [&] {
                if (HS1EqualsIgnoringCase(schema, "spark_system") && HS1EqualsIgnoringCase(table, "spark_system"))
                {
                    fields.resize(2);
                    fields[0].name = "envkey";
                    fields[0].type = "STRING";
                    fields[1].name = "envvalue";
                    fields[1].type = "STRING";
                    return;
                }
                if (UsesQueryForm())
                {
                    std::unique_ptr<Context> context =
                        MakeContext("SELECT * FROM " + QuoteHiveIdentifier(schema) + "." + QuoteHiveIdentifier(table));
                    Execute(*context);
                    fields = context->m_schema->fieldSchemas;
                    columnCatalog = "SPARK";
                    columnSchema = "ResultSetSchema";
                    columnTable = "ResultSetTable";
                    return;
                }
                RunCatalogCall([&](TolvaThriftHiveThreadSafeClient& io_cxn) { io_cxn.get_schema(fields, schema, table); },
                               [&] { fields.clear(); });
            },
            [this] { MarkBroken(); }, u"TolvaGetTableSchemaError", {schema, table});
        for (const hive::FieldSchema& field : fields)
        {
            out_columns.AddColumn(TolvaHiveResultSetUtilities::CreateSelectColumn(columnCatalog, columnSchema, columnTable,
                                                                                  field.name, field.type, m_logger, m_settings));
        }
    }

    bool TolvaThriftHiveClient::GetTables(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring&, TolvaCatalogMetadataCache&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        return false;
    }

    bool TolvaThriftHiveClient::GetColumns(DSI::DSIResultSetColumns&,
                                           const kelvo_wstring&,
                                           const kelvo_wstring&,
                                           const kelvo_wstring&,
                                           const kelvo_wstring&,
                                           TolvaColumnRemarksMap*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
        return false;
    }

    // The first server generation has no key calls at all, which its own message says.
    void TolvaThriftHiveClient::RefuseKeyCall(const char*)
    {
        ThrowHS1Error(Support::DIAG_GENERAL_ERROR, u"PkFkNotSupportedByHS1");
    }

    void TolvaThriftHiveClient::GetProcedures(const kelvo_wstring&,
                                              const kelvo_wstring&,
                                              const kelvo_wstring&,
                                              const kelvo_wstring&,
                                              bool,
                                              TolvaProcedureMetadataRows&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THRIFT_HIVE_CLIENT_LOG_NAMESPACE, THRIFT_HIVE_CLIENT_LOG_CLASS);
    }
}
