#pragma once
// Column buffers of a bulk fetch: one block of rows of one result column, written by the
// result set's retrievers like any SqlData holder (one row at a time, NextRow between rows)
// and handed whole to the column's bulk converter as a DSBulkColumnView.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DriverSupport
{
    /// What a bulk converter reads: the same record the cursor's bulk converters take.
    using DSBulkColumnView = Support::BulkSourceBlock;

    class DSBulkColumnBuffer : public Support::SqlData
    {
    public:
        ~DSBulkColumnBuffer() override;

        /// Empties the buffer for a new block of in_rowCount rows.
        virtual void Reset(std::uint32_t in_rowCount) = 0;

        /// The view of the rows filled so far; valid until the next Reset.
        virtual const DSBulkColumnView& GetBulkData() = 0;

        /// Closes the current row (its null flag included) and moves to the next; false when
        /// the block is full.
        virtual bool NextRow() = 0;

        std::uint32_t GetRowCapacity() const
        {
            return m_rowCapacity;
        }

        std::uint32_t GetRowsFilled() const
        {
            return m_rowsFilled;
        }

    protected:
        DSBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_elementSize);

        /// Raises "BulkFetchInvalidBufferOffset": a write outside the block's area.
        [[noreturn]] static void ThrowInvalidBufferOffset();

        std::uint32_t m_rowCapacity = 0;
        std::uint32_t m_rowsFilled = 0;
        std::vector<unsigned char> m_data;
        DSBulkColumnView m_view;
    };

    /// Values of one width per row, each in its own slot of one area reserved per block.
    class DSFixedLengthBulkColumnBuffer final : public DSBulkColumnBuffer
    {
    public:
        DSFixedLengthBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_rowCount);

        /// The slot width of a column's SQL type index; 0 for types without a fixed width.
        static std::uint32_t GetElementSize(std::int32_t in_typeIndex);

        // Inline, so that a writer holding this final class fills a block without a call
        // per row.
        void* GetBuffer() override
        {
            if ((m_rowsFilled >= m_rowCapacity) || (m_currentOffset + m_elementSize > m_data.size()))
            {
                ThrowInvalidBufferOffset();
            }
            return m_data.data() + m_currentOffset;
        }

        bool NextRow() override
        {
            if (m_rowsFilled >= m_rowCapacity)
            {
                ThrowInvalidBufferOffset();
            }
            m_lengths[m_rowsFilled] = IsNull() ? Support::BULK_NULL_LENGTH : static_cast<std::int32_t>(m_elementSize);
            m_currentOffset += m_elementSize;
            ++m_rowsFilled;
            SetNull(false);
            return m_rowsFilled < m_rowCapacity;
        }

        /// Fills the next in_rowCount rows in one pass: in_write(i, slot) writes row i's
        /// value into its slot, or answers true for NULL (the slot is left as it is). Room
        /// is checked once for the whole run.
        template <typename Write>
        void FillRows(std::uint32_t in_rowCount, Write&& in_write)
        {
            if ((in_rowCount > m_rowCapacity - m_rowsFilled) ||
                (m_currentOffset + static_cast<std::size_t>(in_rowCount) * m_elementSize > m_data.size()))
            {
                ThrowInvalidBufferOffset();
            }
            unsigned char* slot = m_data.data() + m_currentOffset;
            std::int32_t* length = m_lengths.data() + m_rowsFilled;
            const auto size = static_cast<std::int32_t>(m_elementSize);
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                length[i] = in_write(i, slot + static_cast<std::size_t>(i) * m_elementSize) ? Support::BULK_NULL_LENGTH : size;
            }
            m_currentOffset += static_cast<std::size_t>(in_rowCount) * m_elementSize;
            m_rowsFilled += in_rowCount;
            SetNull(false);
        }

        void Reset(std::uint32_t in_rowCount) override;
        const DSBulkColumnView& GetBulkData() override;

    private:
        std::uint32_t m_elementSize;
        std::size_t m_currentOffset = 0;
        std::vector<std::int32_t> m_lengths;
    };

    /// Values of varying length, packed into one growing area in 16-byte-aligned slots. A
    /// writer calls SetLength before GetBuffer.
    class DSVariableLengthBulkColumnBuffer final : public DSBulkColumnBuffer
    {
    public:
        DSVariableLengthBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_rowCount);

        void* GetBuffer() override
        {
            if (!m_isAllocated)
            {
                return nullptr;
            }
            if (m_currentOffset >= m_used)
            {
                ThrowInvalidBufferOffset();
            }
            return m_data.data() + m_currentOffset;
        }

        void SetLength(std::uint32_t in_length) override
        {
            // The converters take 32-bit lengths whose lowest value marks NULL: a value of
            // 2 GiB or more cannot be described to them.
            if (in_length > 0x7FFFFFFFu)
            {
                ThrowInvalidBufferOffset();
            }
            const std::size_t slot = (0 == in_length) ? 16 : ((static_cast<std::size_t>(in_length) + 15) & ~std::size_t{15});
            if (m_used + slot > m_data.size())
            {
                // Grown geometrically and never shrunk: later blocks reuse the room.
                m_data.resize(std::max(2 * m_data.size(), m_used + slot));
            }
            m_currentOffset = m_used;
            m_used += slot;
            m_isAllocated = true;
            StoreLength(in_length);
        }

        bool NextRow() override
        {
            if (m_rowsFilled >= m_rowCapacity)
            {
                ThrowInvalidBufferOffset();
            }
            Row& row = m_rows[m_rowsFilled];
            row.m_offset = m_currentOffset;
            row.m_length = m_isAllocated ? GetLength() : 0;
            row.m_isNull = IsNull();
            m_currentOffset = 0;
            m_isAllocated = false;
            StoreLength(0);
            SetNull(false);
            ++m_rowsFilled;
            return m_rowsFilled < m_rowCapacity;
        }

        void Reset(std::uint32_t in_rowCount) override;
        const DSBulkColumnView& GetBulkData() override;

    private:
        struct Row
        {
            std::size_t m_offset = 0;
            std::uint32_t m_length = 0;
            bool m_isNull = false;
        };

        std::vector<Row> m_rows;
        std::vector<Support::BulkSourceCell> m_cells;
        std::size_t m_currentOffset = 0;
        /// Bytes of the area that hold slots of this block.
        std::size_t m_used = 0;
        bool m_isAllocated = false;
    };
}
