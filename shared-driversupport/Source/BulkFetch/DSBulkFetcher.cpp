/*
 * Fetches a block of rows into one buffer per column and then runs each column's converter over
 * its buffer. BulkFetch prepares the buffers, tells them which layouts the converter can read,
 * fills them from the provider in one call or row by row, and only then converts. Large blocks go
 * through ShareOut, which balances the columns by estimated work, and on to the worker pool;
 * otherwise the calling thread converts everything. Buffers are created on first use and reused by
 * later fetches, and the work items point into them, so they must stay unchanged until conversion
 * ends.
 */
#include "shared-driversupport/Source/BulkFetch/DSBulkFetcher.h"

#include <algorithm>
#include <exception>

#include "DSI/BulkFetchRequest.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetchWorkerPool.h"
#include "shared-driversupport/Source/BulkFetch/IBulkFetchDataProvider.h"
#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        /// Rough cost of converting one cell of a column of the SQL type index, in units of
        /// a fixed-width number copied to its own C type.
        std::uint64_t CellWeight(std::int32_t in_typeIndex)
        {
            if ((Support::TDW_SQL_NUMERIC == in_typeIndex) || (Support::TDW_SQL_DECIMAL == in_typeIndex))
            {
                return 16;
            }
            // BIT is tested ahead of the CHAR to LONGVARBINARY range, as PrepareBuffer also
            // singles it out from that range; inside it, BIT would be weighed as 4 instead of 1.
            if ((Support::TDW_SQL_BIT == in_typeIndex) ||
                ((Support::TDW_SQL_STINYINT <= in_typeIndex) && (in_typeIndex <= Support::TDW_SQL_DOUBLE)))
            {
                return 1;
            }
            if ((Support::TDW_SQL_CHAR <= in_typeIndex) && (in_typeIndex <= Support::TDW_SQL_LONGVARBINARY))
            {
                return 4;
            }
            return 2;
        }
    }

    // Needs a worker pool to be set. An empty result, or a single share, tells BulkFetch to
    // convert on the calling thread. For example, 1000 rows of one decimal, one character and two
    // integer columns weigh 16000, 4000, 1000 and 1000. With a minimum of 4000 and 3 threads,
    // min(22000 / 4000, 4, 3 + 1) gives 4 shares; the two of 1000 are then folded into the first,
    // leaving shares of 18000 and 4000.
    std::vector<DSBulkFetchWorkerPool::Share> DSBulkFetcher::ShareOut(std::uint32_t in_rows,
                                                                      const std::vector<DSI::IBulkFetchColumn*>& in_converters) const
    {
        struct Weighed
        {
            std::uint64_t m_work;
            DSI::IBulkFetchColumn* m_converter;
        };
        std::vector<Weighed> columns;
        columns.reserve(in_converters.size());
        std::uint64_t work = 0;
        for (DSI::IBulkFetchColumn* converter : in_converters)
        {
            // CellWeight returns 64 bits, so the product is computed in 64 bits and a large row
            // count does not wrap.
            const std::uint64_t columnWork = in_rows * CellWeight(m_columns[converter->GetColumnIndex()]->GetTDWType());
            columns.push_back({columnWork, converter});
            work += columnWork;
        }
        // The extra one is the calling thread, which converts a share as well. No converters, or
        // too little work for two minimum shares, gives a count below 2.
        const std::uint64_t shareCount =
            std::min<std::uint64_t>({work / m_minimumShareWork, columns.size(), m_workerPool->GetThreadCount() + 1});
        if (shareCount < 2)
        {
            return {};
        }

        // Heaviest column first into the lightest share; the calling thread's share (the
        // first) takes the heaviest, as it starts at once.
        std::stable_sort(columns.begin(), columns.end(), [](const Weighed& in_a, const Weighed& in_b) { return in_a.m_work > in_b.m_work; });
        std::vector<DSBulkFetchWorkerPool::Share> shares(shareCount);
        std::vector<std::uint64_t> shareWork(shareCount, 0);
        for (const Weighed& column : columns)
        {
            // Among equal loads min_element returns the first, so the heaviest column lands in
            // share 0 while all loads are still zero.
            const auto lightest = static_cast<std::size_t>(std::min_element(shareWork.begin(), shareWork.end()) - shareWork.begin());
            shares[lightest].push_back({&m_buffers[column.m_converter->GetColumnIndex()]->GetBulkData(), column.m_converter});
            shareWork[lightest] += column.m_work;
        }
        // A worker's share lighter than its wake-up goes to the calling thread.
        for (std::size_t s = shares.size() - 1; s > 0; --s)
        {
            // Going from the back keeps the indexes of shares and shareWork aligned for the
            // entries still to be visited, although only shares shrinks. Share 0 is never tested,
            // however light it is.
            if (shareWork[s] < m_minimumShareWork)
            {
                shares.front().insert(shares.front().end(), shares[s].begin(), shares[s].end());
                shares.erase(shares.begin() + static_cast<std::ptrdiff_t>(s));
            }
        }
        return shares;
    }

    DSBulkFetcher::DSBulkFetcher(const std::vector<Support::SqlTypeMetadata*>& in_columns,
                                 std::uint32_t in_batchThreshold,
                                 std::uint32_t in_columnThreshold,
                                 std::uint64_t in_minimumShareWork) :
        m_columns(in_columns),
        m_buffers(in_columns.size()),
        m_batchThreshold(in_batchThreshold),
        m_columnThreshold(in_columnThreshold),
        m_minimumShareWork(std::max<std::uint64_t>(1, in_minimumShareWork))
    {
    }

    // The pool first: its workers may still read the buffers' views.
    DSBulkFetcher::~DSBulkFetcher()
    {
        m_workerPool.reset();
    }

    void DSBulkFetcher::ResetWorkerPool(std::uint32_t in_threadCount)
    {
        // Released before the new pool is built, so if this was the last owner, the old threads
        // are joined before new ones start. Should the construction throw, no pool is left and
        // BulkFetch converts on the calling thread.
        m_workerPool.reset();
        // Capped by the processor count but at least 1: a request for 16 on 8 processors gives 8,
        // a request for 0 gives 1.
        const std::uint32_t threads = std::max<std::uint32_t>(1, std::min<std::uint32_t>(in_threadCount, GetProcessorCount()));
        m_workerPool = std::make_shared<DSBulkFetchWorkerPool>(threads);
    }

    void DSBulkFetcher::SetWorkerPool(std::shared_ptr<DSBulkFetchWorkerPool> in_pool)
    {
        // A null pool is allowed and turns the workers off, since BulkFetch tests the pointer
        // before using it.
        m_workerPool = std::move(in_pool);
    }

    void DSBulkFetcher::PrepareBuffer(std::uint16_t in_column, std::uint32_t in_rowCount)
    {
        // at() throws for a column index out of range, before the unchecked lookups by the same
        // index that follow here and in BulkFetch.
        std::unique_ptr<DSBulkColumnBuffer>& buffer = m_buffers.at(in_column);
        if (buffer)
        {
            buffer->Reset(in_rowCount);
            return;
        }
        Support::SqlTypeMetadata* metadata = m_columns[in_column];
        const std::int32_t typeIndex = metadata->GetTDWType();
        const bool isVariable = (typeIndex >= Support::TDW_SQL_CHAR) && (typeIndex <= Support::TDW_SQL_LONGVARBINARY) &&
                                (Support::TDW_SQL_BIT != typeIndex);
        if (isVariable)
        {
            buffer = std::make_unique<DSVariableLengthBulkColumnBuffer>(metadata, in_rowCount);
        }
        else
        {
            buffer = std::make_unique<DSFixedLengthBulkColumnBuffer>(metadata, in_rowCount);
        }
    }

    std::uint32_t DSBulkFetcher::BulkFetch(IBulkFetchDataProvider& in_provider,
                                           std::uint32_t in_rowCount,
                                           const std::vector<DSI::IBulkFetchColumn*>& in_converters)
    {
        for (DSI::IBulkFetchColumn* converter : in_converters)
        {
            PrepareBuffer(converter->GetColumnIndex(), in_rowCount);
            if (auto* fixed = dynamic_cast<DSFixedLengthBulkColumnBuffer*>(m_buffers[converter->GetColumnIndex()].get()))
            {
                // Set again on every fetch, since the buffer outlives the call and the next
                // converter for this column may read other layouts.
                fixed->SetDecimal128Readable(converter->ReadsLayout(Support::BULK_LAYOUT_DECIMAL128));
                fixed->SetTimestampTextReadable(converter->ReadsLayout(Support::BULK_LAYOUT_TIMESTAMP_TEXT));
                fixed->SetTimestampCountReadable(converter->ReadsLayout(Support::BULK_LAYOUT_TIMESTAMP_COUNT));
                fixed->SetDateCountReadable(converter->ReadsLayout(Support::BULK_LAYOUT_DATE_COUNT));
                fixed->SetNullBitmapReadable(converter->ReadsLayout(Support::BULK_LAYOUT_STRIDED_NULL_BITMAP));
            }
            else if (
                auto* variable =
                    dynamic_cast<DSVariableLengthBulkColumnBuffer*>(m_buffers[converter->GetColumnIndex()].get()))
            {
                variable->SetValueOffsetsReadable(converter->ReadsLayout(Support::BULK_LAYOUT_VALUE_OFFSETS));
            }
        }

        std::uint32_t rows = 0;
        if (in_provider.SupportsBulkRetrieveData())
        {
            // The provider gets the whole vector, in which the slots of columns no converter has
            // asked for so far are null.
            rows = in_provider.BulkRetrieveData(m_buffers, in_rowCount);
        }
        else if (0 != in_rowCount)
        {
            // The row limit is tested first, so the provider is not moved on to a row that this
            // block has no room for.
            while ((rows < in_rowCount) && in_provider.MoveToNextRow())
            {
                for (DSI::IBulkFetchColumn* converter : in_converters)
                {
                    const std::uint16_t column = converter->GetColumnIndex();
                    DSBulkColumnBuffer* buffer = m_buffers[column].get();
                    in_provider.RetrieveData(column, buffer, 0, -1);
                    buffer->NextRow();
                }
                ++rows;
            }
        }
        if (0 == rows)
        {
            return 0;
        }

        // The thresholds say when the workers may take a block; they do only with shares
        // worth more than a wake-up: a rowset of a few columns converts faster on the
        // fetching thread than the workers start.
        std::vector<DSBulkFetchWorkerPool::Share> shares;
        // Both limits are exclusive and either one is enough: with a batch threshold of 1000, 1000
        // rows qualify only through the column count, 1001 rows on their own.
        if (m_workerPool && ((rows > m_batchThreshold) || (in_converters.size() > m_columnThreshold)))
        {
            shares = ShareOut(rows, in_converters);
        }
        if (1 < shares.size())
        {
            m_workerPool->ConvertAll(shares);
        }
        else
        {
            // As on the workers: every column is converted, then the first error is raised.
            DSBulkFetchWorkerPool::Share all;
            all.reserve(in_converters.size());
            for (DSI::IBulkFetchColumn* converter : in_converters)
            {
                all.push_back({&m_buffers[converter->GetColumnIndex()]->GetBulkData(), converter});
            }
            // Here the first error is that of the first failing column in converter order; on the
            // workers it comes from whichever failed share reports first.
            if (const std::exception_ptr error = DSBulkFetchWorkerPool::ConvertEach(all))
            {
                std::rethrow_exception(error);
            }
        }
        return rows;
    }
}
