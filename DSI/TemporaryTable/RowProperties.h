#pragma once

#include <cstdint>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlData;
}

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
            /// The column codec's type of the column (see GetSlickType).
            std::int32_t m_slickType = 0;
        };

        /// Bytes of the indicator word and of the length word of an uncompressed cell.
        static constexpr std::uint32_t INDICATOR_SIZE = 4;
        static constexpr std::uint32_t LENGTH_SIZE = 4;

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

        /// The column codec's type for a column: signed or unsigned integers by size, doubles
        /// for SQL_FLOAT and SQL_DOUBLE, floats for SQL_REAL, unsigned bytes for SQL_BIT, byte
        /// strings for everything else.
        static std::int32_t GetSlickType(const IColumn* in_column);

        /// The bytes a value of the column may take: the data capacity of its cell.
        std::uint32_t GetCapacity(std::uint16_t in_column) const;

        /// The address of a value's bytes as a cell is written from: null for NULL only; an
        /// empty value that holds no buffer gets an address of no bytes.
        static const void* CellData(const Support::SqlData& in_value);

        /// Writes one uncompressed cell into a row: null data writes NULL. A column past the
        /// last throws "SwapInvalidColumnNum"; a value longer than the capacity throws
        /// "TempTableCellOverflow" (qualified name, capacity, length) and writes nothing.
        void WriteData(std::uint16_t in_column, const void* in_data, std::uint32_t in_length, std::uint8_t* io_row) const;

        /// The value's bytes in an uncompressed row and their count; null (length 0) for NULL.
        /// A fixed-length cell reads back with its whole capacity.
        const std::uint8_t* RetrieveData(std::uint16_t in_column, const std::uint8_t* in_row, std::uint32_t& out_length) const;

        /// Copies a cell's bytes (null: NULL) into a value holder from in_offset on, at most
        /// in_maxSize bytes (-1: all) of a variable-length column; true when more remains. A
        /// holder with an attached buffer is pointed at the bytes instead. An offset outside
        /// the cell throws InvalidArgumentException.
        bool WriteSqlData(
            std::uint16_t in_column,
            const std::uint8_t* in_cell,
            std::uint32_t in_cellLength,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) const;

        /// "catalog"."schema"."table"."column" of a column, each part quoted with inner quotes
        /// doubled, for messages: the parts that are not empty; a column without any, its
        /// position in the row from 1.
        const Support::kelvo_wstring& GetQualifiedColumnName(std::uint16_t in_column) const;

        /// Throws "SwapInvalidColumnNum" for a column past the last.
        void CheckColumn(std::uint16_t in_column) const;

        /// Throws "TempTableCellOverflow" (qualified name, capacity, length) for a value
        /// longer than the column's capacity.
        void CheckCellLength(std::uint16_t in_column, std::uint32_t in_length) const;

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
        /// One cell a column (the bookmark column last) and the row's size.
        void PrepareRowInfo(const IColumns* in_columns, const IColumn* in_bookmarkColumn, std::uint32_t in_longDataWidth);

        void AddColumn(const IColumn* in_column, std::uint32_t in_longDataWidth);

        static Support::kelvo_wstring MakeQualifiedColumnName(const IColumn* in_column, std::size_t in_position);

        bool m_useCompression;
        std::uint64_t m_maxRowSize = 0;
        std::uint16_t m_columnCount = 0;
        std::vector<ColumnProperties> m_colProperties;
        std::int32_t m_bookmarkColumn = -1;
        std::vector<Support::kelvo_wstring> m_qualifiedNames;
    };
}
