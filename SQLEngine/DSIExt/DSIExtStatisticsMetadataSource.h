#pragma once

#include <cstdint>

#include "DSI/Client/DSIMetadataSource.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtIndex;
    class DSIExtResultSet;
    class DSIExtDataEngineFrame;

    /// SQLStatistics of the one table named in the call: a table-statistics row when the
    /// table knows its row count, then one row per column of each index (unique ones only
    /// when the call asks for those). An index that reports no columns gives no rows.
    class DSIExtStatisticsMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        /// Opens the table now; a null data engine raises SEInvalidArgumentException, a
        /// missing table name fails the assertion "!table.IsNull()".
        DSIExtStatisticsMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions, DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtStatisticsMetadataSource() override;

        /// Drops the current index and releases the table.
        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        /// The table's row count when it lies in the 32-bit range; false otherwise.
        bool GetTableCardinality(std::int32_t& out_cardinality) const;

        bool GetCardinalityData(std::int32_t in_columnTag, Support::SqlData* io_data);

        bool GetIndexData(std::int32_t in_columnTag, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);

        Support::SharedPtr<DSIExtResultSet> m_currentTable;
        std::int32_t m_currentSegment = -1;
        std::uint32_t m_nextIndex = 0;
        DSIExtIndex* m_currentIndex = nullptr;
        bool m_isUniqueOnly = false;
        bool m_isTableStatisticsPassed = false;
    };
}
