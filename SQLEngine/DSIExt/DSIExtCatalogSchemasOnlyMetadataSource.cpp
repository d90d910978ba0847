/*
 * Lists catalog and schema pairs as metadata rows by reducing the helper's table identifiers to
 * pairs not met before. Move hands the base class a test that remembers pairs in m_catalogSchemas,
 * and GetMetadata answers from the identifier the base holds as current.
 */
#include "SQLEngine/DSIExt/DSIExtCatalogSchemasOnlyMetadataSource.h"

#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

namespace Kelvo::SQLEngine
{
    DSIExtCatalogSchemasOnlyMetadataSource::DSIExtCatalogSchemasOnlyMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper) :
        DSIExtListingMetadataSource(in_restrictions, std::move(in_metadataHelper))
    {
    }

    DSIExtCatalogSchemasOnlyMetadataSource::~DSIExtCatalogSchemasOnlyMetadataSource() = default;

    bool DSIExtCatalogSchemasOnlyMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(GetCurrentIdentifier().m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(GetCurrentIdentifier().m_schema, io_data, in_offset, in_maxSize);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }

    bool DSIExtCatalogSchemasOnlyMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        return MoveToNew(in_direction, [this](const DSIExtIdentifier& in_table) {
            // The test also records the pair: operator[] creates the set of a new catalog, and
            // insert().second is true just for a new schema. (A, X), (A, X), (A, Y) give true,
            // false, true.
            return m_catalogSchemas[in_table.m_catalog].insert(in_table.m_schema).second;
        });
    }
}
