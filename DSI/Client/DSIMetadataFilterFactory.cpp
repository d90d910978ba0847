#include "DSI/Client/DSIMetadataFilterFactory.h"

#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"

namespace Kelvo::DSI
{
    DSIMetadataFilterFactory::~DSIMetadataFilterFactory() = default;

    std::unique_ptr<DSIMetadataFilter> DSIMetadataFilterFactory::CreateIsNullOrEmptyFilter(
        IConnection* in_connection,
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        bool in_isWide)
    {
        return std::make_unique<IsNullOrEmptyMetadataFilter>(in_connection, in_columnTag, in_isWide);
    }
}
