#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::DSI
{
    class RowProperties;
}

namespace Kelvo::SQLEngine
{
    /// The rows a hash join keeps for one side: serialized rows laid out by the row properties,
    /// and per operand column the stored column that holds it (-1 when the column is not stored).
    struct HashRowSource
    {
        const DSI::RowProperties* m_rowProperties = nullptr;
        const std::vector<std::int32_t>* m_dataNeeded = nullptr;
    };

    /// The hash join's view of one row: the join columns of that row, numbered 0 to n - 1 in
    /// the order of the join's column list, so that one key set serves both sides.
    class HashRowView
    {
    public:
        /// Keeps the source and the operand column numbers of the join columns (not owned).
        HashRowView(const HashRowSource* in_source, const std::vector<std::uint16_t>* in_hashColumns);

        /// The row the view shows (a serialized row of the source).
        void SetRow(const std::uint8_t* in_row)
        {
            m_row = in_row;
        }

        const HashRowSource* GetSource() const
        {
            return m_source;
        }

        const std::vector<std::uint16_t>& GetHashColumns() const
        {
            return *m_hashColumns;
        }

        /// The view's own column numbers: 0, 1, ..., n - 1.
        const std::vector<std::uint16_t>& GetColumns() const
        {
            return m_columns;
        }

        const std::uint8_t* GetRow() const
        {
            return m_row;
        }

    private:
        const HashRowSource* m_source;
        const std::vector<std::uint16_t>* m_hashColumns;
        std::vector<std::uint16_t> m_columns;
        const std::uint8_t* m_row = nullptr;
    };

    /// A cell of a view: its bytes and length; a null pointer for NULL.
    struct HashRowCellSpan
    {
        const void* m_data = nullptr;
        std::uint32_t m_length = 0;
    };

    class HashRowViewDataGetter
    {
    public:
        /// The cell of view column in_columnNumber of the view's current row. The column must
        /// be stored by the source.
        static HashRowCellSpan GetColumnDataSpan(const HashRowView& in_view, std::uint16_t in_columnNumber);
    };
}
