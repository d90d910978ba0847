#include "DataEngine/TolvaFetchThread.h"

#include <exception>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* FETCH_THREAD_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* FETCH_THREAD_CLASS = "QOFetchThread";
    }

    TolvaFetchThread::TolvaFetchThread(TolvaQueryExecutionContext* in_context,
                                       ITolvaHiveClient* in_client,
                                       Support::ILogger* in_logger,
                                       const TolvaSettings& in_settings) :
        m_context(in_context),
        m_client(in_client),
        m_logger(in_logger)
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
        m_free.Up();
    }

    TolvaFetchThread::~TolvaFetchThread()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        bool isFetching = false;
        {
            // Under the state lock: the thread either saw the stop before it began a fetch,
            // or its fetch is seen here.
            Support::CriticalSectionLock lock(GetStateLock());
            Stop();
            isFetching = m_isFetching.load();
        }
        if (isFetching)
        {
            // A server that never answers would hold the join for ever: ask it to drop the
            // operation, then break the wait on the transport.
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
        Join();
        // The thread is gone: its pages can serve the connection's next results.
        for (const std::unique_ptr<TolvaRowSetBuffer>& buffer : m_buffers)
        {
            if (buffer && (nullptr != m_client))
            {
                m_client->ShelvePageBytes(*buffer);
            }
        }
    }

    void TolvaFetchThread::OnStop()
    {
        m_free.Up();
    }

    void TolvaFetchThread::Run()
    {
        while (IsRunning())
        {
            m_free.Down();
            const bool isCanceled = m_context->GetCancelFlag().load();
            {
                Support::CriticalSectionLock lock(GetStateLock());
                if (!IsRunning())
                {
                    break;
                }
                m_isFetching = !isCanceled;
            }
            TolvaRowSetBuffer& buffer = *m_buffers[m_producerIndex.load()];
            m_errors[m_producerIndex.load()] = nullptr;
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
                    m_errors[m_producerIndex.load()] = std::current_exception();
                }
                m_isFetching = false;
            }
            if (!buffer.m_hasRows)
            {
                Stop();
            }
            else
            {
                m_producerIndex = static_cast<std::uint8_t>(1 - m_producerIndex.load());
            }
            m_filled.Up();
        }
    }

    bool TolvaFetchThread::GetNextBuffer(TolvaRowSetBuffer*& io_currentBuffer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        if (IsRunning())
        {
            m_filled.Down();
        }
        const std::uint8_t index = m_consumerIndex;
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
        if (m_consumerIndex == m_producerIndex.load())
        {
            m_free.Up();
        }
        return true;
    }
}
