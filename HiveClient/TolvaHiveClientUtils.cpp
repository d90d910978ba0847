/*
 * Works out how long requests may take, runs the shared execute step and learns result columns
 * without running the full statement. Time limits come from two sources: a statement's own query
 * time-out and call start or, for requests made for no statement, the connect scope registered on
 * the current thread. The start, elapsed, time-left and close-bound methods build on each other
 * and share the convention that a start of 0 means no call is running. For schemas, ExecuteBase
 * reads columns after a real execution, while RunLimitZeroSchemaQuery sends a probe through the
 * client.
 */
#include "HiveClient/TolvaHiveClientUtils.h"

#include <algorithm>
#include <chrono>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/ITolvaStatementLimits.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Utils/TolvaSQLStatementTexts.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // Head of this thread's chain of scopes, linked through m_outer. Requests sent from
        // another thread do not see the scope and are not bounded by it.
        thread_local const TolvaConnectSetUpScope* t_connectSetUpScope = nullptr;
    }

    // m_outer takes the current head in the initializer list, before the body replaces that head
    // with this object.
    TolvaConnectSetUpScope::TolvaConnectSetUpScope(std::uint64_t in_startMs, std::uint32_t in_timeoutSeconds) :
        m_startMs(in_startMs),
        m_timeoutSeconds(in_timeoutSeconds),
        m_outer(t_connectSetUpScope)
    {
        t_connectSetUpScope = this;
    }

    TolvaConnectSetUpScope::~TolvaConnectSetUpScope()
    {
        // Scopes must end in reverse order on the thread that made them; otherwise the head would
        // point to a destroyed scope.
        t_connectSetUpScope = m_outer;
    }

    const TolvaConnectSetUpScope* TolvaConnectSetUpScope::Current()
    {
        return t_connectSetUpScope;
    }

    std::uint64_t TolvaConnectSetUpScope::NowMs()
    {
        // The steady clock does not jump when the system time is changed, but its epoch is
        // arbitrary: the values serve for differences, not as dates.
        const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
    }

    bool TolvaConnectSetUpScope::IsOver() const
    {
        const std::uint64_t now = NowMs();
        // The first test keeps the unsigned subtraction from wrapping when the start is not yet
        // past. The widening keeps the product from overflowing 32 bits. With a start of 5000 and
        // 30 seconds, 34999 is not over and 35000 is.
        return (now > m_startMs) && ((now - m_startMs) >= (static_cast<std::uint64_t>(m_timeoutSeconds) * 1000));
    }

    bool TolvaHiveClientUtils::IsLocalTempSchema(const std::string& in_schema)
    {
        return Support::EqualsNoCase(in_schema, LOCAL_TEMP_SCHEMA);
    }

    bool TolvaHiveClientUtils::IsGetColumnsWithQuery(const TolvaSettings& in_settings)
    {
        // The minor version counts only under major version 0: 0.12 fails, 0.13 passes, and 1.0
        // passes whatever its minor number.
        return in_settings.m_isGetColumnsWithQuery &&
               ((in_settings.m_hiveMajorVersion > 0) || (in_settings.m_hiveMinorVersion >= 13));
    }

    bool TolvaHiveClientUtils::IsDescribedByStatement(const std::string& in_schema, const TolvaSettings& in_settings)
    {
        return IsLocalTempSchema(in_schema) || IsGetColumnsWithQuery(in_settings);
    }

    std::uint64_t TolvaHiveClientUtils::GetQueryTimeoutSeconds(DSI::IStatement* in_statement,
                                                               const TolvaSettings& in_settings,
                                                               Support::ILogger* in_logger)
    {
        const TolvaConnectSetUpScope* const scope = TolvaConnectSetUpScope::Current();
        // A request made for a real statement skips this branch even inside a scope and follows
        // the statement's own time-out.
        if ((nullptr == in_statement) && (nullptr != scope))
        {
            // The connect's own requests: the application waits for the connect no longer.
            const std::uint64_t connectTimeout = scope->m_timeoutSeconds;
            // An override of 0 must not win here, as 0 stands for no limit. With a connect
            // time-out of 30, an override of 10 gives 10, while 0 or 60 gives 30.
            return (in_settings.m_isQueryTimeoutOverrideSet && (0 < in_settings.m_queryTimeoutOverride))
                       ? std::min<std::uint64_t>(connectTimeout, in_settings.m_queryTimeoutOverride)
                       : connectTimeout;
        }
        std::uint64_t timeout = 0;
        // The cast gives null both for a null statement and for one that does not implement the
        // limits interface, so one test covers both and the time-out stays 0.
        const auto* const limits = dynamic_cast<const ITolvaStatementLimits*>(in_statement);
        if ((nullptr != limits) && limits->IsQueryTimeoutSet())
        {
            if (const Support::SharedAttributeData value = in_statement->GetProperty(DSI::DSI_STMT_QUERY_TIMEOUT))
            {
                timeout = static_cast<std::uint64_t>(value->GetUIntNativeValue());
            }
        }
        if (in_settings.m_isQueryTimeoutOverrideSet)
        {
            KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "TolvaHiveClientUtils",
                            "Query timeout value: %llu overrided with value: %u",
                            static_cast<unsigned long long>(timeout), in_settings.m_queryTimeoutOverride);
            // Outside the connect case the override replaces the application's value in both
            // directions: 60 with an override of 120 becomes 120, and with an override of 0 the
            // statement has no time-out.
            timeout = in_settings.m_queryTimeoutOverride;
        }
        return timeout;
    }

    std::uint64_t TolvaHiveClientUtils::GetCallStartMs(DSI::IStatement* in_statement)
    {
        const TolvaConnectSetUpScope* const scope = TolvaConnectSetUpScope::Current();
        if ((nullptr == in_statement) && (nullptr != scope))
        {
            return scope->m_startMs;
        }
        const auto* const limits = dynamic_cast<const ITolvaStatementLimits*>(in_statement);
        return (nullptr == limits) ? 0 : limits->GetCallStartMs();
    }

    std::uint64_t TolvaHiveClientUtils::GetCallElapsedMs(DSI::IStatement* in_statement)
    {
        const std::uint64_t start = GetCallStartMs(in_statement);
        // Without this test, a start of 0 would make the whole clock value count as elapsed time.
        if (0 == start)
        {
            return 0;
        }
        const std::uint64_t now = TolvaConnectSetUpScope::NowMs();
        return (now > start) ? (now - start) : 0;
    }

    std::optional<std::uint64_t> TolvaHiveClientUtils::GetCallTimeLeftMs(DSI::IStatement* in_statement,
                                                                         const TolvaSettings& in_settings,
                                                                         Support::ILogger* in_logger)
    {
        // Tested before the elapsed time, which is 0 outside a call and would make the full
        // time-out look available.
        if (0 == GetCallStartMs(in_statement))
        {
            // Between the application's calls nothing waits.
            return std::nullopt;
        }
        const std::uint64_t timeout = GetQueryTimeoutSeconds(in_statement, in_settings, in_logger);
        if (0 == timeout)
        {
            return std::nullopt;
        }
        const std::uint64_t limit = timeout * 1000;
        const std::uint64_t elapsed = GetCallElapsedMs(in_statement);
        // A result of 0 means the time is used up, whereas nullopt means no limit applies. With 30
        // seconds, 12000 ms elapsed leaves 18000, and 30000 or more leaves 0; the comparison also
        // prevents unsigned wrap.
        return (elapsed >= limit) ? 0 : limit - elapsed;
    }

    std::optional<std::uint64_t> TolvaHiveClientUtils::GetCloseBoundMs(DSI::IStatement* in_statement,
                                                                       const TolvaSettings& in_settings,
                                                                       Support::ILogger* in_logger)
    {
        if ((nullptr == in_statement) && (nullptr != TolvaConnectSetUpScope::Current()))
        {
            const std::optional<std::uint64_t> leftMs = GetCallTimeLeftMs(nullptr, in_settings, in_logger);
            // The return values mean something else here: 0 is a close without a bound of its own
            // and nullopt is no close at all. Time left of 0 therefore has to become nullopt, or
            // an expired connect would wait unbounded.
            if (leftMs && (0 == *leftMs))
            {
                return std::nullopt;
            }
            if (leftMs)
            {
                return *leftMs;
            }
        }
        // Also reached in a scope when GetCallTimeLeftMs reports no limit. A time-out of 0 stays 0
        // after the multiplication.
        return GetQueryTimeoutSeconds(in_statement, in_settings, in_logger) * 1000;
    }

    std::atomic<bool>* TolvaHiveClientUtils::GetStatementCancelFlag(DSI::IStatement* in_statement)
    {
        auto* const limits = dynamic_cast<ITolvaStatementLimits*>(in_statement);
        // Points to the statement's own flag rather than a copy, so a cancel set later is seen
        // through it. It must not be used after the statement is gone.
        return (nullptr == limits) ? nullptr : &limits->GetCancelFlag();
    }

    void TolvaHiveClientUtils::ExecuteBase(TolvaHS2AutoQueryExecutionContext& io_context,
                                           TolvaTCLIServiceClient& in_client,
                                           Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, "Kelvo::QuarventisODBC", "TolvaHiveClientUtils");
        try
        {
            in_client.ExecuteWithConnRetry(io_context);
        }
        catch (const Support::ErrorException& e)
        {
            // Only system-table queries get past a failure; for other statements the original
            // exception goes on to the caller unchanged.
            if (!io_context.m_isSystemTableQuery)
            {
                throw;
            }
            KELVO_LOG_WARNING(in_logger, "Kelvo::QuarventisODBC", "TolvaHiveClientUtils",
                              "Error occured while executing query for system table: %s",
                              e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8().c_str());
        }
        if (io_context.m_isNoResultSet)
        {
            return;
        }
        TolvaResultColumnsHolder& holder = io_context.GetResultColumns();
        // The schema is requested when the execution has not already delivered it. System-table
        // queries skip the request, also after a swallowed failure, and go straight to the column
        // set-up.
        if (!io_context.m_isSystemTableQuery && !holder.m_serverColumns)
        {
            in_client.GetResultSetSchemaInternal(io_context);
        }
        TolvaTCLIServiceClient::InitializeColumnInfo(io_context);
    }

    namespace
    {
        bool RunLimitZeroProbe(TolvaQueryExecutionContext& io_context,
                               ITolvaHiveClient& in_client,
                               const kelvo_string& in_text,
                               Support::ILogger* in_logger)
        {
            TolvaResultColumnsHolder& holder = io_context.GetResultColumns();
            // The probe writes into a holder of its own, so a failed probe leaves the asking
            // context's columns as they were. It is declared before the probe context, which
            // receives its address, and so outlives it.
            TolvaResultColumnsHolder probeHolder;
            probeHolder.m_callerColumns = holder.m_callerColumns;
            probeHolder.m_deferredCallerColumns = holder.m_deferredCallerColumns;
            const kelvo_string probeText = GenerateLimitZeroQuery(in_text);
            // The probe shares the asking context's cancel flag and statement, so a cancel of that
            // statement reaches the probe too.
            std::unique_ptr<TolvaQueryExecutionContext> probe = in_client.CreateQueryExecutionContext(
                probeText, io_context.GetCancelFlag(), false, io_context.GetStatement(), &probeHolder, nullptr);
            // Has to be set before Execute, which is handed the marked context.
            probe->m_isProbe = true;
            try
            {
                in_client.Execute(*probe);
            }
            catch (const Support::OperationCanceledException&)
            {
                // The application cancelled: no other schema source is tried.
                throw;
            }
            catch (const Support::ErrorException& e)
            {
                KELVO_LOG_WARNING(in_logger, "Kelvo::QuarventisODBC", "TolvaHiveClientUtils", "The LIMIT 0 query failed: %s",
                                  e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8().c_str());
                return false;
            }
            // An execution that succeeds without delivering columns counts as a failed probe.
            if (!probeHolder.m_serverColumns)
            {
                return false;
            }
            holder.m_preparedColumns = std::move(probeHolder.m_serverColumns);
            // Non-owning pointer into m_preparedColumns, taken after the move because the probe's
            // holder has given its columns up. Whoever replaces m_preparedColumns later must set
            // this one again.
            holder.m_currentColumns = holder.m_preparedColumns.get();
            return true;
        }
    }

    bool TolvaHiveClientUtils::RunLimitZeroSchemaQuery(TolvaQueryExecutionContext& io_context,
                                                       ITolvaHiveClient& in_client,
                                                       const TolvaSettings& in_settings,
                                                       Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, "Kelvo::QuarventisODBC", "TolvaHiveClientUtils");
        if (in_settings.m_disableLimitZero || io_context.m_isNoResultSet || io_context.m_isLimitZeroProbeDisabled ||
            !StartsWithSelect(io_context.GetStatementText()))
        {
            return false;
        }
        // The probe's derived table needs a server of Hive 0.14 or later.
        if ((in_settings.m_hiveMajorVersion == 0) && (in_settings.m_hiveMinorVersion < 14))
        {
            return false;
        }
        if (RunLimitZeroProbe(io_context, in_client, io_context.GetStatementText(), in_logger))
        {
            return true;
        }
        // Second attempt, with the text from before any rewriting the context recorded; null means
        // there is none and the result is false. It costs another round trip, made only after the
        // first probe failed.
        const kelvo_string* const original = io_context.GetOriginalQuery();
        return (nullptr != original) && RunLimitZeroProbe(io_context, in_client, *original, in_logger);
    }

    bool TolvaHiveClientUtils::NeedsExecutionForMetadata(const std::string& in_text, const TolvaSettings& in_settings)
    {
        // Comes first, so these statements are not run for their metadata even when FastSQLPrepare
        // is off.
        if (in_settings.m_isNativeParameterizedQueryEffective || TolvaHiveResultSetUtilities::IsCallWithParameterMarkers(in_text))
        {
            return false;
        }
        if (!in_settings.m_isFastSQLPrepare)
        {
            return true;
        }
        // Reached with FastSQLPrepare on. A statement that may return rows gives false here, as
        // does every statement when the setting covers all queries.
        if (in_settings.m_isApplyFastSQLPrepareToAllQueries || !TolvaHiveResultSetUtilities::IsNonResultSetQuery(in_text, in_settings))
        {
            return false;
        }
        // Last guard for texts classed as returning no rows: one beginning with SELECT or WITH is
        // still not run, while an INSERT classed that way gives true.
        return !StartsWithSelect(in_text) && !BeginsWithKeyword(in_text, "WITH");
    }
}
