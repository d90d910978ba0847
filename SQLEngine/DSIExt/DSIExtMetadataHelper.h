#pragma once

namespace Kelvo::SQLEngine
{
    /// What a driver tells the engine's default catalog sources about its tables and
    /// procedures; a data engine that answers catalog functions from those sources makes one
    /// in CreateMetadataHelper.
    class DSIExtMetadataHelper
    {
    public:
        DSIExtMetadataHelper() = default;
        DSIExtMetadataHelper(const DSIExtMetadataHelper&) = delete;
        DSIExtMetadataHelper& operator=(const DSIExtMetadataHelper&) = delete;

        virtual ~DSIExtMetadataHelper();
    };
}
