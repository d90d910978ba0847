#include "SQLEngine/DSIExt/DSIExtSchemasOnlyMetadataSource.h"

#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/SEInvalidArgumentException.h"

namespace Kelvo::SQLEngine
{
    DSIExtSchemasOnlyMetadataSource::DSIExtSchemasOnlyMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper) :
        DSIMetadataSource(in_restrictions, nullptr),
        m_metadataHelper(std::move(in_metadataHelper))
    {
        if (!m_metadataHelper)
        {
            SETHROW_INVALID_ARG();
        }
        const auto catalog = in_restrictions.find(0);
        if (in_restrictions.end() != catalog)
        {
            m_catalogRestriction = catalog->second;
        }
    }

    DSIExtSchemasOnlyMetadataSource::~DSIExtSchemasOnlyMetadataSource() = default;

    void DSIExtSchemasOnlyMetadataSource::CloseCursor()
    {
    }

    bool DSIExtSchemasOnlyMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        switch (in_columnTag)
        {
            case 1:
                return OutputMetadataString(m_currentIdentifier.m_schema, io_data, in_offset, in_maxSize);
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
        CheckMetadataMoveDirection(in_direction);
        while (m_metadataHelper->GetNextTable(m_currentIdentifier))
        {
            if (!m_catalogRestriction.IsNull() && !m_catalogRestriction.CaseInsensitiveEquals(m_currentIdentifier.m_catalog))
            {
                continue;
            }
            if (m_schemas.insert(m_currentIdentifier.m_schema).second)
            {
                return true;
            }
        }
        return false;
    }
}
