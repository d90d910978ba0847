#pragma once

#include "SQLEngine/DSIExt/DSIExtPartiallyFilteredMetadataSource.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineFrame;

    /// SQLTables over the driver's metadata helper: one row per matching table, of type
    /// "TABLE", without remarks.
    class DSIExtTablesMetadataSource : public DSIExtPartiallyFilteredMetadataSource
    {
    public:
        DSIExtTablesMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
            DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtTablesMetadataSource() override;

        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;
    };
}
