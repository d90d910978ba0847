/*
 * Produces one row per distinct schema: the constructor picks up the optional catalog restriction,
 * Move gives MoveToNew a filter over table identifiers, and GetMetadata reads the schema of the
 * current identifier. The set of schemas already seen lives as long as the object, so a schema
 * accepted once is not accepted again.
 */
#include "SQLEngine/DSIExt/DSIExtSchemasOnlyMetadataSource.h"

#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

namespace Kelvo::SQLEngine
{
    DSIExtSchemasOnlyMetadataSource::DSIExtSchemasOnlyMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper) :
        DSIExtListingMetadataSource(in_restrictions, std::move(in_metadataHelper))
    {
        const auto catalog = in_restrictions.find(0);
        if (in_restrictions.end() != catalog)
        {
            m_catalogRestriction = catalog->second;
        }
    }

    DSIExtSchemasOnlyMetadataSource::~DSIExtSchemasOnlyMetadataSource() = default;

    bool DSIExtSchemasOnlyMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        switch (in_columnTag)
        {
            case 1:
                return OutputMetadataString(GetCurrentIdentifier().m_schema, io_data, in_offset, in_maxSize);
            // These tags are answered with NULL, while a tag not named in this switch raises.
            case 82:
            case 83:
            case 90:
            case 92:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }

    bool DSIExtSchemasOnlyMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        return MoveToNew(in_direction, [this](const DSIExtIdentifier& in_table) {
            const bool isInCatalog =
                m_catalogRestriction.IsNull() || m_catalogRestriction.CaseInsensitiveEquals(in_table.m_catalog);
            // The catalog test must come first, as insert has a side effect. With restriction A
            // and tables B.dbo then A.dbo, inserting dbo for the first table would make the second
            // look like a duplicate and lose the schema.
            return isInCatalog && m_schemas.insert(in_table.m_schema).second;
        });
    }
}
