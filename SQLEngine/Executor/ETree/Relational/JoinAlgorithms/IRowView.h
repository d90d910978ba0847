#pragma once

#include <cstdint>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"

namespace Kelvo::DSI
{
    class IColumn;
}

namespace Kelvo::SQLEngine
{
    /// One stored join row as the hashers and comparators read it: its columns' bytes and
    /// the 64-bit hash kept with it.
    class IRowView
    {
    public:
        virtual ~IRowView() = default;

        /// The column's description.
        virtual DSI::IColumn* GetColumn(std::uint16_t in_column) const = 0;

        /// The column's bytes in the current row; null and 0 for NULL.
        virtual const void* GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length) = 0;

        CellSpan GetColumnSpan(std::uint16_t in_column)
        {
            std::uint32_t length = 0;
            const void* data = GetColumnSpan(in_column, length);
            return CellSpan(data, length);
        }

        /// The row's hash: the stored one unless the flag says to read it from the row.
        virtual std::uint64_t ReadInfoColumn() = 0;

        virtual void SetInfoColumnValue(std::uint64_t in_value) = 0;

        /// Overwrites the row's hash cell.
        virtual void UpdateInfoColumn(const void* in_data, std::int32_t in_length) = 0;

        virtual void SetHashFromRow(bool in_fromRow) = 0;

        virtual bool IsHashFromRow() const = 0;
    };

    /// A row view whose rows carry their hash in a cell: the hash read is the one stored in
    /// the view until it is told to read the row's own cell.
    class StoredHashRowView : public IRowView
    {
    public:
        std::uint64_t ReadInfoColumn() override
        {
            return m_hashFromRow ? ReadRowHash() : m_hashValue;
        }

        void SetInfoColumnValue(std::uint64_t in_value) override
        {
            m_hashValue = in_value;
        }

        void SetHashFromRow(bool in_fromRow) override
        {
            m_hashFromRow = in_fromRow;
        }

        bool IsHashFromRow() const override
        {
            return m_hashFromRow;
        }

    protected:
        /// The current row's hash cell.
        virtual std::uint64_t ReadRowHash() = 0;

        bool m_hashFromRow = false;
        std::uint64_t m_hashValue = 0;
    };
}
