#include "SQLEngine/DSIExt/DSIExtCatalogSchemasOnlyMetadataSource.h"

#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/SEInvalidArgumentException.h"

namespace Kelvo::SQLEngine
{
    DSIExtCatalogSchemasOnlyMetadataSource::DSIExtCatalogSchemasOnlyMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper) :
        DSIMetadataSource(in_restrictions, nullptr),
        m_metadataHelper(std::move(in_metadataHelper))
    {
        if (!m_metadataHelper)
        {
            SETHROW_INVALID_ARG();
        }
    }

    DSIExtCatalogSchemasOnlyMetadataSource::~DSIExtCatalogSchemasOnlyMetadataSource() = default;

    void DSIExtCatalogSchemasOnlyMetadataSource::CloseCursor()
    {
    }

    bool DSIExtCatalogSchemasOnlyMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(m_currentIdentifier.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(m_currentIdentifier.m_schema, io_data, in_offset, in_maxSize);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }

    bool DSIExtCatalogSchemasOnlyMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        while (m_metadataHelper->GetNextTable(m_currentIdentifier))
        {
            if (m_catalogSchemas[m_currentIdentifier.m_catalog].insert(m_currentIdentifier.m_schema).second)
            {
                return true;
            }
        }
        return false;
    }
}
