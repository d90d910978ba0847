/*
 * Reduces the helper's table identifiers to distinct catalogs, one metadata row each. Move gives
 * the base class a test backed by m_catalogs, and GetMetadata reads the base's current identifier.
 */
#include "SQLEngine/DSIExt/DSIExtCatalogsOnlyMetadataSource.h"

#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

namespace Kelvo::SQLEngine
{
    DSIExtCatalogsOnlyMetadataSource::DSIExtCatalogsOnlyMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper) :
        DSIExtListingMetadataSource(in_restrictions, std::move(in_metadataHelper))
    {
    }

    DSIExtCatalogsOnlyMetadataSource::~DSIExtCatalogsOnlyMetadataSource() = default;

    bool DSIExtCatalogsOnlyMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(GetCurrentIdentifier().m_catalog, io_data, in_offset, in_maxSize);
            case 4:
                // Tag 4 is a known column without a value here, so it yields NULL instead of
                // ending in ThrowMetadataBadColumn.
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }

    bool DSIExtCatalogsOnlyMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        return MoveToNew(in_direction, [this](const DSIExtIdentifier& in_table) {
            // Testing and recording are one step: insert().second is false for a catalog already
            // in the set.
            return m_catalogs.insert(in_table.m_catalog).second;
        });
    }
}
