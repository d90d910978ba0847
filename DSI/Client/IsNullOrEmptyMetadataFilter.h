#pragma once

#include <cstdint>

#include "DSI/Client/StringMetadataFilter.h"

namespace Kelvo::DSI
{
    /// An empty (not NULL) text argument: the column must be NULL or empty.
    class IsNullOrEmptyMetadataFilter : public StringMetadataFilter
    {
    public:
        IsNullOrEmptyMetadataFilter(IConnection* in_connection, std::int32_t in_columnTag, bool in_isWide);

        ~IsNullOrEmptyMetadataFilter() override;

        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        /// The row is NULL or of length 0.
        bool Match() override;

        /// A function-entrance record only.
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;
    };
}
