#include "shared-driversupport/Source/BulkFetch/DSBulkFetchWorkerPool.h"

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
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_firstError = nullptr;
            m_pending = static_cast<std::int32_t>(in_items.size());
            m_queue.insert(m_queue.end(), in_items.begin(), in_items.end());
            m_workAvailable.notify_all();
            m_allDone.wait(guard, [this] { return 0 == m_pending; });
            error = m_firstError;
            m_firstError = nullptr;
        }
        if (error)
        {
            std::rethrow_exception(error);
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
            const WorkItem item = m_queue.front();
            m_queue.pop_front();
            guard.unlock();
            std::exception_ptr error;
            try
            {
                item.m_converter->Convert(*item.m_view);
            }
            catch (...)
            {
                error = std::current_exception();
            }
            guard.lock();
            // A failed item counts as finished too, so the fetching thread never waits for it.
            if (error && !m_firstError)
            {
                m_firstError = error;
            }
            if (0 == --m_pending)
            {
                m_allDone.notify_all();
            }
        }
    }
}
