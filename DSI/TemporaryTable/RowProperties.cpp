#include "DSI/TemporaryTable/RowProperties.h"

#include <limits>
#include <stdexcept>

#include <sqlext.h>

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    namespace
    {
        constexpr std::uint64_t RoundUpTo4(std::uint64_t in_value)
        {
            return (in_value + 3) & ~std::uint64_t(3);
        }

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
        const std::uint16_t count = in_columns->GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            AddColumn(in_columns->GetColumn(column), in_longDataWidth);
        }
        if (nullptr != in_bookmarkColumn)
        {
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

    void RowProperties::AddColumn(const IColumn* in_column, std::uint32_t in_longDataWidth)
    {
        const std::uint32_t width = GetMaxColumnWidth(in_column, in_longDataWidth);
        ColumnProperties properties;
        properties.m_isVariableLength = in_column->GetMetadata()->IsCharacterOrBinaryType();
        if (m_useCompression)
        {
            properties.m_width = width;
            m_maxRowSize += width;
        }
        else
        {
            const std::uint64_t cell = std::uint64_t(width) + 4 + (properties.m_isVariableLength ? 4 : 0);
            KELVO_ASSERT(cell <= std::numeric_limits<std::uint32_t>::max());
            properties.m_offset = m_maxRowSize;
            properties.m_width = static_cast<std::uint32_t>(cell);
            m_maxRowSize += RoundUpTo4(cell);
        }
        m_colProperties.push_back(properties);
    }

    std::uint32_t RowProperties::GetMaxColumnWidth(const IColumn* in_column, std::uint32_t in_longDataWidth)
    {
        KELVO_ASSERT(in_column);
        const Support::SqlTypeMetadata* const metadata = in_column->GetMetadata();
        KELVO_ASSERT(metadata);
        if (metadata->IsCharacterOrBinaryType())
        {
            return metadata->IsLOBType() ? in_longDataWidth : OctetLengthOf(*metadata);
        }
        if (metadata->IsIntervalType())
        {
            return IntervalWidth(metadata->GetTDWType());
        }
        const std::int16_t sqlType = metadata->GetSqlType();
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
}
