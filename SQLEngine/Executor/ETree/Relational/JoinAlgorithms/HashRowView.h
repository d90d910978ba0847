#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IRowView.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// The key columns of a row view, numbered 0 to n - 1 in key order, so that the two sides
    /// of a hash join, whose keys lie in different columns, hash and compare alike.
    class HashRowView : public IRowView
    {
    public:
        /// Neither is owned; in_keyColumns are the viewed row's columns of the keys.
        HashRowView(IRowView* in_rowView, const std::vector<std::uint16_t>* in_keyColumns);

        /// 0, 1, ..., key count - 1.
        const std::vector<std::uint16_t>& GetHashColumns() const
        {
            return m_hashColumns;
        }

        void SetRowView(IRowView* in_rowView)
        {
            m_rowView = in_rowView;
        }

        IRowView* GetRowView() const
        {
            return m_rowView;
        }

        /// The column of key in_column.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        using IRowView::GetColumnSpan;

        /// The bytes of key in_column.
        const void* GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length) override;

        std::uint64_t ReadInfoColumn() override;

        void SetInfoColumnValue(std::uint64_t in_value) override;

        void UpdateInfoColumn(const void* in_data, std::int32_t in_length) override;

        void SetHashFromRow(bool in_fromRow) override;

        bool IsHashFromRow() const override;

        /// The type of the stored hash cell: unsigned BIGINT, made once for the process.
        static Support::SqlTypeMetadata* GetMetadata();

    private:
        std::uint16_t KeyColumn(std::uint16_t in_column) const;

        IRowView* m_rowView;
        const std::vector<std::uint16_t>* m_keyColumns;
        std::vector<std::uint16_t> m_hashColumns;
    };
}
