#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::DSI
{
    class IColumn;
    class IColumns;

    /// The layout of one row of a swap-backed table, computed once from the table's columns
    /// (and the bookmark column, placed last): the width of each cell, its place in an
    /// uncompressed row and the row's maximum size.
    ///
    /// Uncompressed, a cell is a 4-byte indicator word, a 4-byte length word for
    /// variable-length columns (binary and character types), then the value's bytes, and
    /// occupies its width rounded up to a multiple of 4. Compressed, a cell is the data width
    /// alone and has no fixed place.
    class RowProperties
    {
    public:
        struct ColumnProperties
        {
            /// Byte offset of the cell in an uncompressed row; 0 when compressed.
            std::uint64_t m_offset = 0;
            /// Bytes of the cell (see the class notes).
            std::uint32_t m_width = 0;
            /// A binary, character or wide-character column.
            bool m_isVariableLength = false;
        };

        /// The columns must be given and not be empty (assertions "in_columns" and
        /// "in_columns->GetColumnCount() > 0"); the bookmark column may be null. Long data
        /// takes in_longDataWidth bytes of a row.
        RowProperties(const IColumns* in_columns, const IColumn* in_bookmarkColumn, std::uint32_t in_longDataWidth, bool in_useCompression);

        virtual ~RowProperties();

        /// The largest number of bytes a value of the column takes in a row: long data the
        /// given width, other binary and character data its octet length, intervals 8 to 24,
        /// BIGINT 8, DECIMAL and NUMERIC 68, TIME 12, GUID 20, anything else its octet length.
        /// An octet length beyond 32 bits raises std::runtime_error.
        static std::uint32_t GetMaxColumnWidth(const IColumn* in_column, std::uint32_t in_longDataWidth);

        bool IsCompressed() const
        {
            return m_useCompression;
        }

        std::uint64_t GetMaxRowSize() const
        {
            return m_maxRowSize;
        }

        /// The columns, the bookmark column included.
        std::uint16_t GetColumnCount() const
        {
            return m_columnCount;
        }

        const std::vector<ColumnProperties>& GetColumnProperties() const
        {
            return m_colProperties;
        }

        /// The index of the bookmark column (the last one), or -1.
        std::int32_t GetBookmarkColumn() const
        {
            return m_bookmarkColumn;
        }

    private:
        void AddColumn(const IColumn* in_column, std::uint32_t in_longDataWidth);

        bool m_useCompression;
        std::uint64_t m_maxRowSize = 0;
        std::uint16_t m_columnCount = 0;
        std::vector<ColumnProperties> m_colProperties;
        std::int32_t m_bookmarkColumn = -1;
    };
}
