#pragma once
// Column buffers of a bulk fetch: one block of rows of one result column, written by the
// result set's retrievers like any SqlData holder (one row at a time, NextRow between rows)
// and handed whole to the column's bulk converter as a DSBulkColumnView.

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

        void* GetBuffer() override;
        void Reset(std::uint32_t in_rowCount) override;
        const DSBulkColumnView& GetBulkData() override;
        bool NextRow() override;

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

        void* GetBuffer() override;
        void SetLength(std::uint32_t in_length) override;
        void Reset(std::uint32_t in_rowCount) override;
        const DSBulkColumnView& GetBulkData() override;
        bool NextRow() override;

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
        bool m_isAllocated = false;
    };
}
