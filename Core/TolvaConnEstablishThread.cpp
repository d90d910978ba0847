#include "Core/TolvaConnEstablishThread.h"

#include <limits>

#include "Core/TolvaConnection.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr std::int32_t ESTABLISH_THREAD_COMPONENT = 100;

        std::uint32_t EstablishTimeoutToMilliseconds(std::int32_t in_seconds)
        {
            if (in_seconds <= 0)
            {
                return 0;
            }
            const std::uint64_t milliseconds = static_cast<std::uint64_t>(in_seconds) * 1000U;
            return static_cast<std::uint32_t>(
                std::min<std::uint64_t>(milliseconds, std::numeric_limits<std::uint32_t>::max()));
        }
    }

    TolvaConnEstablishThread::TolvaConnEstablishThread(TolvaConnection* in_connection, std::int32_t in_timeoutSeconds)
        : m_connection(in_connection), m_timeout(EstablishTimeoutToMilliseconds(in_timeoutSeconds))
    {
    }

    TolvaConnEstablishThread::~TolvaConnEstablishThread()
    {
        // The attempt uses the connection's settings and client factory: nothing of the
        // connection may go before it has ended.
        Join();
    }

    void TolvaConnEstablishThread::StartAttempt()
    {
        Start();
        CriticalSectionLock lock(m_resultLock);
        m_isStarted = true;
    }

    void TolvaConnEstablishThread::Run()
    {
        // The semaphore is released however the body is left, so the waiter never waits
        // for an attempt that has already ended.
        struct ReleaseOnExit
        {
            Support::Semaphore& m_semaphore;
            ~ReleaseOnExit()
            {
                m_semaphore.Up();
            }
        } release{m_done};

        try
        {
            m_connection->Establish();
            CriticalSectionLock lock(m_resultLock);
            m_succeeded = true;
        }
        catch (const Support::ErrorException& e)
        {
            CriticalSectionLock lock(m_resultLock);
            m_error = std::make_unique<Support::ErrorException>(e);
        }
        catch (...)
        {
            // No exception crosses the thread: the waiter reports an unknown failure.
        }
    }

    void TolvaConnEstablishThread::WaitForCompletion()
    {
        {
            CriticalSectionLock lock(m_resultLock);
            if (!m_isStarted)
            {
                return;
            }
        }
        if (!m_done.TryDown(m_timeout))
        {
            throw Support::ErrorException(Support::DIAG_CONN_TIMEOUT_EXPIRED, ESTABLISH_THREAD_COMPONENT,
                                          kelvo_wstring(u"TolvaConnTimeoutError"));
        }
        CriticalSectionLock lock(m_resultLock);
        if (m_succeeded)
        {
            return;
        }
        if (m_error)
        {
            throw Support::ErrorException(*m_error);
        }
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, ESTABLISH_THREAD_COMPONENT,
                                      kelvo_wstring(u"TolvaFailedToConnectWithUnknownError"));
    }
}
