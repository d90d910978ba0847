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

    DSBulkFetcher::DSBulkFetcher(const std::vector<Support::SqlTypeMetadata*>& in_columns,
                                 std::uint32_t in_batchThreshold,
                                 std::uint32_t in_columnThreshold) :
        m_columns(in_columns),
        m_buffers(in_columns.size()),
        m_batchThreshold(in_batchThreshold),
        m_columnThreshold(in_columnThreshold)
    {
    }

    // The pool first: its workers may still read the buffers' views.
    DSBulkFetcher::~DSBulkFetcher()
    {
        m_workerPool.reset();
    }

    void DSBulkFetcher::ResetWorkerPool(std::uint32_t in_threadCount)
    {
        m_workerPool.reset();
        const std::uint32_t threads = std::max<std::uint32_t>(1, std::min<std::uint32_t>(in_threadCount, GetProcessorCount()));
        m_workerPool = std::make_shared<DSBulkFetchWorkerPool>(threads);
    }

    void DSBulkFetcher::SetWorkerPool(std::shared_ptr<DSBulkFetchWorkerPool> in_pool)
    {
        m_workerPool = std::move(in_pool);
    }

    void DSBulkFetcher::PrepareBuffer(std::uint16_t in_column, std::uint32_t in_rowCount)
    {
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
                fixed->SetDecimal128Readable(converter->ReadsLayout(Support::BULK_LAYOUT_DECIMAL128));
            }
        }

        std::uint32_t rows = 0;
        if (in_provider.SupportsBulkRetrieveData())
        {
            rows = in_provider.BulkRetrieveData(m_buffers, in_rowCount);
        }
        else if (0 != in_rowCount)
        {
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

        // The thresholds say when the workers may take a block; they do only when the block
        // is worth more than the wake-ups: a few columns of numbers convert faster on the
        // fetching thread than the workers start.
        std::uint64_t work = 0;
        for (DSI::IBulkFetchColumn* converter : in_converters)
        {
            work += rows * CellWeight(m_columns[converter->GetColumnIndex()]->GetTDWType());
        }
        const bool isParallel = m_workerPool && ((rows > m_batchThreshold) || (in_converters.size() > m_columnThreshold)) &&
                                (work >= MINIMUM_PARALLEL_WORK);
        if (isParallel)
        {
            std::vector<DSBulkFetchWorkerPool::WorkItem> items;
            items.reserve(in_converters.size());
            for (DSI::IBulkFetchColumn* converter : in_converters)
            {
                items.push_back({&m_buffers[converter->GetColumnIndex()]->GetBulkData(), converter});
            }
            m_workerPool->ConvertAll(items);
        }
        else
        {
            // As on the workers: every column is converted, then the first error is raised.
            std::exception_ptr error;
            for (DSI::IBulkFetchColumn* converter : in_converters)
            {
                try
                {
                    converter->Convert(m_buffers[converter->GetColumnIndex()]->GetBulkData());
                }
                catch (...)
                {
                    if (!error)
                    {
                        error = std::current_exception();
                    }
                }
            }
            if (error)
            {
                std::rethrow_exception(error);
            }
        }
        return rows;
    }
}
