#pragma once

#include "DSI/Client/DSIMetadataSource.h"

namespace Kelvo::DSI
{
    /// The metadata source of a catalog call the driver has no rows for: it never has a
    /// current row, and any value asked of it is NULL.
    class DSIEmptyMetadataSource : public DSIMetadataSource
    {
    public:
        DSIEmptyMetadataSource(const DSIMetadataRestrictions& in_restrictions, IDataEngine* in_parentDataEngine);

        ~DSIEmptyMetadataSource() override;

        void CloseCursor() override;

        /// Marks the value NULL; nothing remains.
        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// Always false.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;
    };
}
