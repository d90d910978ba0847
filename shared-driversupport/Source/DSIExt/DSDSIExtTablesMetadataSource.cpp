/*
 * Fills the table type (tag 3) and the remarks (tag 4) of a table listing from two helper objects,
 * and leaves other tags to the engine's tables source. The helpers are asked by the catalog,
 * schema and name of the base class's current table.
 */
#include "shared-driversupport/Source/DSIExt/DSDSIExtTablesMetadataSource.h"

#include "DSI/DSITypeUtilities.h"
#include "Support/Assertions.h"
#include "shared-driversupport/Source/DSIExt/IRemarksMetadataHelper.h"
#include "shared-driversupport/Source/DSIExt/ITableTypeMetadataHelper.h"

namespace Kelvo::DriverSupport
{
    DSDSIExtTablesMetadataSource::DSDSIExtTablesMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<SQLEngine::DSIExtMetadataHelper> in_metadataHelper,
        ITableTypeMetadataHelper* in_tableTypeSource,
        IRemarksMetadataHelper* in_remarksSource,
        SQLEngine::DSIExtDataEngineFrame* in_dataEngine,
        Support::ILogger* in_log) :
        DSIExtTablesMetadataSource(in_restrictions, std::move(in_metadataHelper), in_dataEngine),
        m_tableTypeSource(in_tableTypeSource),
        m_remarksSource(in_remarksSource),
        m_log(in_log)
    {
        // Only the type source is required: GetMetadata uses it unchecked, but tests the remarks
        // source for null.
        KELVO_ASSERT(in_tableTypeSource);
    }

    DSDSIExtTablesMetadataSource::~DSDSIExtTablesMetadataSource() = default;

    bool DSDSIExtTablesMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        const SQLEngine::DSIExtIdentifier& table = GetCurrentIdentifier();
        if (3 == in_columnTag)
        {
            return DSI::DSITypeUtilities::OutputVarCharStringData(
                m_tableTypeSource->GetTableType(table.m_catalog, table.m_schema, table.m_name), io_data, in_offset, in_maxSize);
        }
        // Without a remarks source, tag 4 falls through to the base class like any other tag.
        if ((4 == in_columnTag) && (nullptr != m_remarksSource))
        {
            // The wide remarks are converted first because this column uses the narrow-character
            // output, as the table type does.
            return DSI::DSITypeUtilities::OutputVarCharStringData(
                m_remarksSource->GetTableRemarks(table.m_catalog, table.m_schema, table.m_name).GetAsAnsiString(),
                io_data, in_offset, in_maxSize);
        }
        return DSIExtTablesMetadataSource::GetMetadata(in_columnTag, io_data, in_offset, in_maxSize);
    }
}
