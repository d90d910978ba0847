#pragma once
// Collects a block of rows of every bound column into column buffers and hands each column's
// block to its bulk converter; large blocks are converted on a small pool of workers.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetchWorkerPool.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class IBulkFetchColumn;
}

namespace Kelvo::DriverSupport
{
    class IBulkFetchDataProvider;

    class DSBulkFetcher
    {
    public:
        /// The least work (cells weighed by their type's conversion cost, a number copied
        /// to its own C type weighing 1) that a worker's share of a block must hold: a
        /// share worth about a millisecond, against a wake-up and the cache misses of a thread
        /// reading rows another thread wrote, some tens of microseconds.
        static constexpr std::uint64_t MINIMUM_PARALLEL_WORK = 262144;

        /// in_columns: the result columns' metadata (borrowed; it outlives the fetcher).
        /// in_minimumShareWork: the least work of a worker's share (tests of the pool's
        /// hand-over make it small).
        DSBulkFetcher(const std::vector<Support::SqlTypeMetadata*>& in_columns,
                      std::uint32_t in_batchThreshold,
                      std::uint32_t in_columnThreshold,
                      std::uint64_t in_minimumShareWork = MINIMUM_PARALLEL_WORK);

        ~DSBulkFetcher();

        DSBulkFetcher(const DSBulkFetcher&) = delete;
        DSBulkFetcher& operator=(const DSBulkFetcher&) = delete;

        /// Replaces the worker pool by one of in_threadCount threads, at most one per
        /// processor and at least one.
        void ResetWorkerPool(std::uint32_t in_threadCount);

        /// Converts large blocks on a pool shared with other fetchers (a connection's).
        void SetWorkerPool(std::shared_ptr<DSBulkFetchWorkerPool> in_pool);

        /// Fetches up to in_rowCount rows and converts them with the bound columns'
        /// converters; the rows fetched. A converter's error, on a worker or not, reaches
        /// the caller after every other column of the block has finished.
        std::uint32_t BulkFetch(IBulkFetchDataProvider& in_provider,
                                std::uint32_t in_rowCount,
                                const std::vector<DSI::IBulkFetchColumn*>& in_converters);

        /// The buffer of a column, or null before the column was first bound.
        DSBulkColumnBuffer* GetColumnBuffer(std::uint16_t in_column) const
        {
            return (in_column < m_buffers.size()) ? m_buffers[in_column].get() : nullptr;
        }

    private:
        void PrepareBuffer(std::uint16_t in_column, std::uint32_t in_rowCount);

        /// The columns of a block of in_rows rows in shares of about equal work, the calling
        /// thread's first; none when the block is not worth more than one share.
        std::vector<DSBulkFetchWorkerPool::Share> ShareOut(std::uint32_t in_rows,
                                                           const std::vector<DSI::IBulkFetchColumn*>& in_converters) const;

        std::vector<Support::SqlTypeMetadata*> m_columns;
        std::vector<std::unique_ptr<DSBulkColumnBuffer>> m_buffers;
        std::shared_ptr<DSBulkFetchWorkerPool> m_workerPool;
        std::uint32_t m_batchThreshold;
        std::uint32_t m_columnThreshold;
        std::uint64_t m_minimumShareWork;
    };
}
