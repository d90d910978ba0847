/*
 * Produces the rows of the ODBC SQLStatistics catalog function for one table. The constructor
 * opens the table; Move then gives at most one row for the table itself, followed by one row per
 * column of each index that passes the filter. The kinds of row are told apart by m_currentIndex:
 * null means the table row, otherwise m_currentSegment names the index column. GetMetadata reads
 * that state, so it belongs after a Move that returned true.
 */
#include "SQLEngine/DSIExt/DSIExtStatisticsMetadataSource.h"

#include <sqlext.h>

#include "DSI/IIndexMetadataList.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The Unique argument of SQLStatistics travels as a restriction.
        constexpr std::int32_t STATISTICS_UNIQUE_RESTRICTION_TAG = 69;
    }

    DSIExtStatisticsMetadataSource::DSIExtStatisticsMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIMetadataSource(in_restrictions, in_dataEngine)
    {
        if (nullptr == in_dataEngine)
        {
            SETHROW_INVALID_ARG();
        }
        const Support::kelvo_wstring table = FindMetadataRestriction(in_restrictions, 2);
        KELVO_ASSERT(!table.IsNull());
        // OpenTable gives an empty pointer when there is no such table. That is not an error here:
        // Move then returns false at once and the result has no rows.
        m_currentTable = in_dataEngine->OpenTable(
            FindMetadataRestriction(in_restrictions, 0), FindMetadataRestriction(in_restrictions, 1), table, 0);
        const Support::kelvo_wstring unique = FindMetadataRestriction(in_restrictions, STATISTICS_UNIQUE_RESTRICTION_TAG);
        // SQL_INDEX_UNIQUE is 0 in ODBC, so a restriction of "0" limits the rows to unique indexes
        // and "1" does not. Without the restriction the flag keeps its initial value.
        if (!unique.IsNull())
        {
            m_isUniqueOnly = (SQL_INDEX_UNIQUE == Support::NumberConverter::ConvertStringToInt32(unique.GetAsUTF8(), false));
        }
    }

    DSIExtStatisticsMetadataSource::~DSIExtStatisticsMetadataSource() = default;

    // The index pointer comes from the table's own list, so it is dropped before the table is
    // released. With the table gone, a later Move returns false.
    void DSIExtStatisticsMetadataSource::CloseCursor()
    {
        m_currentIndex = nullptr;
        m_currentTable = Support::SharedPtr<DSIExtResultSet>();
    }

    bool DSIExtStatisticsMetadataSource::GetTableCardinality(std::int32_t& out_cardinality) const
    {
        std::uint64_t count = 0;
        // The count is delivered as a signed 32-bit value: 2147483647 still fits, while 2147483648
        // counts as unavailable, and the table row is left out instead of showing a wrapped
        // number.
        if (!m_currentTable->GetRowCount(count) || (count > 2147483647u))
        {
            return false;
        }
        out_cardinality = static_cast<std::int32_t>(count);
        return true;
    }

    bool DSIExtStatisticsMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        if (m_currentTable.IsNull())
        {
            return false;
        }
        std::int32_t cardinality = 0;
        // Only whether a count exists matters here; GetCardinalityData fetches the value again. If
        // there is none, this same call goes on to the indexes.
        if (!m_isTableStatisticsPassed && GetTableCardinality(cardinality))
        {
            m_isTableStatisticsPassed = true;
            return true;
        }
        m_isTableStatisticsPassed = true;
        // For an index of two columns the segment goes 0, 1, 2, and 2 fails the test, which leads
        // on to the next index. Without a current index the new value is not used, since choosing
        // one sets it to 0.
        ++m_currentSegment;
        if ((nullptr != m_currentIndex) &&
            (static_cast<std::size_t>(m_currentSegment) < m_currentIndex->GetIndexColumns().size()))
        {
            return true;
        }
        DSI::IIndexMetadataList* indexes = m_currentTable->GetIndexMetadataList();
        while (m_nextIndex < indexes->GetCount())
        {
            // m_nextIndex advances before the checks, so a skipped index is not looked at again.
            // An entry of another class makes the cast null and is skipped as well.
            DSIExtIndex* index = dynamic_cast<DSIExtIndex*>(indexes->GetIndexMetadata(m_nextIndex++));
            // An index without columns has no row to give.
            if ((nullptr == index) || index->GetIndexColumns().empty() || (m_isUniqueOnly && !index->IsUnique()))
            {
                continue;
            }
            m_currentIndex = index;
            m_currentSegment = 0;
            return true;
        }
        m_currentIndex = nullptr;
        return false;
    }

    bool DSIExtStatisticsMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(!m_currentTable.IsNull());
        Support::kelvo_wstring name;
        switch (in_columnTag)
        {
            case 0:
                m_currentTable->GetCatalogName(name);
                return OutputMetadataString(name, io_data, in_offset, in_maxSize);
            case 1:
                m_currentTable->GetSchemaName(name);
                return OutputMetadataString(name, io_data, in_offset, in_maxSize);
            case 2:
                m_currentTable->GetTableName(name);
                return OutputMetadataString(name, io_data, in_offset, in_maxSize);
            // The first three tags have the same answer in both kinds of row; the rest depend on
            // whether an index is current.
            default:
                return (nullptr != m_currentIndex) ? GetIndexData(in_columnTag, io_data, in_offset, in_maxSize)
                                                   : GetCardinalityData(in_columnTag, io_data);
        }
    }

    bool DSIExtStatisticsMetadataSource::GetCardinalityData(std::int32_t in_columnTag, Support::SqlData* io_data)
    {
        KELVO_ASSERT(io_data);
        KELVO_ASSERT(!m_currentTable.IsNull());
        KELVO_ASSERT(!m_currentIndex);
        switch (in_columnTag)
        {
            case 46:
                return OutputMetadataInt16(SQL_TABLE_STAT, io_data);
            case 48:
            {
                std::int32_t cardinality = 0;
                KELVO_ASSERT_MSG(GetTableCardinality(cardinality), "The row count should be available if this code has been reached");
                return OutputMetadataInt32(cardinality, io_data);
            }
            // These columns are known but have no value in the table row; an unknown tag throws
            // instead.
            case 10:
            case 26:
            case 43:
            case 44:
            case 45:
            case 47:
            case 49:
            case 50:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }

    bool DSIExtStatisticsMetadataSource::GetIndexData(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(io_data);
        KELVO_ASSERT(!m_currentTable.IsNull());
        KELVO_ASSERT(m_currentIndex);
        // A negative segment must not reach the cast below, which would turn -1 into a huge
        // position and make at() throw.
        KELVO_ASSERT(0 <= m_currentSegment);
        const DSIExtIndexColumn& column = m_currentIndex->GetIndexColumns().at(static_cast<std::size_t>(m_currentSegment));
        switch (in_columnTag)
        {
            case 10:
                return OutputMetadataString(column.GetName(), io_data, in_offset, in_maxSize);
            case 26:
                // Segments count from 0 but positions in the result from 1, so the first column of
                // an index gives 1.
                return OutputMetadataInt16(static_cast<std::int16_t>(m_currentSegment + 1), io_data);
            case 43:
                // The column states the opposite of IsUnique: 0 for a unique index, 1 for any
                // other.
                return OutputMetadataInt16(m_currentIndex->IsUnique() ? 0 : 1, io_data);
            case 45:
                return OutputMetadataString(m_currentIndex->GetName(), io_data, in_offset, in_maxSize);
            case 46:
                return OutputMetadataInt16(m_currentIndex->GetType(), io_data);
            case 47:
            {
                const std::int32_t sortOrder = column.GetSortOrder();
                if (DSIEXT_SORT_NONE == sortOrder)
                {
                    return OutputMetadataNull(io_data);
                }
                if (DSIEXT_SORT_ASCENDING == sortOrder)
                {
                    return OutputMetadataString(Support::kelvo_wstring(u"A"), io_data, in_offset, in_maxSize);
                }
                KELVO_ASSERT(DSIEXT_SORT_DESCENDING == sortOrder);
                return OutputMetadataString(Support::kelvo_wstring(u"D"), io_data, in_offset, in_maxSize);
            }
            // The row count under tag 48 belongs to the table row, so index rows give null for it.
            case 44:
            case 48:
            case 49:
            case 50:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }
}
