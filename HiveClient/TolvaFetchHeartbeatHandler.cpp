#include "HiveClient/TolvaFetchHeartbeatHandler.h"

#include <sys/socket.h>

#include <thrift/transport/TSocket.h>

#include "HiveClient/TolvaTCLIServiceClient.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    void TolvaHeartbeatInterrupt::Abandon()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_isAbandoned = true;
        if ((nullptr != m_socket) && (m_socket->getSocketFD() >= 0))
        {
            // The descriptor stays open (the heartbeat's connection owns it); only its traffic
            // ends, which wakes a blocked connect, send or read.
            ::shutdown(m_socket->getSocketFD(), SHUT_RDWR);
        }
        if (nullptr != m_cxn)
        {
            // Reaches the socket the connection made or makes inside the request, and keeps
            // the connection from sending anything more.
            m_cxn->Interrupt();
        }
    }

    bool TolvaHeartbeatInterrupt::Publish(apache::thrift::transport::TSocket* in_socket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Under the lock: an abandonment either finds the socket or is seen here.
        m_socket = m_isAbandoned.load() ? nullptr : in_socket;
        return (nullptr == in_socket) || !m_isAbandoned.load();
    }

    bool TolvaHeartbeatInterrupt::PublishConnection(TolvaTCLIServiceIf* in_cxn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cxn = m_isAbandoned.load() ? nullptr : in_cxn;
        return (nullptr == in_cxn) || !m_isAbandoned.load();
    }

    void TolvaFetchHeartbeatLink::Detach()
    {
        Stop();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = nullptr;
    }

    bool TolvaFetchHeartbeatLink::Send(const apache::hive::service::cli::thrift::TOperationHandle& in_handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_interrupt.IsAbandoned() || (nullptr == m_client))
        {
            return false;
        }
        if (!m_client->SendFetchHeartbeat(in_handle, &m_interrupt))
        {
            m_interrupt.Abandon();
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
