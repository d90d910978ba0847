#include "SQLEngine/DSIExt/DSIExtTablesMetadataSource.h"

#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

namespace Kelvo::SQLEngine
{
    DSIExtTablesMetadataSource::DSIExtTablesMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIExtPartiallyFilteredMetadataSource(in_restrictions, std::move(in_metadataHelper), 2, in_dataEngine)
    {
    }

    DSIExtTablesMetadataSource::~DSIExtTablesMetadataSource() = default;

    void DSIExtTablesMetadataSource::CloseCursor()
    {
    }

    bool DSIExtTablesMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        const DSIExtIdentifier& table = GetCurrentIdentifier();
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(table.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(table.m_schema, io_data, in_offset, in_maxSize);
            case 2:
                return OutputMetadataString(table.m_name, io_data, in_offset, in_maxSize);
            case 3:
                return OutputMetadataString(Support::kelvo_wstring(u"TABLE"), io_data, in_offset, in_maxSize);
            case 4:
            case 75:
            case 76:
            case 98:
            case 100:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }

    bool DSIExtTablesMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        return GetNextMatchingIdentifier();
    }
}
