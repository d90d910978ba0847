/*
 * Reports one metadata row for each column of the tables that match the restrictions. Move walks
 * two levels: it steps through the columns of the open table and, when these run out, opens the
 * next matching identifier through the data engine. GetMetadata reads the row from the current
 * identifier and the column at m_currentColumn, so a successful Move must come first. CloseCursor
 * drops the open table and returns to the state before a first column.
 */
#include "SQLEngine/DSIExt/DSIExtColumnsMetadataSource.h"

#include <sqlext.h>

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IDataAccessApiContext.h"
#include "DSI/IStatement.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/ILogger.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    DSIExtColumnsMetadataSource::DSIExtColumnsMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIExtPartiallyFilteredMetadataSource(in_restrictions, std::move(in_metadataHelper), 2, in_dataEngine)
    {
    }

    DSIExtColumnsMetadataSource::~DSIExtColumnsMetadataSource() = default;

    void DSIExtColumnsMetadataSource::CloseCursor()
    {
        // The column list is a plain pointer obtained from the table, so it is cleared before the
        // table reference is released.
        m_currentColumns = nullptr;
        m_currentTable = Support::SharedPtr<DSIExtResultSet>();
        m_currentColumn = -1;
    }

    // Advances to the next column, crossing tables as needed; the offset is ignored. Tables with
    // 2, 0 and 1 columns yield three rows, and the false that follows comes from running out of
    // identifiers.
    bool DSIExtColumnsMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        for (;;)
        {
            if (nullptr != m_currentColumns)
            {
                // The index is raised before the test, so -1, set when a table is opened, leads to
                // column 0. Once the index reaches the column count, control falls through to the
                // next table.
                ++m_currentColumn;
                if (m_currentColumn < static_cast<std::int32_t>(m_currentColumns->GetColumnCount()))
                {
                    return true;
                }
            }
            if (!GetNextMatchingIdentifier())
            {
                return false;
            }
            const DSIExtIdentifier& table = GetCurrentIdentifier();
            // Cleared before OpenTable replaces the table it came from. It also stays null if the
            // open yields no table, so the next pass goes straight to the next identifier.
            m_currentColumns = nullptr;
            m_currentTable = GetDataEngine()->OpenTable(table.m_catalog, table.m_schema, table.m_name, 0);
            m_currentColumn = -1;
            if (m_currentTable.IsNull())
            {
                // The table went away on the server after the helper listed it: it has no
                // columns to report, as a table that is absent.
                LogMetadataObjectVanished(GetDataEngine()->GetStatement()->GetLog(), "DSIExtColumnsMetadataSource",
                    "OpenTable", "TableName", table.m_catalog, table.m_schema, table.m_name);
                continue;
            }
            // There is no return here: the next pass moves to column 0 and checks it against the
            // count, which also skips a table without columns.
            m_currentColumns = m_currentTable->GetSelectColumns();
        }
    }

    DSI::IColumn* DSIExtColumnsMetadataSource::GetCurrentColumn() const
    {
        // Holds only between a Move that returned true and the next CloseCursor; before that the
        // index is -1 and the list is null.
        KELVO_ASSERT(m_currentColumn >= 0);
        KELVO_ASSERT(nullptr != m_currentColumns);
        return m_currentColumns->GetColumn(static_cast<std::uint16_t>(m_currentColumn));
    }

    bool DSIExtColumnsMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(m_currentColumn >= 0);
        const DSIExtIdentifier& table = GetCurrentIdentifier();
        const DSI::IColumn& column = *GetCurrentColumn();
        const Support::SqlTypeMetadata& type = *column.GetMetadata();
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(table.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(table.m_schema, io_data, in_offset, in_maxSize);
            case 2:
                return OutputMetadataString(table.m_name, io_data, in_offset, in_maxSize);
            case 10:
                return OutputMetadataString(column.GetName(), io_data, in_offset, in_maxSize);
            case 15:
                // The type code depends on the application's ODBC version, because ODBC 2 and ODBC
                // 3 use different codes for date, time and timestamp. Tag 23 reports the verbose
                // type without this mapping.
                return OutputMetadataInt16(MapMetadataDateTimeType(type.GetSqlType(), IsODBC2()), io_data);
            case 16:
                return OutputMetadataString(type.GetTypeName(), io_data, in_offset, in_maxSize);
            case 17:
                return OutputMetadataInt32(GetMetadataColumnSize(type), io_data);
            case 18:
                return OutputMetadataInt32(
                    GetMetadataBufferLength(type, *GetDataEngine()->GetStatement()->GetParentConnection()), io_data);
            case 19:
                // The number of decimal digits comes from different fields, and seconds are tested
                // first: a timestamp with precision 6 gives 6, a decimal with precision 10 and
                // scale 2 gives 2, and an integer type gives 0. Other types give NULL.
                if (HasMetadataSecondsPrecision(type))
                {
                    return OutputMetadataInt16(type.GetPrecision(), io_data);
                }
                if (type.IsExactNumericType())
                {
                    return OutputMetadataInt16(type.GetScale(), io_data);
                }
                if (type.IsIntegerType())
                {
                    return OutputMetadataInt16(0, io_data);
                }
                return OutputMetadataNull(io_data);
            case 20:
                // A radix has meaning for numeric types only, so all others report NULL.
                if (type.IsApproximateNumericType() || type.IsIntegerType() || type.IsExactNumericType())
                {
                    return OutputMetadataInt32(type.GetNumPrecRadix(), io_data);
                }
                return OutputMetadataNull(io_data);
            case 21:
                return OutputMetadataInt16(GetMetadataNullable(column.IsNullable()), io_data);
            case 23:
                return OutputMetadataInt16(type.GetVerboseType(), io_data);
            case 24:
                return OutputMetadataSubcode(type, io_data);
            case 25:
                // The length in octets applies to character and binary data only. It is clamped
                // because the value goes out as a 32-bit integer.
                if (type.IsCharacterOrBinaryType())
                {
                    return OutputMetadataInt32(ClampMetadataLength(type.GetOctetLength()), io_data);
                }
                return OutputMetadataNull(io_data);
            case 26:
                // Ordinal positions count from 1 while m_currentColumn counts from 0, so the first
                // column reports 1.
                return OutputMetadataInt32(m_currentColumn + 1, io_data);
            case 27:
            {
                const std::int32_t nullable = column.IsNullable();
                // Three outcomes are possible: YES, NO, and an empty string when the nullability
                // is neither SQL_NULLABLE nor SQL_NO_NULLS, as with SQL_NULLABLE_UNKNOWN.
                const char16_t* text = (SQL_NULLABLE == nullable) ? u"YES" : ((SQL_NO_NULLS == nullable) ? u"NO" : u"");
                return OutputMetadataString(Support::kelvo_wstring(text), io_data, in_offset, in_maxSize);
            }
            case 58:
                // The unsigned flag is 1 or 0 for numeric types. Others report NULL, so that a 0
                // is not read as a signed number.
                if (GetDataEngine()->GetContext()->GetSqlDataTypeUtilities()->IsNumericType(type.GetSqlType()))
                {
                    return OutputMetadataInt16(type.IsUnsigned() ? 1 : 0, io_data);
                }
                return OutputMetadataNull(io_data);
            case 72:
                return OutputMetadataInt16(type.GetCustomTypeFlag(), io_data);
            // These tags are recognised but have no value in this source, so they give NULL and
            // not an error.
            case 4:
            case 22:
            case 98:
            case 99:
            case 100:
            case 107:
                return OutputMetadataNull(io_data);
            default:
                // Tags 77 to 90, both ends included, are answered with NULL too. A tag such as 91,
                // which has no case of its own, goes on to ThrowMetadataBadColumn.
                if ((in_columnTag >= 77) && (in_columnTag <= 90))
                {
                    return OutputMetadataNull(io_data);
                }
                ThrowMetadataBadColumn(in_columnTag);
        }
    }
}
