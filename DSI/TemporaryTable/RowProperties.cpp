/*
 * Works out how a row is laid out from its column metadata, and moves values into and out of rows
 * of that layout. The constructor adds the columns in order, with the bookmark column last, and
 * each gets a width, a type code and a printable name. An uncompressed row is a run of cells
 * aligned to 4 bytes, each with an indicator, a length if the type is variable, and the value.
 * WriteData and RetrieveData work on such rows alone, while WriteSqlData passes on a cell from
 * either kind. The layout does not change after construction.
 */
#include "DSI/TemporaryTable/RowProperties.h"

#include <cstring>
#include <limits>
#include <string>
#include <stdexcept>

#include <sqlext.h>

#include "DSI/DSIException.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/LocalizableString.h"
#include "Support/Slick/Slick.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    namespace
    {
        // Gives 8 for 5 and leaves 8 as it is.
        constexpr std::uint64_t RoundUpTo4(std::uint64_t in_value)
        {
            return (in_value + 3) & ~std::uint64_t(3);
        }

        // Rejects a negative length too, which the cast would otherwise turn into a huge width.
        std::uint32_t OctetLengthOf(const Support::SqlTypeMetadata& in_metadata)
        {
            const std::int64_t length = in_metadata.GetOctetLength();
            if ((length < 0) || (static_cast<std::uint64_t>(length) > std::numeric_limits<std::uint32_t>::max()))
            {
                KELVO_THROW(std::runtime_error("RowProperties::GetMaxColumnWidth(): Columns with an octet length greater "
                                               "than 2^32 - 1 are not supported."));
            }
            return static_cast<std::uint32_t>(length);
        }

        // The widths follow 4 + 4 * n, where n is the number of fields and SECOND counts as two.
        // DAY gives 8, MINUTE TO SECOND gives 4 + 4 * 3 = 16, and DAY TO SECOND gives 4 + 4 * 5 =
        // 24.
        std::uint32_t IntervalWidth(Support::TDWType in_type)
        {
            switch (in_type)
            {
                case Support::TDW_SQL_INTERVAL_DAY:
                case Support::TDW_SQL_INTERVAL_HOUR:
                case Support::TDW_SQL_INTERVAL_MINUTE:
                case Support::TDW_SQL_INTERVAL_MONTH:
                case Support::TDW_SQL_INTERVAL_YEAR:
                    return 8;
                case Support::TDW_SQL_INTERVAL_DAY_TO_HOUR:
                case Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                case Support::TDW_SQL_INTERVAL_SECOND:
                case Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                    return 12;
                case Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                case Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                    return 16;
                case Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                    return 20;
                case Support::TDW_SQL_INTERVAL_DAY_TO_SECOND:
                    return 24;
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_type));
                    return 0;
            }
        }
    }

    RowProperties::RowProperties(
        const IColumns* in_columns,
        const IColumn* in_bookmarkColumn,
        std::uint32_t in_longDataWidth,
        bool in_useCompression) :
        m_useCompression(in_useCompression)
    {
        KELVO_ASSERT(in_columns);
        KELVO_ASSERT(in_columns->GetColumnCount() > 0);
        PrepareRowInfo(in_columns, in_bookmarkColumn, in_longDataWidth);
    }

    void RowProperties::PrepareRowInfo(const IColumns* in_columns, const IColumn* in_bookmarkColumn, std::uint32_t in_longDataWidth)
    {
        // AddColumn adds to the row size and appends to the column list, so both must start out
        // empty.
        KELVO_ASSERT(0 == m_maxRowSize);
        KELVO_ASSERT(0 == m_colProperties.size());
        const std::uint16_t count = in_columns->GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            AddColumn(in_columns->GetColumn(column), in_longDataWidth);
        }
        if (nullptr != in_bookmarkColumn)
        {
            // Being last, the bookmark leaves the index of every data column equal to its position
            // in in_columns.
            m_bookmarkColumn = static_cast<std::int32_t>(m_colProperties.size());
            AddColumn(in_bookmarkColumn, in_longDataWidth);
        }
        KELVO_ASSERT(m_colProperties.size() <= std::numeric_limits<std::uint16_t>::max());
        m_columnCount = static_cast<std::uint16_t>(m_colProperties.size());
        if (!m_useCompression)
        {
            m_maxRowSize = RoundUpTo4(m_maxRowSize);
        }
    }

    RowProperties::~RowProperties() = default;

    // Adds one column at the end of the layout. Compressed, just the value's width counts and no
    // offset is set. Uncompressed, the row size so far becomes the cell's offset, so the order of
    // the calls fixes the layout.
    void RowProperties::AddColumn(const IColumn* in_column, std::uint32_t in_longDataWidth)
    {
        const std::uint32_t width = GetMaxColumnWidth(in_column, in_longDataWidth);
        ColumnProperties properties;
        properties.m_isVariableLength = in_column->GetMetadata()->IsCharacterOrBinaryType();
        properties.m_slickType = GetSlickType(in_column);
        // The list's size before the push is the column's position, which names a column that has
        // no name.
        m_qualifiedNames.push_back(MakeQualifiedColumnName(in_column, m_qualifiedNames.size()));
        if (m_useCompression)
        {
            properties.m_width = width;
            m_maxRowSize += width;
        }
        else
        {
            // Computed in 64 bits, so that a width near 2^32 cannot wrap before the check below. A
            // fixed column of width 4 makes a cell of 8 bytes at offset 0; a variable one of width
            // 10 then makes a cell of 18 at offset 8, and the next cell starts at 8 + 20 = 28.
            const std::uint64_t cell = std::uint64_t(width) + 4 + (properties.m_isVariableLength ? 4 : 0);
            KELVO_ASSERT(cell <= std::numeric_limits<std::uint32_t>::max());
            properties.m_offset = m_maxRowSize;
            // The width is stored without rounding, so that the padding never counts as room for
            // the value.
            properties.m_width = static_cast<std::uint32_t>(cell);
            m_maxRowSize += RoundUpTo4(cell);
        }
        m_colProperties.push_back(properties);
    }

    // Gives the most bytes a value of the column can take, without indicator or length. The order
    // of the tests matters: the first that matches decides, and types that match none use the
    // octet length of their metadata.
    std::uint32_t RowProperties::GetMaxColumnWidth(const IColumn* in_column, std::uint32_t in_longDataWidth)
    {
        KELVO_ASSERT(in_column);
        const Support::SqlTypeMetadata* const metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        if (metadata->IsCharacterOrBinaryType())
        {
            // Long columns are cut to the width the caller chose, whatever length their metadata
            // declares.
            return metadata->IsLOBType() ? in_longDataWidth : OctetLengthOf(*metadata);
        }
        if (metadata->IsIntervalType())
        {
            return IntervalWidth(metadata->GetTDWType());
        }
        const std::int16_t sqlType = metadata->GetSqlType();
        // Tested before the exact numeric types, so that a BIGINT gets 8 bytes whatever that test
        // says of it.
        if (SQL_BIGINT == sqlType)
        {
            return 8;
        }
        if (metadata->IsExactNumericType())
        {
            return 68;
        }
        if ((SQL_TIME == sqlType) || (SQL_TYPE_TIME == sqlType))
        {
            return 12;
        }
        if (SQL_GUID == sqlType)
        {
            return 20;
        }
        return OctetLengthOf(*metadata);
    }

    // Picks the type code from the SQL type and, for the integer types, the sign. Types without a
    // code of their own, such as character data, share COLTYPE_ETC.
    std::int32_t RowProperties::GetSlickType(const IColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        const Support::SqlTypeMetadata* const metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        const bool isUnsigned = metadata->IsUnsigned();
        switch (metadata->GetSqlType())
        {
            case SQL_TINYINT:
                return isUnsigned ? COLTYPE_U08 : COLTYPE_I08;
            case SQL_SMALLINT:
                return isUnsigned ? COLTYPE_U16 : COLTYPE_I16;
            case SQL_INTEGER:
                return isUnsigned ? COLTYPE_U32 : COLTYPE_I32;
            case SQL_BIGINT:
                return isUnsigned ? COLTYPE_U64 : COLTYPE_I64;
            case SQL_BIT:
                return COLTYPE_U08;
            case SQL_FLOAT:
            // ODBC's SQL_FLOAT is double precision; the single precision type is SQL_REAL.
            case SQL_DOUBLE:
                return COLTYPE_DBL;
            case SQL_REAL:
                return COLTYPE_FLT;
            default:
                return COLTYPE_ETC;
        }
    }

    // Builds the name used in error messages: the parts that are present, each in quotes and
    // joined by dots. Schema s, table t and column a"b give "s"."t"."a""b".
    Support::kelvo_wstring RowProperties::MakeQualifiedColumnName(const IColumn* in_column, std::size_t in_position)
    {
        const Support::kelvo_wstring parts[] = {in_column->GetCatalogName(), in_column->GetSchemaName(), in_column->GetTableName(),
                                                in_column->GetName()};
        std::u16string name;
        for (const Support::kelvo_wstring& part : parts)
        {
            // A computed column belongs to no table: only the parts it has are named.
            if (part.IsNull() || (0 == part.GetLength()))
            {
                continue;
            }
            if (!name.empty())
            {
                name += u'.';
            }
            name += u'"';
            for (char16_t c : part.GetAsPlatformWString())
            {
                name += c;
                // A quote inside a part is doubled, so that it can't be taken for the end of the
                // part.
                if (u'"' == c)
                {
                    name += u'"';
                }
            }
            name += u'"';
        }
        if (name.empty())
        {
            // A column without a name is told by its place in the row, from 1.
            return Support::kelvo_wstring(std::to_string(in_position + 1));
        }
        return Support::kelvo_wstring(name);
    }

    const Support::kelvo_wstring& RowProperties::GetQualifiedColumnName(std::uint16_t in_column) const
    {
        CheckColumn(in_column);
        return m_qualifiedNames[in_column];
    }

    void RowProperties::CheckColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_colProperties.size())
        {
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(Support::MessageKeys::SwapInvalidColumnNum)));
        }
    }

    // WriteData relies on this check to keep a value from running into the next cell. A length
    // equal to the capacity is accepted.
    void RowProperties::CheckCellLength(std::uint16_t in_column, std::uint32_t in_length) const
    {
        const std::uint32_t capacity = GetCapacity(in_column);
        if (in_length > capacity)
        {
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(Support::MessageKeys::TempTableCellOverflow),
                                     {m_qualifiedNames[in_column], Support::kelvo_wstring(std::to_string(capacity)),
                                      Support::kelvo_wstring(std::to_string(in_length))}));
        }
    }

    std::uint32_t RowProperties::GetCapacity(std::uint16_t in_column) const
    {
        CheckColumn(in_column);
        const ColumnProperties& column = m_colProperties[in_column];
        if (m_useCompression)
        {
            return column.m_width;
        }
        // Takes off the header parts that AddColumn included in the width, which leaves the room
        // for the value alone.
        return column.m_width - INDICATOR_SIZE - (column.m_isVariableLength ? LENGTH_SIZE : 0);
    }

    // Tells NULL from empty by the pointer alone: null means NULL, and an empty value without a
    // buffer gets the address of a static byte. That byte is a mere marker and not part of the
    // value, so the length that goes with it must be 0.
    const void* RowProperties::CellData(const Support::SqlData& in_value)
    {
        if (in_value.IsNull())
        {
            return nullptr;
        }
        static const std::uint8_t s_empty = 0;
        const void* const buffer = in_value.GetBuffer();
        return (nullptr == buffer) ? &s_empty : buffer;
    }

    // Stores a value in its cell, or NULL when in_data is null. The length of a fixed-length value
    // is not stored, so RetrieveData reports the full width of such a cell even if fewer bytes
    // were written.
    void RowProperties::WriteData(std::uint16_t in_column, const void* in_data, std::uint32_t in_length, std::uint8_t* io_row) const
    {
        CheckColumn(in_column);
        KELVO_ASSERT(!m_useCompression);
        const ColumnProperties& column = m_colProperties[in_column];
        std::uint8_t* const cell = io_row + column.m_offset;
        if (nullptr == in_data)
        {
            // The rest of the cell keeps its old bytes, which readers must ignore.
            cell[0] = 0;
            return;
        }
        // Checked before the cell is touched, so a value that is too long leaves the row
        // unchanged.
        CheckCellLength(in_column, in_length);
        cell[0] = 1;
        std::uint8_t* value = cell + INDICATOR_SIZE;
        if (column.m_isVariableLength)
        {
            std::memcpy(value, &in_length, LENGTH_SIZE);
            value += LENGTH_SIZE;
        }
        // An empty value still has indicator 1 and, in a variable-length cell, the length 0, which
        // sets it apart from NULL.
        if (0 != in_length)
        {
            std::memcpy(value, in_data, in_length);
        }
    }

    // Returns a pointer into in_row without copying, valid as long as the row's memory is. A null
    // result means NULL; an empty value gives a pointer and the length 0.
    const std::uint8_t* RowProperties::RetrieveData(std::uint16_t in_column, const std::uint8_t* in_row, std::uint32_t& out_length) const
    {
        CheckColumn(in_column);
        KELVO_ASSERT(!m_useCompression);
        const ColumnProperties& column = m_colProperties[in_column];
        const std::uint8_t* const cell = in_row + column.m_offset;
        if (0 == cell[0])
        {
            out_length = 0;
            return nullptr;
        }
        if (column.m_isVariableLength)
        {
            // The stored length is used as it is; rows read back from storage go through
            // RowBlockProperties::Validate for that check.
            std::memcpy(&out_length, cell + INDICATOR_SIZE, LENGTH_SIZE);
            return cell + INDICATOR_SIZE + LENGTH_SIZE;
        }
        out_length = column.m_width - INDICATOR_SIZE;
        return cell + INDICATOR_SIZE;
    }

    // Hands a cell to a value holder, in pieces if the caller wants, and returns true when bytes
    // are left after this piece. With 10 bytes and a limit of 4, offset 4 gives 4 bytes and true,
    // and offset 8 gives the last 2 and false.
    bool RowProperties::WriteSqlData(
        std::uint16_t in_column,
        const std::uint8_t* in_cell,
        std::uint32_t in_cellLength,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize) const
    {
        CheckColumn(in_column);
        KELVO_ASSERT(io_data);
        if (nullptr == in_cell)
        {
            io_data->SetNull(true);
            return false;
        }
        io_data->SetNull(false);
        // An offset equal to the length is valid and gives an empty piece. The check applies to
        // fixed-length columns too, although they are otherwise always passed whole.
        if ((in_offset < 0) || (static_cast<std::uint32_t>(in_offset) > in_cellLength))
        {
            KELVO_THROW(Support::InvalidArgumentException(
                Support::SupportError(Support::KV_ERR_INVALID_ARG),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(__FILE__)),
                 Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(__LINE__)))}));
        }
        const std::uint8_t* source = in_cell;
        std::uint32_t count = in_cellLength;
        bool hasMore = false;
        if (m_colProperties[in_column].m_isVariableLength)
        {
            KELVO_ASSERT(in_maxSize >= -1);
            const std::uint32_t remaining = in_cellLength - static_cast<std::uint32_t>(in_offset);
            source = in_cell + in_offset;
            count = remaining;
            // A limit of -1 means no limit, and a limit equal to what is left doesn't count as
            // more to come.
            if ((-1 != in_maxSize) && (static_cast<std::uint32_t>(in_maxSize) < remaining))
            {
                count = static_cast<std::uint32_t>(in_maxSize);
                hasMore = true;
            }
        }
        // A holder with an attached buffer gets a pointer into the cell instead of a copy, so the
        // row memory must stay in place while the holder is in use.
        if (Support::TDW_BUFFER_ATTACHED == io_data->GetMetadata()->GetBufferOwnership())
        {
            io_data->AttachBuffer(const_cast<std::uint8_t*>(source), count);
            return hasMore;
        }
        // The length is set before the copy, because GetLength gives the copy its bound.
        io_data->SetLength(count);
        if (0 != count)
        {
            kelvo_memcpy(io_data->GetBuffer(), io_data->GetLength(), source, count);
        }
        return hasMore;
    }
}
