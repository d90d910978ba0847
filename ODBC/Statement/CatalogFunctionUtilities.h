#pragma once

#include <cstdint>
#include <vector>

#include "DSI/Client/DSIMetadataTableId.h"
#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    class Statement;

    /// The ODBC rules a catalog function's arguments must meet before the data engine sees
    /// them: which names may be null, how long names and patterns may be, whether a catalog
    /// or schema may be named on this data source; and the catalog that stands in for a
    /// null one. Every check throws the diagnostic of the first rule broken.
    class CatalogFunctionUtilities
    {
    public:
        CatalogFunctionUtilities() = delete;

        /// Null-argument and length checks (HY009, HY090, 22019).
        static void ValidateParametersForCatalogFunction(
            Statement& in_statement,
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments,
            bool in_metadataId);

        /// Catalog, schema and bookmark support checks (HYC00).
        static void CheckOptionalFeaturesSupportedForCatalogFunction(
            Statement& in_statement,
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments,
            bool in_metadataId);

        /// The catalog the driver's semantics name for a null catalog argument; with the
        /// escape flag, its pattern characters escaped. Null stays null.
        static Support::kelvo_wstring GetFilterForNullCatalog(
            std::int32_t in_functionId,
            Statement& in_statement,
            bool in_escape);

        /// SQLTables with the enumeration arguments ("%" with empty strings, metadata id
        /// off) becomes the catalog (1), schema (2) or table-type (3) list.
        static std::int32_t ResolveTablesSpecialCase(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments,
            bool in_metadataId);

        /// What every catalog function runs before the data engine: the refinement, both
        /// checks, and the metadata table of the refined id.
        static DSI::DSIMetadataTableId CheckCatalogFunction(
            Statement& in_statement,
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments);
    };
}
