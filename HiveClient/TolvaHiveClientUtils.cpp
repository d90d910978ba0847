#include "HiveClient/TolvaHiveClientUtils.h"

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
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
        if (!io_context.m_columnTypes.empty())
        {
            return;
        }
        const DSI::DSIResultSetColumns* const columns = holder.m_currentColumns;
        for (std::uint16_t i = 0; (nullptr != columns) && (i < columns->GetColumnCount()); ++i)
        {
            io_context.m_columnTypes.push_back(static_cast<std::int16_t>(columns->GetColumn(i)->GetMetadata()->GetTDWType()));
        }
    }
}
