/*
 * Supplies the defaults a catalog metadata source inherits: no extra columns, no overrides, no
 * filters taken over and an unknown row count. A derived source therefore has to write only the
 * calls the header leaves pure, and overrides the others when it has something to add.
 */
#include "DSI/Client/DSIMetadataSource.h"

#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIException.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    DSIMetadataSource::DSIMetadataSource(
        const DSIMetadataRestrictions& in_restrictions,
        IDataEngine* in_parentDataEngine) :
        m_restrictions(in_restrictions),
        m_parentDataEngine(in_parentDataEngine)
    {
    }

    DSIMetadataSource::~DSIMetadataSource() = default;

    void DSIMetadataSource::GetCustomColumns(std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& /* io_columns */)
    {
    }

    // Goes together with GetCustomColumns: a source that appends columns there has to override
    // this too, or reading one of them ends in the exception.
    bool DSIMetadataSource::GetCustomMetadata(
        std::uint16_t /* in_columnTag */,
        Support::SqlData* /* io_data */,
        std::int32_t /* in_offset */,
        std::int32_t /* in_maxSize */)
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    std::int64_t DSIMetadataSource::GetRowCount()
    {
        return -1;
    }

    void DSIMetadataSource::GetMetadataOverrides(
        std::map<std::int32_t, std::unique_ptr<Support::SqlTypeMetadata>>& /* io_typeMetadata */,
        std::map<std::int32_t, std::unique_ptr<DSIColumnMetadata>>& /* io_columnMetadata */)
    {
    }

    void DSIMetadataSource::TakeOverFilters(std::vector<std::unique_ptr<DSIMetadataFilter>>& /* io_filters */)
    {
    }
}
