#pragma once

#include <cstdint>

#include "DSI/Client/DSIMetadataTableId.h"

namespace Kelvo::ODBC
{
    /// The catalog functions by their ids 0 to 13: the names the log lines show and the
    /// DSI metadata tables they read (the same numbers). A constant table.
    class CatalogFunctionInfo
    {
    public:
        static const CatalogFunctionInfo& GetInstance();

        /// "Unknown catalog function" for an id outside the table.
        const char* GetCatalogFunctionName(std::int32_t in_functionId) const;

        /// HY000 "MetadataTableIDNotFoundForCatalogFunctionId" for an id without a table.
        DSI::DSIMetadataTableId GetDSIMetadataTableIdForCatalogFunctionId(std::int32_t in_functionId) const;

    private:
        CatalogFunctionInfo() = default;
    };

    /// Which arguments of each catalog function accept search patterns, by the DSI
    /// metadata column tag of the argument. A constant table.
    class CatalogPatternFilterMap
    {
    public:
        CatalogPatternFilterMap() = delete;

        /// False for the catalog and table-type lists without looking; an id above 13 is an
        /// internal error.
        static bool SupportsSearchPattern(std::int32_t in_functionId, std::int32_t in_columnTag);
    };
}
