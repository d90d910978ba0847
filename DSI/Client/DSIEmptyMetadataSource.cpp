/*
 * Implements a metadata source without rows: Move refuses each request, so a caller that moves
 * first never comes to read a value.
 */
#include "DSI/Client/DSIEmptyMetadataSource.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DSI
{
    DSIEmptyMetadataSource::DSIEmptyMetadataSource(
        const DSIMetadataRestrictions& in_restrictions,
        IDataEngine* in_parentDataEngine) :
        DSIMetadataSource(in_restrictions, in_parentDataEngine)
    {
    }

    DSIEmptyMetadataSource::~DSIEmptyMetadataSource() = default;

    void DSIEmptyMetadataSource::CloseCursor()
    {
    }

    bool DSIEmptyMetadataSource::GetMetadata(
        std::int32_t /*in_columnTag*/,
        Support::SqlData* io_data,
        std::int32_t /*in_offset*/,
        std::int32_t /*in_maxSize*/)
    {
        KELVO_ASSERT(io_data);
        // The NULL mark is set although no row exists, so a value left in io_data from before is
        // not taken for a result.
        io_data->SetNull(true);
        return false;
    }

    bool DSIEmptyMetadataSource::Move(std::int32_t /*in_direction*/, std::int64_t /*in_offset*/)
    {
        return false;
    }
}
