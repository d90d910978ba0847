// The reconnection seam of the service client: the least that statement execution needs
// (a new backend connection after a transport failure, and the re-execution rule) until the
// full reconnection and resumption of the fetch path takes its place.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <thrift/transport/TTransportException.h>

#include "Core/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaSessionManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace thrift = apache::hive::service::cli::thrift;

    void TolvaTCLIServiceClient::Reconnect(const apache::thrift::transport::TTransportException& in_exception, bool)
    {
        // The broken connection is given up and a new one lent, under the lock that keeps
        // a heartbeat and a fetch of this client from using the connection together.
        KELVO_LOG_DEBUG(m_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceClient", "Reconnecting after: %s", in_exception.what());
        Support::CriticalSectionLock lock(m_connectionLock);
        m_backendCxn = m_pool.Reconnect(std::move(m_backendCxn), false);
    }

    void TolvaTCLIServiceClient::ReexecAfterReconnect(TolvaHS2AutoQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceClient");
        // Whether the lost request reached the server is unknown: a statement that changes
        // data (anything without rows, comments not counted) could run twice.
        const bool isRowless = io_context.m_isInsert || io_context.m_isNoResultSet ||
                               TolvaHiveResultSetUtilities::IsNonResultSetQuery(io_context.GetStatementText(), m_settings);
        if (isRowless && !m_settings.m_isReexecuteInsertAfterReconnect)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                          Support::kelvo_wstring(u"TolvaInsertErrorCausingReconnect"));
        }
        io_context.m_executeRequest.__set_sessionHandle(GetSessionOfCxn());
        {
            Support::CriticalSectionLock lock(io_context.m_contextLock);
            io_context.m_executeResponse = thrift::TExecuteStatementResp();
            io_context.m_publishedOperationHandle.reset();
            io_context.m_directResults = nullptr;
        }
        ExecuteWithFallback(io_context, false);
    }
}
