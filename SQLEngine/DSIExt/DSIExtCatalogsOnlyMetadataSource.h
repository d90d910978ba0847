#pragma once

#include <memory>
#include <set>

#include "SQLEngine/DSIExt/DSIExtListingMetadataSource.h"

namespace Kelvo::SQLEngine
{
    /// The catalog listing of SQLTables: each distinct catalog of the helper's tables once,
    /// in helper order. Distinct means by code unit (case-sensitive), NULL a value of its own.
    class DSIExtCatalogsOnlyMetadataSource : public DSIExtListingMetadataSource
    {
    public:
        /// A null helper raises SEInvalidArgumentException.
        DSIExtCatalogsOnlyMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper);

        ~DSIExtCatalogsOnlyMetadataSource() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        std::set<Support::kelvo_wstring> m_catalogs;
    };
}
