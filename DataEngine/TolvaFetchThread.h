#pragma once
// The fetch thread of a result set: fetches the next row set while the application reads
// the current one.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "Support/PlatformAbstraction/Threading/Semaphore.h"
#include "Support/PlatformAbstraction/Threading/Thread.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaQueryExecutionContext;
    class TolvaRowSetBuffer;
    class TolvaSettings;

    /// Double buffering with one buffer of look-ahead: the thread fills the buffer at the
    /// producer index while the reader reads the one at the consumer index, and never
    /// overwrites the buffer being read. The two sides meet only through the two buffers,
    /// the two indexes and two semaphores: "free" lets the thread fill a buffer, "filled"
    /// tells the reader one is ready. The thread ends at the end of the data (a buffer
    /// without rows), after a cancel, or when the owner destroys it.
    class TolvaFetchThread : public Support::Thread
    {
    public:
        /// The context, client, logger and settings outlive the thread.
        TolvaFetchThread(TolvaQueryExecutionContext* in_context,
                         ITolvaHiveClient* in_client,
                         Support::ILogger* in_logger,
                         const TolvaSettings& in_settings);

        /// Stops the thread and joins it. A thread blocked in a fetch on a server that does
        /// not answer is freed first: the operation is cancelled and the transport
        /// interrupted.
        ~TolvaFetchThread() override;

        /// Hands the next buffer over into io_currentBuffer, waiting for the thread while it
        /// runs; false when no buffer with rows came (the end, or a cancel). Raises the
        /// fetch error the buffer carries (the service client's ThrowOnFetchFailure).
        bool GetNextBuffer(TolvaRowSetBuffer*& io_currentBuffer);

    protected:
        void Run() override;

        /// The exit hook, under the state lock: a thread waiting for a free buffer wakes,
        /// sees that it no longer runs and ends.
        void OnStop() override;

    private:
        TolvaQueryExecutionContext* m_context;
        ITolvaHiveClient* m_client;
        Support::ILogger* m_logger;
        std::unique_ptr<TolvaRowSetBuffer> m_buffers[2];
        /// What a fetch into the buffer of the same index raised, for the reader.
        std::exception_ptr m_errors[2];
        /// Read and written by the reader only.
        std::uint8_t m_consumerIndex = 0;
        /// Written by the thread; the reader reads it after a "filled" hand-over or once the
        /// thread has ended.
        std::atomic<std::uint8_t> m_producerIndex{0};
        /// The thread is inside the client's fetch.
        std::atomic<bool> m_isFetching{false};
        Support::Semaphore m_free;
        Support::Semaphore m_filled;
    };
}
