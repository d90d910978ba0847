#include "DataEngine/TolvaFetchThread.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* FETCH_THREAD_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* FETCH_THREAD_CLASS = "QOFetchThread";

        /// The process's fetch pool and its holders. The lock is constant-initialised and
        /// needs no destruction, so that no load or unload order matters; the pool lives
        /// only while held, so that nothing of it outlives the last shutdown.
        std::mutex s_sharedPoolLock;
        Support::ThreadPool* s_sharedPool = nullptr;
        std::size_t s_sharedPoolHolders = 0;
    }

    TolvaFetchThread::TolvaFetchThread(TolvaQueryExecutionContext* in_context,
                                       ITolvaHiveClient* in_client,
                                       Support::ILogger* in_logger,
                                       const TolvaSettings& in_settings,
                                       Support::ThreadPool* in_pool) :
        m_context(in_context),
        m_client(in_client),
        m_logger(in_logger),
        m_pool(in_pool)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        // The result set reads Arrow sub-pages in place through its Arrow retrievers: copying
        // them into HiveServer2 columns as well would only cost time, and fails on the types
        // that travel as Arrow's own (decimal128). A system table's rows are read (and the
        // driver's own rows added) as HiveServer2 text columns whatever form the server
        // sends them in: its Arrow pages are copied.
        const bool isCopyingToColumns = (nullptr != in_context) && in_context->m_isSystemTableQuery;
        m_buffers[0] = TolvaRowSetBuffer::CreateRowSetBuffer(m_logger, in_settings, isCopyingToColumns);
        m_buffers[1] = TolvaRowSetBuffer::CreateRowSetBuffer(m_logger, in_settings, isCopyingToColumns);
    }

    TolvaFetchThread::~TolvaFetchThread()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        bool isPending = false;
        bool isFetching = false;
        {
            // Under the state lock: a fetch either saw the stop before it began, or it is
            // seen here.
            Support::CriticalSectionLock lock(m_state);
            m_isStopping = true;
            isPending = m_isPending;
            isFetching = m_isFetching;
        }
        if (isPending && !isFetching && (nullptr != m_pool) && m_pool->RemoveTask(this))
        {
            // Taken back before a thread reached it: it never runs.
            Support::CriticalSectionLock lock(m_state);
            m_isPending = false;
        }
        if (isFetching)
        {
            // A server that never answers would hold the wait below for ever: ask it to drop
            // the operation, then break the wait on the transport.
            try
            {
                m_client->AsyncCancelQuery(*m_context);
            }
            catch (...)
            {
                // The interrupt below ends the wait whatever the cancel did.
            }
            m_client->InterruptFetch(*m_context);
        }
        {
            // The pool's thread touches nothing of this object once it has said so here.
            Support::CriticalSectionLock lock(m_state);
            while (m_isPending)
            {
                m_state.Wait();
            }
        }
        if (m_isHoldingSharedPool)
        {
            ReleaseSharedPool();
        }
        // No fetch is left: the pages can serve the connection's next results.
        for (const std::unique_ptr<TolvaRowSetBuffer>& buffer : m_buffers)
        {
            if (buffer && (nullptr != m_client))
            {
                m_client->ShelvePageBytes(*buffer);
            }
        }
    }

    Support::ThreadPool* TolvaFetchThread::HoldSharedPool()
    {
        const std::lock_guard<std::mutex> lock(s_sharedPoolLock);
        if (nullptr == s_sharedPool)
        {
            auto pool = std::make_unique<Support::ThreadPool>();
            pool->Start();
            s_sharedPool = pool.release();
        }
        ++s_sharedPoolHolders;
        return s_sharedPool;
    }

    void TolvaFetchThread::ReleaseSharedPool()
    {
        std::unique_ptr<Support::ThreadPool> pool;
        {
            const std::lock_guard<std::mutex> lock(s_sharedPoolLock);
            if ((0 == s_sharedPoolHolders) || (0 != --s_sharedPoolHolders))
            {
                return;
            }
            pool.reset(s_sharedPool);
            s_sharedPool = nullptr;
        }
        // Outside the lock: the queued fetches run to their end, and a new holder meanwhile
        // gets a pool of its own.
        pool->Stop();
    }

    void TolvaFetchThread::Start()
    {
        BeginFetch();
    }

    void TolvaFetchThread::Run()
    {
        Fetch();
    }

    void TolvaFetchThread::BeginFetch()
    {
        {
            Support::CriticalSectionLock lock(m_state);
            if (m_isEnded || m_isPending)
            {
                return;
            }
            m_isPending = true;
        }
        // No fetch is under way, so the context holds still while it is asked.
        if (m_client->IsNextFetchLocal(*m_context))
        {
            Fetch();
            return;
        }
        try
        {
            if (nullptr == m_pool)
            {
                // Held until the object goes: the pool cannot stop under a fetch of it.
                m_pool = HoldSharedPool();
                m_isHoldingSharedPool = true;
            }
            m_pool->PostTask(this);
        }
        catch (...)
        {
            // The refusal reaches the reader with the buffer it would have filled.
            Support::CriticalSectionLock lock(m_state);
            m_errors[m_producerIndex] = std::current_exception();
            m_buffers[m_producerIndex]->m_hasRows = false;
            m_isEnded = true;
            m_isPending = false;
        }
    }

    void TolvaFetchThread::Fetch()
    {
        const bool isCanceled = m_context->GetCancelFlag().load();
        std::uint8_t index = 0;
        {
            Support::CriticalSectionLock lock(m_state);
            if (m_isStopping || m_isGivenUp)
            {
                m_isPending = false;
                m_state.NotifyAll();
                return;
            }
            m_isFetching = !isCanceled;
            index = m_producerIndex;
        }
        TolvaRowSetBuffer& buffer = *m_buffers[index];
        std::exception_ptr error;
        if (isCanceled)
        {
            buffer.m_hasRows = false;
        }
        else
        {
            try
            {
                if (!m_client->FetchNext(buffer, *m_context))
                {
                    buffer.m_hasRows = false;
                }
            }
            catch (...)
            {
                // No exception crosses the thread: the reader raises the copy.
                buffer.m_hasRows = false;
                error = std::current_exception();
            }
        }
        if (nullptr != m_pool)
        {
            // The reader may post the next fetch as soon as it hears of this one: this thread
            // is free for it (nothing on the reader's thread, where a local fetch runs).
            m_pool->EndCurrentTask();
        }
        Support::CriticalSectionLock lock(m_state);
        m_errors[index] = error;
        m_isFetching = false;
        if (!buffer.m_hasRows)
        {
            m_isEnded = true;
        }
        else
        {
            m_producerIndex = static_cast<std::uint8_t>(1 - index);
        }
        m_isPending = false;
        m_state.NotifyAll();
    }

    void TolvaFetchThread::GiveUpFetch(std::uint8_t in_index)
    {
        bool isQueued = false;
        {
            // Under the state lock: a fetch not begun yet sees it and does nothing.
            Support::CriticalSectionLock lock(m_state);
            m_isGivenUp = true;
            isQueued = m_isPending && !m_isFetching;
        }
        if (isQueued && (nullptr != m_pool) && m_pool->RemoveTask(this))
        {
            Support::CriticalSectionLock lock(m_state);
            m_isPending = false;
        }
        // The fetch's wait ends; it sends nothing more and ends at once. Asked again while
        // it runs: a fetch that had not reached the client yet when asked first is reached
        // then.
        constexpr std::uint32_t INTERRUPT_AGAIN_MS = 50;
        for (;;)
        {
            {
                Support::CriticalSectionLock lock(m_state);
                if (!m_isPending)
                {
                    break;
                }
            }
            m_client->InterruptFetch(*m_context);
            Support::CriticalSectionLock lock(m_state);
            if (m_isPending)
            {
                m_state.Wait(INTERRUPT_AGAIN_MS);
            }
        }
        // The statement still runs on the server: it is asked to cancel it, without this
        // call waiting for the answer. The error says whether the request went out.
        bool isCancelSent = false;
        try
        {
            isCancelSent = m_client->CancelFetchOnServer(*m_context);
        }
        catch (...)
        {
            // Not sent.
        }
        const Support::ErrorException timeout(
            Support::DIAG_TIMEOUT_EXPIRED, 100,
            Support::kelvo_wstring(isCancelSent ? u"TolvaQueryExecTimeoutCancelSent" : u"TolvaQueryExecTimeoutOutcomeUnknown"));
        // No fetch follows; a later read raises the time-out again, not what the interrupted
        // fetch left in the buffer.
        Support::CriticalSectionLock lock(m_state);
        m_errors[in_index] = std::make_exception_ptr(timeout);
        m_buffers[in_index]->m_hasRows = false;
        m_isEnded = true;
    }

    bool TolvaFetchThread::GetNextBuffer(TolvaRowSetBuffer*& io_currentBuffer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        const std::uint8_t index = m_consumerIndex;
        // The application's call waits for the page no longer than its query time-out leaves.
        const std::optional<std::uint64_t> leftMs = m_client->FetchWaitLeftMs(*m_context);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(leftMs.value_or(0));
        bool isTimedOut = false;
        {
            // The buffer at the consumer index is ready once the producer has moved past it,
            // or once the fetch that ended the result has returned.
            Support::CriticalSectionLock lock(m_state);
            while (m_isPending && (index == m_producerIndex))
            {
                if (!leftMs)
                {
                    m_state.Wait();
                    continue;
                }
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline)
                {
                    isTimedOut = true;
                    break;
                }
                // At least a millisecond: 0 would wait without limit.
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
                m_state.Wait(static_cast<std::uint32_t>(std::clamp<long long>(wait, 1, UINT32_MAX)));
            }
        }
        if (isTimedOut)
        {
            GiveUpFetch(index);
        }
        io_currentBuffer = m_buffers[index].get();
        if (m_errors[index])
        {
            std::rethrow_exception(m_errors[index]);
        }
        m_client->ThrowOnFetchFailure(*io_currentBuffer, *m_context);
        if (!io_currentBuffer->m_hasRows)
        {
            return false;
        }
        m_consumerIndex = static_cast<std::uint8_t>(1 - index);
        bool isFree = false;
        {
            Support::CriticalSectionLock lock(m_state);
            isFree = m_consumerIndex == m_producerIndex;
        }
        if (isFree)
        {
            // The buffer read before this one is free: fetch into it while this one is read.
            BeginFetch();
        }
        return true;
    }
}
