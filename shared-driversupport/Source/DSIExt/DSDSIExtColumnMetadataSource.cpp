/*
 * Answers column tag 4, the remarks, from the remarks source and leaves the other tags to the
 * engine's columns source. The base class supplies the current table and column, so the remarks
 * belong to the row it stands on.
 */
#include "shared-driversupport/Source/DSIExt/DSDSIExtColumnMetadataSource.h"

#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "shared-driversupport/Source/DSIExt/IRemarksMetadataHelper.h"

namespace Kelvo::DriverSupport
{
    DSDSIExtColumnMetadataSource::DSDSIExtColumnMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<SQLEngine::DSIExtMetadataHelper> in_metadataHelper,
        IRemarksMetadataHelper* in_remarksSource,
        SQLEngine::DSIExtDataEngineFrame* in_dataEngine,
        Support::ILogger* in_log) :
        DSIExtColumnsMetadataSource(in_restrictions, std::move(in_metadataHelper), in_dataEngine),
        m_remarksSource(in_remarksSource),
        m_log(in_log)
    {
        // Must not be null, since GetMetadata calls through the pointer without a check.
        KELVO_ASSERT(in_remarksSource);
    }

    DSDSIExtColumnMetadataSource::~DSDSIExtColumnMetadataSource() = default;

    bool DSDSIExtColumnMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        if (4 != in_columnTag)
        {
            return DSIExtColumnsMetadataSource::GetMetadata(in_columnTag, io_data, in_offset, in_maxSize);
        }
        const SQLEngine::DSIExtIdentifier& table = GetCurrentIdentifier();
        const DSI::IColumn* column = GetCurrentColumn();
        const Support::kelvo_wstring remarks = m_remarksSource->GetColumnRemarks(
            table.m_catalog, table.m_schema, table.m_name, column->GetName(), static_cast<std::uint32_t>(GetCurrentColumnIndex()));
        // NULL remarks are marked as SQL NULL and return before the string output; an empty but
        // non-null remark still goes through that output as text.
        if (remarks.IsNull())
        {
            io_data->SetNull(true);
            return false;
        }
        return DSI::DSITypeUtilities::OutputWVarCharStringData(remarks, io_data, in_offset, in_maxSize);
    }
}
