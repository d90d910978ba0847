/*
 * Sends cancel requests for running operations from a background thread, so that the caller does
 * not wait for the server's answer. Send queues a handle and starts a thread if none is running;
 * Run takes the handles in order and passes each to SendOne, then ends when the queue is empty.
 * StopUntil drops what is queued and breaks off the request in progress, reaching it through two
 * pointers that SendOne publishes. One mutex guards the queue, the flags, the thread object and
 * those pointers, and it is never held during the request itself.
 */
#include "HiveClient/TolvaCancelCourier.h"

#include <optional>
#include <system_error>
#include <utility>

#include <sys/socket.h>

#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "Support/KelvoLogging.h"
#include "Support/LiveObjects.h"

namespace thrift = apache::hive::service::cli::thrift;

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* COURIER_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* COURIER_LOG_CLASS = "QOCancelCourier";
    }

    TolvaCancelCourier::TolvaCancelCourier(TolvaHiveCxnPool& in_pool,
                                           const TolvaSettings& in_settings,
                                           Support::ILogger* in_logger) :
        m_pool(in_pool),
        m_settings(in_settings),
        m_logger(in_logger)
    {
        // Listed so that StopAllAtExit can reach it.
        Support::LiveObjects<TolvaCancelCourier>::Get().Add(this);
    }

    TolvaCancelCourier::~TolvaCancelCourier()
    {
        // The thread works on this object's members, so it has to be dealt with before they are
        // destroyed.
        Stop();
        Support::LiveObjects<TolvaCancelCourier>::Get().Remove(this);
    }

    void TolvaCancelCourier::StopAllAtExit(std::uint64_t in_boundMs)
    {
        // One deadline for all couriers together, not one each: with a bound of 2000 ms, if the
        // first takes 1500 ms, the second has 500 ms left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(in_boundMs);
        Support::LiveObjects<TolvaCancelCourier>::Get().ForEach(
            [&deadline](TolvaCancelCourier& io_courier) { io_courier.StopUntil(deadline); });
    }

    void TolvaCancelCourier::Send(const thrift::TOperationHandle& in_handle)
    {
        std::thread finished;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Once stopping has begun, requests are dropped silently.
            if (m_isStopping)
            {
                return;
            }
            m_queue.push_back(in_handle);
            if (m_isRunning)
            {
                // The running thread takes it next.
                return;
            }
            // A thread that ran out of requests has returned, or is about to: joined below,
            // outside the lock it may still wait for.
            finished = std::move(m_thread);
            try
            {
                // m_thread has just been moved from; assigning over a joinable std::thread would
                // terminate the process. The new thread first waits for m_mutex in Run, so it
                // finds m_isRunning already set.
                m_thread = std::thread([this] { Run(); });
                // Set only once the thread exists: if the constructor throws, the flag stays false
                // and the next Send tries again.
                m_isRunning = true;
            }
            catch (const std::system_error&)
            {
                // No thread to send it: the cancel is a courtesy, never the caller's failure.
                m_queue.clear();
                KELVO_LOG_WARNING(m_logger, COURIER_LOG_NAMESPACE, COURIER_LOG_CLASS, "%s",
                                  "No thread could be started to send the cancel request");
            }
        }
        if (finished.joinable())
        {
            // A short wait: the old thread cleared m_isRunning as its last piece of work and only
            // has to return.
            finished.join();
        }
    }

    void TolvaCancelCourier::Stop()
    {
        // Without a deadline the join lasts until the thread has ended.
        StopUntil(std::nullopt);
    }

    // Returns true once no thread is left, and false if it was still busy at the deadline and has
    // been detached.
    bool TolvaCancelCourier::StopUntil(std::optional<std::chrono::steady_clock::time_point> in_deadline)
    {
        std::thread running;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Set before the interrupts, under the lock: a request that has not yet published its
            // socket or connection finds the flag when it tries to.
            m_isStopping = true;
            m_queue.clear();
            if (nullptr != m_inFlight)
            {
                // The pointer is valid while the lock is held, because SendOne withdraws it under
                // the same lock before giving up the connection.
                m_inFlight->Interrupt();
            }
            // A descriptor below 0 means the socket is not open yet. Shutting it down wakes a
            // thread blocked on it, while the descriptor still belongs to the TSocket, which
            // closes it.
            if ((nullptr != m_openingSocket) && (m_openingSocket->getSocketFD() >= 0))
            {
                ::shutdown(m_openingSocket->getSocketFD(), SHUT_RDWR);
            }
            // The wait releases the lock, which Run needs in order to report its end.
            if (in_deadline && !m_ended.wait_until(lock, *in_deadline, [this] { return !m_isRunning; }))
            {
                // Still in its request: the process's exit ends it.
                KELVO_LOG_WARNING(m_logger, COURIER_LOG_NAMESPACE, COURIER_LOG_CLASS, "%s",
                                  "The cancel thread did not end in time; it is left to the exit");
                // Destroying a std::thread that is still joinable would terminate the process.
                m_thread.detach();
                return false;
            }
            // Moved out so that the join happens without the lock; Run takes it once more before
            // returning, and joining under it would deadlock.
            running = std::move(m_thread);
        }
        if (running.joinable())
        {
            running.join();
        }
        return true;
    }

    void TolvaCancelCourier::Run()
    {
        for (;;)
        {
            thrift::TOperationHandle handle;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The empty queue and the cleared flag are one step under the lock. Otherwise Send
                // could queue a handle in between, see a running thread and leave the handle
                // unsent.
                if (m_queue.empty() || m_isStopping)
                {
                    m_isRunning = false;
                    m_ended.notify_all();
                    return;
                }
                handle = m_queue.front();
                m_queue.pop_front();
            }
            // Called without the lock, so Send and StopUntil are not held up by the network.
            SendOne(handle);
        }
    }

    // Handles one request from borrowing a connection to giving it up. Failures end here, since an
    // exception leaving Run would terminate the process.
    void TolvaCancelCourier::SendOne(const thrift::TOperationHandle& in_handle)
    {
        // Seconds to milliseconds, widened first so the product cannot overflow: 30 becomes 30000.
        // For the opening, 0 means no bound.
        const std::uint64_t limit = static_cast<std::uint64_t>(m_settings.m_cancelTimeout) * 1000;
        std::unique_ptr<TolvaBackendCxn> cxn;
        bool isBroken = false;
        try
        {
            // The opening (over HTTP inside the call) is bounded by the cancel time-out too,
            // and shown here so that Stop ends it; nothing opens once stopped.
            const TolvaOpenBoundScope opening((0 == limit) ? std::nullopt : std::optional<std::uint64_t>(limit),
                                              [this](apache::thrift::transport::TSocket* in_socket) {
                                                  std::lock_guard<std::mutex> lock(m_mutex);
                                                  // A null socket withdraws the pointer and is let
                                                  // through even while stopping.
                                                  if ((nullptr != in_socket) && m_isStopping)
                                                  {
                                                      m_openingSocket = nullptr;
                                                      throw apache::thrift::transport::TTransportException(
                                                          apache::thrift::transport::TTransportException::INTERRUPTED,
                                                          "The connection is closing");
                                                  }
                                                  m_openingSocket = in_socket;
                                              });
            cxn = m_pool.GetHS2Cxn();
            TolvaTCLIServiceIf& wire = *cxn->GetCxn();
            // Before the connection is shown: an interrupt from Stop is never forgotten by
            // the reset. The transport's own deadline ends the wait at CancelTimeout.
            wire.ResetInterrupt();
            const TolvaReplyDeadline deadline(wire, SocketTimeoutMilliseconds(m_settings.m_socketTimeout), limit);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // A stop that came between the opening and this point found no m_inFlight to
                // interrupt, so the flag is looked at again before the connection is published.
                if (m_isStopping)
                {
                    m_openingSocket = nullptr;
                    throw apache::thrift::transport::TTransportException(
                        apache::thrift::transport::TTransportException::INTERRUPTED, "The connection is closing");
                }
                m_inFlight = &wire;
            }
            struct Withdrawn
            {
                TolvaCancelCourier& m_courier;
                // Runs on every way out of the block, exceptions included, and before cxn,
                // declared outside it, can be discarded or destroyed.
                ~Withdrawn()
                {
                    std::lock_guard<std::mutex> lock(m_courier.m_mutex);
                    m_courier.m_inFlight = nullptr;
                    m_courier.m_openingSocket = nullptr;
                }
            } withdrawn{*this};
            thrift::TCancelOperationReq request;
            request.__set_operationHandle(in_handle);
            thrift::TCancelOperationResp response;
            try
            {
                wire.CancelOperation(response, request);
            }
            catch (const apache::thrift::transport::TTransportException&)
            {
                // After a transport error the stream may be cut off in mid-message, so the
                // connection must not be reused. Other Thrift errors are only logged and leave it
                // usable.
                isBroken = true;
            }
            catch (const apache::thrift::TException& e)
            {
                KELVO_LOG_WARNING(m_logger, COURIER_LOG_NAMESPACE, COURIER_LOG_CLASS, "The cancel request failed: %s", e.what());
            }
            // Tells a time-out from other transport errors, such as the interrupt from StopUntil,
            // which are not logged here.
            if (isBroken && deadline.IsTimedOut())
            {
                KELVO_LOG_WARNING(m_logger, COURIER_LOG_NAMESPACE, COURIER_LOG_CLASS,
                                  "The server did not answer the cancel request within %u s (CancelTimeout)",
                                  static_cast<unsigned>(m_settings.m_cancelTimeout));
            }
        }
        catch (...)
        {
            // A cancel is a courtesy to the server: its failure is nobody's call's error.
            isBroken = true;
            KELVO_LOG_WARNING(m_logger, COURIER_LOG_NAMESPACE, COURIER_LOG_CLASS, "%s",
                              "The cancel request could not be sent");
        }
        // cxn is null when the pool could not supply a connection, and then there is nothing to
        // discard.
        if (isBroken && cxn)
        {
            try
            {
                // Its reply may still come: the connection is lent to no one again.
                m_pool.Discard(std::move(cxn));
            }
            catch (...)
            {
                // Gone from here either way.
            }
        }
    }
}
