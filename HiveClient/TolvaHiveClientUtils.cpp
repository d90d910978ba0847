#include "HiveClient/TolvaHiveClientUtils.h"

#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    bool TolvaHiveClientUtils::IsLocalTempSchema(const std::string& in_schema)
    {
        return Support::EqualsNoCase(in_schema, LOCAL_TEMP_SCHEMA);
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
        if (!io_context.m_isSystemTableQuery && !holder.m_serverColumns)
        {
            in_client.GetResultSetSchemaInternal(io_context);
        }
        TolvaTCLIServiceClient::InitializeColumnInfo(io_context);
    }
}
