/*
 * Accepts rows whose text column is NULL or has no content. There is no filter value to store,
 * convert or compare, so the state is just what the base class keeps: connection, column tag and
 * width. Match looks only at the NULL flag and length of the base class's data holder, which must
 * already describe the current row.
 */
#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DSI
{
    IsNullOrEmptyMetadataFilter::IsNullOrEmptyMetadataFilter(
        IConnection* in_connection,
        std::int32_t in_columnTag,
        bool in_isWide) :
        StringMetadataFilter(in_connection, in_columnTag, in_isWide)
    {
    }

    IsNullOrEmptyMetadataFilter::~IsNullOrEmptyMetadataFilter() = default;

    std::unique_ptr<DSIMetadataFilter> IsNullOrEmptyMetadataFilter::Clone() const
    {
        return std::make_unique<IsNullOrEmptyMetadataFilter>(GetConnection(), GetColumnTag(), IsWide());
    }

    bool IsNullOrEmptyMetadataFilter::Match()
    {
        const Support::SqlData* const data = GetData();
        // Blanks count as content: a row holding a single space has a length above 0 and is
        // rejected.
        return data->IsNull() || (0 == data->GetLength());
    }

    void IsNullOrEmptyMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        // Stands outside the try block, so a failed assertion is not caught by the handler below.
        KELVO_ASSERT(in_log);
        try
        {
            KELVO_LOG_FUNCTION_ENTRANCE(in_log, "Kelvo::DSI", "IsNullOrEmptyMetadataFilter");
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_LOG_CURRENT_EXCEPTION(in_log, "Kelvo::DSI", "IsNullOrEmptyMetadataFilter");
        }
    }

    void IsNullOrEmptyMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }
}
