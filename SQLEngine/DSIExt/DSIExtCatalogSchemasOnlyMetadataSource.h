#pragma once

#include <map>
#include <memory>
#include <set>

#include "SQLEngine/DSIExt/DSIExtListingMetadataSource.h"

namespace Kelvo::SQLEngine
{
    /// The catalogs with their schemas: each distinct catalog and schema pair of the helper's
    /// tables once, in helper order. Distinct means by code unit (case-sensitive), NULL a
    /// value of its own.
    class DSIExtCatalogSchemasOnlyMetadataSource : public DSIExtListingMetadataSource
    {
    public:
        /// A null helper raises SEInvalidArgumentException.
        DSIExtCatalogSchemasOnlyMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper);

        ~DSIExtCatalogSchemasOnlyMetadataSource() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        std::map<Support::kelvo_wstring, std::set<Support::kelvo_wstring>> m_catalogSchemas;
    };
}
