#pragma once
// Worker threads that convert column blocks of a bulk fetch. The fetching thread hands over
// one item per column, wakes no more workers than there are items, and waits until every
// item has finished, failed ones included; the first failure is raised on the fetching
// thread. One pool may serve several fetching threads at once (the statements of one
// connection): each call's items are its own.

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

        /// Converts every item on the workers and waits for all of them; then raises the
        /// first error a converter threw, if any. Safe to call from several threads at once.
        void ConvertAll(const std::vector<WorkItem>& in_items);

        std::size_t GetThreadCount() const;

    private:
        class Worker;
        struct Batch;

        void RunWorker();

        /// Claims and converts items of in_batch until none is left.
        void RunItems(Batch& io_batch);

        std::vector<std::unique_ptr<Worker>> m_threads;
        std::mutex m_lock;
        std::condition_variable m_workAvailable;
        std::condition_variable m_batchDone;
        /// One entry per worker asked to help with a batch.
        std::deque<Batch*> m_queue;
        bool m_isStopping = false;
    };
}
