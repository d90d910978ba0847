#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <thread>

namespace Kelvo::Support
{
    struct BulkSourceBlock;
}

namespace Kelvo::DSI
{
    /// One bound column of a bulk fetch as the result sees it: the result column it takes
    /// and the conversion of a block of that column's rows straight into the application's
    /// bound arrays. Made and owned by the ODBC layer.
    class IBulkFetchColumn
    {
    public:
        virtual ~IBulkFetchColumn() = default;

        /// The result column, counted from 0.
        virtual std::uint16_t GetColumnIndex() const = 0;

        /// Converts the rows of the block, which follow the rows this column received
        /// before in the same rowset; the rows written. Conversion outcomes of single rows
        /// are recorded by the column, not thrown; what throws ends the fetch.
        virtual std::uint32_t Convert(const Support::BulkSourceBlock& in_block) = 0;

        /// Whether Convert reads blocks of the custom layout in_layout (for instance
        /// BULK_LAYOUT_DECIMAL128), so the result may hand them over as they lie.
        virtual bool ReadsLayout(std::uint32_t) const
        {
            return false;
        }
    };

    /// What the ODBC layer asks of a result that can deliver its rows column by column.
    ///
    /// As a question (IResult::IsBulkFetchSupported) it names the bound columns only. As a
    /// fetch (IResult::BulkFetch) it also carries the most rows wanted and one column object
    /// per bound column, in ascending column order: the result moves past up to that many
    /// rows and hands every column object the same rows, in one or more blocks, and answers
    /// the rows fetched (0 at the end of the result).
    ///
    /// The request refers to the caller's lists and lives for one call only.
    class BulkFetchRequest
    {
    public:
        /// The question form: the 0-based indexes of the bound columns, ascending.
        explicit BulkFetchRequest(std::span<const std::uint16_t> in_columnIndexes) : m_columnIndexes(in_columnIndexes)
        {
        }

        /// The fetch form; the column objects are in the order of the indexes.
        BulkFetchRequest(
            std::uint64_t in_rowCount,
            std::span<const std::uint16_t> in_columnIndexes,
            std::span<IBulkFetchColumn* const> in_columns) :
            m_rowCount(in_rowCount), m_columnIndexes(in_columnIndexes), m_columns(in_columns)
        {
        }

        /// The workers a result may convert the columns on: one per bound column, at most
        /// one per processor (one when the system reports none); 0 without bound columns.
        std::uint32_t GetWorkerCount() const
        {
            const std::size_t processors = std::max<unsigned>(1U, std::thread::hardware_concurrency());
            return static_cast<std::uint32_t>(std::min(m_columnIndexes.size(), processors));
        }

        /// The most rows to fetch; 0 in the question form.
        std::uint64_t GetRowCount() const
        {
            return m_rowCount;
        }

        std::span<const std::uint16_t> GetColumnIndexes() const
        {
            return m_columnIndexes;
        }

        /// Empty in the question form.
        std::span<IBulkFetchColumn* const> GetColumns() const
        {
            return m_columns;
        }

    private:
        std::uint64_t m_rowCount = 0;
        std::span<const std::uint16_t> m_columnIndexes;
        std::span<IBulkFetchColumn* const> m_columns;
    };
}
