#include "HiveClient/TolvaFetchHeartbeatHandler.h"

#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    void TolvaFetchHeartbeatLink::Detach()
    {
        Stop();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = nullptr;
    }

    bool TolvaFetchHeartbeatLink::Send(const apache::hive::service::cli::thrift::TOperationHandle& in_handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_isStopped || (nullptr == m_client))
        {
            return false;
        }
        if (!m_client->SendFetchHeartbeat(in_handle, &m_isStopped))
        {
            m_isStopped = true;
            return false;
        }
        return true;
    }

    TolvaFetchHeartbeatSlot::~TolvaFetchHeartbeatSlot()
    {
        Replace(nullptr);
    }

    void TolvaFetchHeartbeatSlot::Replace(std::shared_ptr<TolvaFetchHeartbeatLink> in_link)
    {
        if (m_link)
        {
            m_link->Detach();
        }
        m_link = std::move(in_link);
    }

    TolvaFetchHeartbeatHandler::TolvaFetchHeartbeatHandler(std::shared_ptr<TolvaFetchHeartbeatLink> in_link,
                                                           const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                                           std::uint64_t in_intervalSeconds,
                                                           Support::ILogger* in_logger,
                                                           DriverSupport::DSHeartbeatClock in_clock)
        : DSHeartbeatHandler(in_logger, std::move(in_clock)),
          m_link(std::move(in_link)),
          m_handle(in_handle),
          m_intervalSeconds(in_intervalSeconds),
          m_id([&in_handle] {
              kelvo_string id;
              TolvaUtils::BytesToHexString(reinterpret_cast<const std::uint8_t*>(in_handle.operationId.guid.data()),
                                           in_handle.operationId.guid.size(), id);
              return id;
          }())
    {
    }

    kelvo_string TolvaFetchHeartbeatHandler::GetUniqueId()
    {
        return m_id;
    }

    std::uint64_t TolvaFetchHeartbeatHandler::GetHeartbeatInterval()
    {
        return m_intervalSeconds;
    }

    void TolvaFetchHeartbeatHandler::HandleSendHeartbeat()
    {
        if (!m_link->Send(m_handle))
        {
            SwitchToHeartBeatManagerLoggerAndStop();
        }
    }
}
