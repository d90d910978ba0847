/*
 * Spreads the shares of one ConvertAll call over the pool's threads through a queue of pointers to
 * a Batch on the caller's stack. The caller queues the batch once per helper, converts share 0
 * itself and then sleeps on m_batchDone, while woken workers pop an entry in RunWorker and claim
 * shares in RunShares. m_lock guards the queue, the stop flag and the batch's counters and error;
 * conversions run outside it. The batch may be destroyed only when its shares are finished, its
 * holders are gone and its queue entries are erased.
 */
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

    /// The shares of one ConvertAll call; lives on the calling thread's stack until every
    /// share has finished and no worker holds it.
    struct DSBulkFetchWorkerPool::Batch
    {
        explicit Batch(const std::vector<Share>& in_shares) : m_shares(in_shares)
        {
        }

        const std::vector<Share>& m_shares;
        /// The next share a worker takes; the first is the calling thread's.
        std::atomic<std::size_t> m_next{1};
        // Guarded by the pool's lock.
        std::size_t m_finished = 0;
        // Workers that have popped the batch and not yet let go of it. Counting finished shares is
        // not enough: after the last share a worker still touches m_next and m_shares once more to
        // learn that nothing is left.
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
                // An exception leaving a constructor skips the destructor, and with it the stop
                // and join of threads already started. It is therefore let out only while no
                // thread runs; otherwise the loop ends with a smaller pool.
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
            // Set under the lock so that no worker can test the flag, miss the notification and
            // then sleep on, which would block Join for good.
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

    void DSBulkFetchWorkerPool::ConvertAll(const std::vector<Share>& in_shares)
    {
        if (in_shares.empty())
        {
            return;
        }
        Batch batch(in_shares);
        // One worker per share at most: a worker woken for nothing costs a thread switch.
        const std::size_t helpers = std::min(m_threads.size(), in_shares.size() - 1);
        if (0 != helpers)
        {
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
        }
        // The calling thread's own share while the workers convert theirs, rather than only
        // waiting for them.
        RunShare(batch, in_shares.front());
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // Several callers may sleep on this condition variable, so each tests its own batch.
            // The lock stays held from here through the erase, so no worker can pop a pointer to
            // this batch in between.
            m_batchDone.wait(guard, [&batch] { return (batch.m_finished == batch.m_shares.size()) && (0 == batch.m_holders); });
            // Workers that did not pick the batch up found nothing left to do.
            m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), &batch), m_queue.end());
            error = batch.m_firstError;
        }
        if (error)
        {
            std::rethrow_exception(error);
        }
    }

    void DSBulkFetchWorkerPool::RunShares(Batch& io_batch)
    {
        for (;;)
        {
            // Relaxed order is enough: the atomic increment alone makes each index unique, and the
            // shares became visible through m_lock. With 4 shares and 2 workers, indexes 1 and 2
            // go first, the earlier finisher takes 3, and later claims of 4 and 5 end both loops.
            const std::size_t index = io_batch.m_next.fetch_add(1, std::memory_order_relaxed);
            if (index >= io_batch.m_shares.size())
            {
                return;
            }
            RunShare(io_batch, io_batch.m_shares[index]);
        }
    }

    std::exception_ptr DSBulkFetchWorkerPool::ConvertEach(const Share& in_share)
    {
        std::exception_ptr error;
        for (const WorkItem& item : in_share)
        {
            try
            {
                item.m_converter->Convert(*item.m_view);
            }
            catch (...)
            {
                if (!error)
                {
                    error = std::current_exception();
                }
            }
        }
        return error;
    }

    void DSBulkFetchWorkerPool::RunShare(Batch& io_batch, const Share& in_share)
    {
        const std::exception_ptr error = ConvertEach(in_share);
        std::lock_guard<std::mutex> guard(m_lock);
        // A failed share counts as finished too, so the fetching thread never waits for it.
        if (error && !io_batch.m_firstError)
        {
            io_batch.m_firstError = error;
        }
        if (++io_batch.m_finished == io_batch.m_shares.size())
        {
            m_batchDone.notify_all();
        }
    }

    void DSBulkFetchWorkerPool::RunWorker()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;)
        {
            m_workAvailable.wait(guard, [this] { return m_isStopping || !m_queue.empty(); });
            // The wait ends with an empty queue only when stopping, so entries still queued at
            // shutdown are worked off first.
            if (m_queue.empty())
            {
                return;
            }
            Batch* const batch = m_queue.front();
            m_queue.pop_front();
            // Raised under the same lock as the pop, so ConvertAll never sees the entry gone
            // without a holder in its place.
            ++batch->m_holders;
            guard.unlock();
            RunShares(*batch);
            guard.lock();
            if (0 == --batch->m_holders)
            {
                m_batchDone.notify_all();
            }
        }
    }
}
