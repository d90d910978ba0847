#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    /// A pointer and a length; a null pointer stands for NULL.
    using CellSpan = std::pair<const void*, std::uint32_t>;

    /// A block of stored join rows under a byte budget. Rows are written cell by cell (one
    /// cell per mapped column); each cell is a signed 32-bit offset into the block's data
    /// bytes and a signed 32-bit length, -1 for NULL. A block never holds more than
    /// INT32_MAX data bytes, since its offsets are 32-bit.
    class MemBlock
    {
    public:
        /// The reads take all of a value unless a smaller maximum is given.
        static constexpr std::uint64_t RETRIEVE_ALL_DATA = UINT64_MAX;

        /// The bytes charged for the row store object itself.
        static constexpr std::uint64_t ROW_STORE_CHARGE = 40;

        /// A block of in_columnCount cells per row, rows up to in_largestRowSize bytes. A
        /// block of 0 columns holds no rows and refuses every row operation.
        MemBlock(std::uint16_t in_columnCount, std::uint64_t in_largestRowSize);

        virtual ~MemBlock();

        /// Empties the block and gives back its allocations.
        virtual void Reset();

        /// Whether one more row of the largest size fits the capacity, counting the stored
        /// size (in_exact) or the allocated size.
        virtual bool CanAppendRow(bool in_exact);

        /// Whether a row of in_rowBytes stored bytes (values and cells, as GetSize counts
        /// them) fits the capacity; an empty block takes any row.
        bool CanAppendRowOf(std::uint64_t in_rowBytes) const;

        /// Appends one cell; in_length -1 appends a NULL. A cell that would take the data past
        /// INT32_MAX bytes raises SEInvalidArgumentException.
        virtual void WriteData(const void* in_data, std::int32_t in_length);

        /// Appends one cell from a value (null or a NULL value: a NULL cell).
        virtual void WriteData(const Support::SqlData* in_value);

        /// Appends the first in_count cells of a row of another block as they are; answers
        /// the data bytes appended.
        std::uint64_t AppendCells(const MemBlock& in_source, std::uint32_t in_row, std::uint16_t in_count);

        /// Empties cells and data, keeping the allocations.
        virtual void Clear();

        virtual std::uint32_t GetNumRows() const;

        /// Largest row size + ROW_STORE_CHARGE.
        virtual std::uint64_t GetRequiredMemory() const;

        /// The allocated bytes + ROW_STORE_CHARGE.
        virtual std::uint64_t GetMemUsage() const;

        /// Data bytes + 8 per cell + 8: the serialized size.
        std::uint64_t GetSize() const;

        /// The sum of the row's cell lengths (NULL counts 0).
        std::uint64_t GetRowSize(std::uint32_t in_row) const;

        /// Raises the capacity; a capacity past INT32_MAX bytes is held at INT32_MAX.
        void AddCapacity(std::uint64_t in_bytes);

        std::uint64_t GetCapacity() const
        {
            return m_capacity;
        }

        /// Reserves the cells of in_rows rows and the data bytes the capacity leaves them.
        void Reserve(std::uint32_t in_rows);

        /// Gives back the allocations and reserves exactly one row of in_rowBytes stored
        /// bytes, for a row larger than the capacity: the block holds it without growing by
        /// doubling.
        void ReserveOneRow(std::uint64_t in_rowBytes);

        /// Rebuilds the block from its serialized form, which must take exactly in_length
        /// bytes (SEInvalidOperationException "Load" otherwise).
        void Load(const std::uint8_t* in_buffer, std::uint64_t in_length);

        /// Serializes the block (GetSize bytes); answers the bytes written.
        std::uint64_t Save(std::uint8_t* out_buffer) const;

        std::uint16_t GetNumCols() const;

        /// The cell's bytes; NULL gives (null, 0).
        CellSpan RetrieveDataPtr(std::uint16_t in_column, std::uint32_t in_row) const;

        /// Asks for the memory of a row about to be read: its cells' descriptions, or (once
        /// those are cached) the start of its data bytes. A row the block does not hold is
        /// left alone.
        void PrefetchRow(std::uint32_t in_row, bool in_data) const;

        /// A piece of the cell from in_offset, at most in_maximum bytes; out_more tells
        /// whether the piece was cut. NULL gives (null, 0) and no more.
        CellSpan RetrieveDataPtr(std::uint16_t in_column, std::uint32_t in_row, std::uint64_t in_offset,
                                 std::uint64_t in_maximum, bool& out_more) const;

        /// Copies a piece of the cell into the request (NULL makes it NULL); true while more
        /// remains.
        bool RetrieveData(std::uint16_t in_column, std::uint32_t in_row, ETDataRequest& io_request,
                          std::uint64_t in_offset, std::uint64_t in_maximum) const;

        /// Copies the piece of the cell the request asks for into it: from its offset, at
        /// most its maximum size (0 or less: the rest of the value); true while more remains.
        bool RetrieveData(std::uint16_t in_column, std::uint32_t in_row, ETDataRequest& io_request) const;

        /// Overwrites a cell in place with bytes of the same length.
        void UpdateColumn(std::uint16_t in_column, std::uint32_t in_row, const void* in_data, std::int32_t in_length);

    private:
        struct Cell
        {
            std::int32_t m_offset;
            std::int32_t m_length;
        };

        /// The data bytes: grown as a vector grows, but appended to without first
        /// zeroing the bytes to be written.
        class DataBytes
        {
        public:
            DataBytes() = default;

            DataBytes(const std::uint8_t* in_bytes, std::size_t in_length);

            const std::uint8_t* data() const
            {
                return m_bytes.get();
            }

            std::uint8_t* data()
            {
                return m_bytes.get();
            }

            std::size_t size() const
            {
                return m_size;
            }

            std::size_t capacity() const
            {
                return m_capacity;
            }

            bool empty() const
            {
                return 0 == m_size;
            }

            void clear()
            {
                m_size = 0;
            }

            void reserve(std::size_t in_capacity);

            /// Where in_length more bytes go, the size grown by them.
            std::uint8_t* Extend(std::size_t in_length)
            {
                if (in_length > m_capacity - m_size)
                {
                    // At least double, as a vector's insert grows.
                    reserve(m_size + std::max(m_size, in_length));
                }
                std::uint8_t* target = m_bytes.get() + m_size;
                m_size += in_length;
                return target;
            }

        private:
            std::unique_ptr<std::uint8_t[]> m_bytes;
            std::size_t m_size = 0;
            std::size_t m_capacity = 0;
        };

        /// The rows in their cells and data bytes.
        struct RowStore
        {
            std::uint16_t m_columnCount;
            std::vector<Cell> m_cells;
            DataBytes m_data;
        };

        RowStore& Store() const;

        const Cell& CellAt(std::uint16_t in_column, std::uint32_t in_row) const;

        std::uint64_t m_capacity = 0;
        std::uint64_t m_largestRowSize;
        std::unique_ptr<RowStore> m_rowStore;
    };

    /// Walks an array of block pointers.
    class MemBlockIterator
    {
    public:
        /// SEInvalidArgumentException when in_end lies before in_begin.
        MemBlockIterator(MemBlock* const* in_begin, MemBlock* const* in_end);

        bool HasMore() const
        {
            return m_current != m_end;
        }

        MemBlock* Next()
        {
            return *m_current++;
        }

    private:
        MemBlock* const* m_current;
        MemBlock* const* m_end;
    };
}
