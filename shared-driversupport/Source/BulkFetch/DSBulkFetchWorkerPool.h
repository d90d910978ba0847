#pragma once
// Worker threads that convert column blocks of a bulk fetch. The fetching thread hands over
// the columns in shares: it converts the first share itself, wakes one worker per other
// share (no more than the pool holds; a worker done with one share takes the next), and
// waits until every share has finished, failed items included; the first failure is raised
// on the fetching thread. One pool may serve several fetching threads at once (the
// statements of one connection): each call's shares are its own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace Kelvo::DSI
{
    class IBulkFetchColumn;
}

namespace Kelvo::DriverSupport
{
    class DSBulkFetchWorkerPool
    {
    public:
        struct WorkItem
        {
            const DSBulkColumnView* m_view = nullptr;
            DSI::IBulkFetchColumn* m_converter = nullptr;
        };

        /// Starts in_threadCount threads; a failure to start the first one is raised, a
        /// later one leaves the pool with the threads already running.
        explicit DSBulkFetchWorkerPool(std::uint32_t in_threadCount);

        /// Stops and joins every thread.
        ~DSBulkFetchWorkerPool();

        DSBulkFetchWorkerPool(const DSBulkFetchWorkerPool&) = delete;
        DSBulkFetchWorkerPool& operator=(const DSBulkFetchWorkerPool&) = delete;

        /// The items one thread converts, one after the other.
        using Share = std::vector<WorkItem>;

        /// Converts the first share on the calling thread and every other share on a worker,
        /// and waits for all of them; then raises the first error a converter threw, if any
        /// (every item is converted first, failed ones or not). Safe to call from several
        /// threads at once.
        void ConvertAll(const std::vector<Share>& in_shares);

        std::size_t GetThreadCount() const;

        /// Converts every item of in_share on the calling thread, failed ones or not; the
        /// first error a converter threw, or null.
        static std::exception_ptr ConvertEach(const Share& in_share);

    private:
        class Worker;
        struct Batch;

        void RunWorker();

        /// Claims and converts the workers' shares of in_batch until none is left.
        void RunShares(Batch& io_batch);

        /// Converts the items of one share; the first error, if any, kept in io_batch.
        void RunShare(Batch& io_batch, const Share& in_share);

        std::vector<std::unique_ptr<Worker>> m_threads;
        std::mutex m_lock;
        std::condition_variable m_workAvailable;
        std::condition_variable m_batchDone;
        /// One entry per worker asked to help with a batch.
        std::deque<Batch*> m_queue;
        bool m_isStopping = false;
    };
}
