#pragma once
// Worker threads that convert column blocks of a bulk fetch. The fetching thread queues one
// item per column and waits until every item has finished, failed ones included; the first
// failure is raised on the fetching thread.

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
        /// first error a converter threw, if any.
        void ConvertAll(const std::vector<WorkItem>& in_items);

        std::size_t GetThreadCount() const;

    private:
        class Worker;

        void RunWorker();

        std::vector<std::unique_ptr<Worker>> m_threads;
        std::mutex m_lock;
        std::condition_variable m_workAvailable;
        std::condition_variable m_allDone;
        std::deque<WorkItem> m_queue;
        std::int32_t m_pending = 0;
        std::exception_ptr m_firstError;
        bool m_isStopping = false;
    };
}
