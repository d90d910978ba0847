#pragma once

#include <cstdint>

#include "DSI/Client/DSIMetadataSource.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtIndex;
    class DSIExtResultSet;
    class DSIExtDataEngineFrame;

    /// SQLPrimaryKeys: the columns of the primary-key index of the one table named in the
    /// call, in key order. Without a table name, or without a primary key, there are no rows.
    class DSIExtPrimaryKeysMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        /// Opens the table now; a null data engine raises SEInvalidArgumentException.
        DSIExtPrimaryKeysMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions, DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtPrimaryKeysMetadataSource() override;

        /// Drops the key index and releases the table.
        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        Support::SharedPtr<DSIExtResultSet> m_table;
        Support::kelvo_wstring m_currentColumnName;
        std::int32_t m_currentSegment = -1;
        DSIExtIndex* m_primaryKey = nullptr;
    };
}
