#include "shared-driversupport/Source/BulkFetch/DSBulkFetchWorkerPool.h"

#include <algorithm>
#include <atomic>

#include "DSI/BulkFetchRequest.h"
#include "Support/PlatformAbstraction/Threading/Thread.h"

namespace Kelvo::DriverSupport
{
    class DSBulkFetchWorkerPool::Worker final : public Support::Thread
    {
    public:
        explicit Worker(DSBulkFetchWorkerPool& in_pool) : m_pool(in_pool)
        {
        }

        ~Worker() override = default;

    protected:
        void Run() override
        {
            m_pool.RunWorker();
        }

    private:
        DSBulkFetchWorkerPool& m_pool;
    };

    /// The items of one ConvertAll call; lives on the calling thread's stack until every
    /// item has finished and no worker holds it.
    struct DSBulkFetchWorkerPool::Batch
    {
        explicit Batch(const std::vector<WorkItem>& in_items) : m_items(in_items)
        {
        }

        const std::vector<WorkItem>& m_items;
        std::atomic<std::size_t> m_next{0};
        // Guarded by the pool's lock.
        std::size_t m_finished = 0;
        std::size_t m_holders = 0;
        std::exception_ptr m_firstError;
    };

    DSBulkFetchWorkerPool::DSBulkFetchWorkerPool(std::uint32_t in_threadCount)
    {
        for (std::uint32_t i = 0; i < in_threadCount; ++i)
        {
            auto worker = std::make_unique<Worker>(*this);
            try
            {
                worker->Start();
            }
            catch (...)
            {
                if (m_threads.empty())
                {
                    throw;
                }
                break;
            }
            m_threads.push_back(std::move(worker));
        }
    }

    DSBulkFetchWorkerPool::~DSBulkFetchWorkerPool()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_isStopping = true;
        }
        m_workAvailable.notify_all();
        for (auto& thread : m_threads)
        {
            thread->Join();
        }
    }

    std::size_t DSBulkFetchWorkerPool::GetThreadCount() const
    {
        return m_threads.size();
    }

    void DSBulkFetchWorkerPool::ConvertAll(const std::vector<WorkItem>& in_items)
    {
        if (in_items.empty())
        {
            return;
        }
        Batch batch(in_items);
        // One worker per item at most: a worker woken for nothing costs a thread switch.
        const std::size_t helpers = std::min(m_threads.size(), in_items.size());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_queue.insert(m_queue.end(), helpers, &batch);
        }
        if (helpers == m_threads.size())
        {
            m_workAvailable.notify_all();
        }
        else
        {
            for (std::size_t i = 0; i < helpers; ++i)
            {
                m_workAvailable.notify_one();
            }
        }
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_batchDone.wait(guard, [&batch] { return (batch.m_finished == batch.m_items.size()) && (0 == batch.m_holders); });
            // Workers that did not pick the batch up found nothing left to do.
            m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), &batch), m_queue.end());
            error = batch.m_firstError;
        }
        if (error)
        {
            std::rethrow_exception(error);
        }
    }

    void DSBulkFetchWorkerPool::RunItems(Batch& io_batch)
    {
        for (;;)
        {
            const std::size_t index = io_batch.m_next.fetch_add(1, std::memory_order_relaxed);
            if (index >= io_batch.m_items.size())
            {
                return;
            }
            const WorkItem& item = io_batch.m_items[index];
            std::exception_ptr error;
            try
            {
                item.m_converter->Convert(*item.m_view);
            }
            catch (...)
            {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(m_lock);
            // A failed item counts as finished too, so the fetching thread never waits for it.
            if (error && !io_batch.m_firstError)
            {
                io_batch.m_firstError = error;
            }
            if (++io_batch.m_finished == io_batch.m_items.size())
            {
                m_batchDone.notify_all();
            }
        }
    }

    void DSBulkFetchWorkerPool::RunWorker()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;)
        {
            m_workAvailable.wait(guard, [this] { return m_isStopping || !m_queue.empty(); });
            if (m_queue.empty())
            {
                return;
            }
            Batch* const batch = m_queue.front();
            m_queue.pop_front();
            ++batch->m_holders;
            guard.unlock();
            RunItems(*batch);
            guard.lock();
            if (0 == --batch->m_holders)
            {
                m_batchDone.notify_all();
            }
        }
    }
}
