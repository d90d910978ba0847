// Result columns of a statement before it runs: the LIMIT 0 probe, the caller's columns, or
// an execution when nothing else can tell them.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include "Core/TolvaSettings.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Utils/TolvaSQLStatementTexts.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* SCHEMA_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SCHEMA_LOG_CLASS = "QOTCLIServiceClient";
    }

    bool TolvaTCLIServiceClient::IsSchemaLearntWithoutExecution(const kelvo_string& in_text) const
    {
        if (!m_settings.m_isFastSQLPrepare || in_text.empty())
        {
            return false;
        }
        return m_settings.m_isApplyFastSQLPrepareToAllQueries ||
               TolvaHiveResultSetUtilities::IsNonResultSetQuery(in_text, m_settings) || StartsWithSelect(in_text) ||
               BeginsWithKeyword(in_text, "WITH");
    }

    DSI::DSIResultSetColumns* TolvaTCLIServiceClient::GetResultSetSchema(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SCHEMA_LOG_NAMESPACE, SCHEMA_LOG_CLASS);
        TolvaHS2AutoQueryExecutionContext& context = AsHS2Context(io_context);
        TolvaResultColumnsHolder& holder = context.GetResultColumns();
        if (context.m_isSystemTableQuery)
        {
            return holder.m_currentColumns;
        }
        if (context.m_isExecuted)
        {
            GetResultSetSchemaInternal(context);
        }
        if (nullptr != holder.m_currentColumns)
        {
            return holder.m_currentColumns;
        }
        const bool isNativeParameters = m_settings.m_isNativeParameterizedQueryEffective;
        if (!isNativeParameters && GetResultSetSchemaWithLimitZeroQuery(context))
        {
            return holder.m_currentColumns;
        }
        if ((nullptr != holder.m_callerColumns) && (0 < holder.m_callerColumns->GetColumnCount()))
        {
            holder.m_currentColumns = holder.m_callerColumns;
            return holder.m_currentColumns;
        }
        const kelvo_string& text = context.GetStatementText();
        // A context run once per parameter set holds bare markers the server refuses.
        if (!isNativeParameters && !context.m_isParameterized &&
            !TolvaHiveResultSetUtilities::IsCallWithParameterMarkers(text) && !IsSchemaLearntWithoutExecution(text))
        {
            Execute(context);
            return holder.m_currentColumns;
        }
        holder.m_preparedColumns = std::make_unique<DSI::DSIResultSetColumns>();
        holder.m_currentColumns = holder.m_preparedColumns.get();
        return holder.m_currentColumns;
    }

    bool TolvaTCLIServiceClient::GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SCHEMA_LOG_NAMESPACE, SCHEMA_LOG_CLASS);
        if (m_settings.m_disableLimitZero || io_context.m_isNoResultSet || io_context.m_isLimitZeroProbeDisabled ||
            !StartsWithSelect(io_context.GetStatementText()))
        {
            return false;
        }
        // The probe's derived table needs a server of Hive 0.14 or later.
        if ((m_settings.m_hiveMajorVersion == 0) && (m_settings.m_hiveMinorVersion < 14))
        {
            return false;
        }
        if (RunLimitZeroProbe(io_context, io_context.GetStatementText()))
        {
            return true;
        }
        const kelvo_string* const original = io_context.GetOriginalQuery();
        return (nullptr != original) && RunLimitZeroProbe(io_context, *original);
    }

    bool TolvaTCLIServiceClient::RunLimitZeroProbe(TolvaQueryExecutionContext& io_context, const kelvo_string& in_text)
    {
        TolvaResultColumnsHolder& holder = io_context.GetResultColumns();
        TolvaResultColumnsHolder probeHolder;
        probeHolder.m_callerColumns = holder.m_callerColumns;
        const kelvo_string probeText = GenerateLimitZeroQuery(in_text);
        std::unique_ptr<TolvaQueryExecutionContext> probe = CreateQueryExecutionContext(
            probeText, io_context.GetCancelFlag(), false, io_context.GetStatement(), &probeHolder, nullptr);
        probe->m_isProbe = true;
        try
        {
            Execute(*probe);
        }
        catch (const Support::OperationCanceledException&)
        {
            // The application cancelled: no other schema source is tried.
            throw;
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_WARNING(m_logger, SCHEMA_LOG_NAMESPACE, SCHEMA_LOG_CLASS, "The LIMIT 0 query failed: %s",
                              e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8().c_str());
            return false;
        }
        if (!probeHolder.m_serverColumns)
        {
            return false;
        }
        holder.m_preparedColumns = std::move(probeHolder.m_serverColumns);
        holder.m_currentColumns = holder.m_preparedColumns.get();
        return true;
    }
}
