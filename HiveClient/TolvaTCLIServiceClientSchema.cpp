// Result columns of a statement before it runs: the LIMIT 0 probe, the caller's columns, or
// an execution when nothing else can tell them.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Utils/TolvaSQLStatementTexts.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // Finds a statement's result columns, running the statement itself only as a late resort.
        // GetResultSetSchema takes columns already held, then the LIMIT 0 probe, then the caller's
        // own, and asks IsSchemaLearntWithoutExecution before it falls back on Execute. The
        // answers meet in the holder's m_currentColumns, a plain pointer that later calls reuse
        // while it is set.
        constexpr const char* SCHEMA_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SCHEMA_LOG_CLASS = "QOTCLIServiceClient";
    }

    bool TolvaTCLIServiceClient::IsSchemaLearntWithoutExecution(const kelvo_string& in_text) const
    {
        // False sends the caller towards Execute, so with fast prepare off even a SELECT may run
        // when its probe fails.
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
        // Comes before the null test below, so an executed statement has its columns looked up
        // again instead of being answered from the held pointer alone.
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
        // Caller columns with a count of 0 are treated as absent. With native parameters no probe
        // has been tried, so this is the first source after the held columns.
        if (DSI::DSIResultSetColumns* const caller = holder.GetCallerColumns(); (nullptr != caller) && (0 < caller->GetColumnCount()))
        {
            holder.m_currentColumns = caller;
            return holder.m_currentColumns;
        }
        const kelvo_string& text = context.GetStatementText();
        // A context run once per parameter set holds bare markers the server refuses.
        if (!isNativeParameters && !context.m_isParameterized &&
            !TolvaHiveResultSetUtilities::IsCallWithParameterMarkers(text) && !IsSchemaLearntWithoutExecution(text))
        {
            // This really runs the statement, with whatever effects it has on the server.
            Execute(context);
            return holder.m_currentColumns;
        }
        // No source is left, so the result is an empty column set rather than null. The holder
        // owns it, and m_currentColumns only points into it, so replacing m_preparedColumns
        // requires setting the pointer again.
        holder.m_preparedColumns = std::make_unique<DSI::DSIResultSetColumns>();
        holder.m_currentColumns = holder.m_preparedColumns.get();
        return holder.m_currentColumns;
    }

    bool TolvaTCLIServiceClient::GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SCHEMA_LOG_NAMESPACE, SCHEMA_LOG_CLASS);
        return TolvaHiveClientUtils::RunLimitZeroSchemaQuery(io_context, *this, m_settings, m_logger);
    }
}
