#pragma once

#include <memory>
#include <set>

#include "SQLEngine/DSIExt/DSIExtListingMetadataSource.h"

namespace Kelvo::SQLEngine
{
    /// The schema listing of SQLTables: each distinct schema of the helper's tables once, in
    /// helper order, limited to the catalog restriction (ignoring case) when there is one.
    /// Distinct means by code unit (case-sensitive), NULL a value of its own.
    class DSIExtSchemasOnlyMetadataSource : public DSIExtListingMetadataSource
    {
    public:
        /// A null helper raises SEInvalidArgumentException.
        DSIExtSchemasOnlyMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper);

        ~DSIExtSchemasOnlyMetadataSource() override;

        /// Only the schema (tag 1); the catalog is not a column of this listing.
        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        std::set<Support::kelvo_wstring> m_schemas;
        Support::kelvo_wstring m_catalogRestriction;
    };
}
