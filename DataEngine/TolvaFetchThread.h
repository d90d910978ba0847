#pragma once
// The fetch work of a result set: fetches the next row set while the application reads the
// current one, on threads the process keeps for every result's fetches.

#include <cstdint>
#include <exception>
#include <memory>

#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"

namespace Kelvo::Support
{
    class ILogger;
    class ThreadPool;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaQueryExecutionContext;
    class TolvaRowSetBuffer;
    class TolvaSettings;

    /// Double buffering with one buffer of look-ahead: a fetch fills the buffer at the
    /// producer index while the reader reads the one at the consumer index, and never
    /// overwrites the buffer being read. At most one fetch of the result is under way at a
    /// time; each runs as one task on a pool's threads, so that no thread is started per
    /// result and a thread is held only while a fetch runs. A fetch that needs no round trip
    /// (the rest of the result arrived with the execution, or nothing is left) runs on the
    /// reader's thread. Fetching ends at the end of the data (a buffer without rows), after a
    /// cancel, or when the owner destroys the object.
    class TolvaFetchThread : private Support::ITask
    {
    public:
        /// The context, client, logger, settings and pool outlive the object; without a pool
        /// the fetches run on the process's fetch pool, held from the first post on.
        TolvaFetchThread(TolvaQueryExecutionContext* in_context,
                         ITolvaHiveClient* in_client,
                         Support::ILogger* in_logger,
                         const TolvaSettings& in_settings,
                         Support::ThreadPool* in_pool = nullptr);

        /// Ends the fetching: a fetch still queued is taken back; one under way on a server
        /// that does not answer is freed (the operation is cancelled and the transport
        /// interrupted) and waited for.
        ~TolvaFetchThread() override;

        TolvaFetchThread(const TolvaFetchThread&) = delete;
        TolvaFetchThread& operator=(const TolvaFetchThread&) = delete;

        /// Begins the fetch of the first row set; called once. Passes on the pool's refusal
        /// of the task.
        void Start();

        /// Hands the next buffer over into io_currentBuffer, waiting for its fetch while it
        /// runs, within what the application's call has left of its query time-out (then
        /// GiveUpFetch); false when no buffer with rows came (the end, or a cancel). Raises
        /// the fetch error the buffer carries (the service client's ThrowOnFetchFailure).
        bool GetNextBuffer(TolvaRowSetBuffer*& io_currentBuffer);

        /// Counts one more holder of the process's fetch pool and returns it, making and
        /// starting it for the first holder. While any holder is left, its threads are kept
        /// for the fetches of later results. A result set holds it from its first post on;
        /// the driver holds it for its whole life.
        static Support::ThreadPool* HoldSharedPool();

        /// Counts one holder less; the last one lets the queued fetches run, joins the
        /// pool's threads and deletes the pool (a later holder makes a new one).
        static void ReleaseSharedPool();

    private:
        /// One fetch, on a thread of the pool.
        void Run() override;

        /// Fetches into the buffer at the producer index unless the object is being
        /// destroyed, then hands it over to the reader.
        void Fetch();

        /// Begins the next fetch: on this thread when it needs no round trip, else on the
        /// pool. Called by the reader when no fetch is under way.
        void BeginFetch();

        /// The reader's wait for the buffer of the index ran out (the query time-out): the
        /// fetch is interrupted and waited for, the server asked to cancel the statement (not
        /// waited for), and the buffer carries the time-out (HYT00) in place of what the
        /// fetch left.
        void GiveUpFetch(std::uint8_t in_index);

        TolvaQueryExecutionContext* m_context;
        ITolvaHiveClient* m_client;
        Support::ILogger* m_logger;
        /// Null until the first post when the fetches go to the process's fetch pool.
        Support::ThreadPool* m_pool;
        /// m_pool is the process's fetch pool, held by this object.
        bool m_isHoldingSharedPool = false;
        std::unique_ptr<TolvaRowSetBuffer> m_buffers[2];
        /// What a fetch into the buffer of the same index raised, for the reader.
        std::exception_ptr m_errors[2];

        /// Guards the fields below and wakes the reader when a fetch ends. A fetch reads and
        /// writes the buffer at the producer index only while it is under way; the reader
        /// reads the others.
        Support::ConditionVariable m_state;
        /// Read and written by the reader only.
        std::uint8_t m_consumerIndex = 0;
        /// The buffer the next (or current) fetch fills.
        std::uint8_t m_producerIndex = 0;
        /// A fetch is queued on the pool or running.
        bool m_isPending = false;
        /// The fetch is inside the client's FetchNext.
        bool m_isFetching = false;
        /// A fetch delivered a buffer without rows: no fetch follows.
        bool m_isEnded = false;
        /// The destructor runs: a fetch that has not begun does nothing.
        bool m_isStopping = false;
        /// The reader gave the fetch up (GiveUpFetch): a fetch that has not begun does nothing.
        bool m_isGivenUp = false;
    };
}
