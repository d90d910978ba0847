#pragma once
// The fetch heartbeat of a finished operation: a GetOperationStatus call, sent at an interval
// by the driver's heartbeat manager, that keeps the server from dropping the operation while
// the application reads its rows slowly.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"
#include "generated/TCLIService.h"

namespace apache::thrift::transport
{
    class TSocket;
}

namespace Kelvo::Tolva
{
    class TolvaTCLIServiceClient;
    class TolvaTCLIServiceIf;

    /// Ends a heartbeat's waits from another thread: once abandoned, the heartbeat sends
    /// nothing more, and what it waits on (published while it waits, on a connection it holds
    /// alone) is ended: the socket it opens is shut down, and the connection its request runs
    /// on is interrupted (over HTTP the socket is made inside the request), which ends the
    /// wait at once whatever the server does.
    class TolvaHeartbeatInterrupt
    {
    public:
        /// Never blocks for long (a shutdown of a socket, an interrupt of a connection), so
        /// that it may be called with any lock held.
        void Abandon();

        bool IsAbandoned() const
        {
            return m_isAbandoned.load();
        }

        /// Publishes the socket the heartbeat is about to wait on (null: withdraws it). False,
        /// and nothing published, once abandoned: the heartbeat is not to wait.
        bool Publish(apache::thrift::transport::TSocket* in_socket);

        /// Publishes the connection a request of the heartbeat is about to run on (null:
        /// withdraws it). False, and nothing published, once abandoned.
        bool PublishConnection(TolvaTCLIServiceIf* in_cxn);

    private:
        std::mutex m_mutex;
        apache::thrift::transport::TSocket* m_socket = nullptr;
        TolvaTCLIServiceIf* m_cxn = nullptr;
        std::atomic<bool> m_isAbandoned{false};
    };

    /// What the heartbeat handler (owned by the manager) and the execution context (owned
    /// by the statement) share: the client to call, and whether the heartbeat is to stop.
    class TolvaFetchHeartbeatLink
    {
    public:
        explicit TolvaFetchHeartbeatLink(TolvaTCLIServiceClient* in_client) : m_client(in_client)
        {
        }

        /// The next heartbeat does nothing and stops its handler; a heartbeat in progress stops
        /// waiting for the server. Never blocks, so that it may be called with any lock held.
        void Stop()
        {
            m_interrupt.Abandon();
        }

        bool IsStopped() const
        {
            return m_interrupt.IsAbandoned();
        }

        /// Stops and forgets the client; waits for a heartbeat in progress, so that none uses
        /// the client or the operation afterwards. That wait is short: a stopped heartbeat
        /// waits for nothing, the server least of all.
        void Detach();

        /// Sends one heartbeat unless stopped or detached; false when the heartbeat is to stop.
        bool Send(const apache::hive::service::cli::thrift::TOperationHandle& in_handle);

    private:
        std::mutex m_mutex;
        TolvaTCLIServiceClient* m_client;
        TolvaHeartbeatInterrupt m_interrupt;
    };

    /// Detaches its link when the context that holds it goes.
    class TolvaFetchHeartbeatSlot
    {
    public:
        TolvaFetchHeartbeatSlot() = default;
        ~TolvaFetchHeartbeatSlot();

        TolvaFetchHeartbeatSlot(const TolvaFetchHeartbeatSlot&) = delete;
        TolvaFetchHeartbeatSlot& operator=(const TolvaFetchHeartbeatSlot&) = delete;

        /// Detaches the previous link (if any) and keeps the new one.
        void Replace(std::shared_ptr<TolvaFetchHeartbeatLink> in_link);

        TolvaFetchHeartbeatLink* Get() const
        {
            return m_link.get();
        }

    private:
        std::shared_ptr<TolvaFetchHeartbeatLink> m_link;
    };

    class TolvaFetchHeartbeatHandler : public DriverSupport::DSHeartbeatHandler
    {
    public:
        TolvaFetchHeartbeatHandler(std::shared_ptr<TolvaFetchHeartbeatLink> in_link,
                                   const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                   std::uint64_t in_intervalSeconds,
                                   Support::ILogger* in_logger,
                                   DriverSupport::DSHeartbeatClock in_clock = &DriverSupport::DSSteadyClockMilliseconds);

        /// The operation's guid in hexadecimal.
        kelvo_string GetUniqueId() override;
        std::uint64_t GetHeartbeatInterval() override;
        /// One heartbeat; stops the handler when the client says to, or the link was stopped.
        void HandleSendHeartbeat() override;

    private:
        std::shared_ptr<TolvaFetchHeartbeatLink> m_link;
        const apache::hive::service::cli::thrift::TOperationHandle m_handle;
        const std::uint64_t m_intervalSeconds;
        const kelvo_string m_id;
    };
}
