#include "ODBC/CatalogFunctions/CatalogFunctionInfo.h"

#include <algorithm>
#include <array>

#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr std::array<const char*, 14> CATALOG_FUNCTION_NAMES = {
            "SQLTables",       "SQLTables (catalogs)", "SQLTables (schemas)", "SQLTables (table types)", "SQLTablePrivileges",
            "SQLColumns",      "SQLColumnPrivileges",  "SQLForeignKeys",      "SQLPrimaryKeys",          "SQLSpecialColumns",
            "SQLStatistics",   "SQLProcedures",        "SQLProcedureColumns", "SQLGetTypeInfo"};

        // DSI metadata column tags of the catalog functions' name arguments.
        constexpr std::int32_t TAG_SCHEMA = 1;
        constexpr std::int32_t TAG_TABLE = 2;
        constexpr std::int32_t TAG_PROCEDURE = 5;
        constexpr std::int32_t TAG_COLUMN = 10;

        /// The tags that accept patterns, per catalog function id 0 to 13 (0: none).
        constexpr std::array<std::array<std::int32_t, 3>, 14> CATALOG_PATTERN_TAGS = {{
            {TAG_SCHEMA, TAG_TABLE, 0},              // SQLTables
            {0, 0, 0},                               // catalogs
            {TAG_SCHEMA, 0, 0},                      // schemas
            {0, 0, 0},                               // table types
            {TAG_SCHEMA, TAG_TABLE, 0},              // SQLTablePrivileges
            {TAG_SCHEMA, TAG_TABLE, TAG_COLUMN},     // SQLColumns
            {TAG_COLUMN, 0, 0},                      // SQLColumnPrivileges
            {0, 0, 0},                               // SQLForeignKeys
            {0, 0, 0},                               // SQLPrimaryKeys
            {0, 0, 0},                               // SQLSpecialColumns
            {0, 0, 0},                               // SQLStatistics
            {TAG_SCHEMA, TAG_PROCEDURE, 0},          // SQLProcedures
            {TAG_SCHEMA, TAG_PROCEDURE, TAG_COLUMN}, // SQLProcedureColumns
            {0, 0, 0},                               // SQLGetTypeInfo
        }};
    }

    const CatalogFunctionInfo& CatalogFunctionInfo::GetInstance()
    {
        static const CatalogFunctionInfo* const s_instance = new CatalogFunctionInfo();
        return *s_instance;
    }

    const char* CatalogFunctionInfo::GetCatalogFunctionName(std::int32_t in_functionId) const
    {
        if ((in_functionId < 0) || (static_cast<std::size_t>(in_functionId) >= CATALOG_FUNCTION_NAMES.size()))
        {
            return "Unknown catalog function";
        }
        return CATALOG_FUNCTION_NAMES[static_cast<std::size_t>(in_functionId)];
    }

    DSI::DSIMetadataTableId CatalogFunctionInfo::GetDSIMetadataTableIdForCatalogFunctionId(std::int32_t in_functionId) const
    {
        if ((in_functionId < 0) || (static_cast<std::size_t>(in_functionId) >= CATALOG_FUNCTION_NAMES.size()))
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::MetadataTableIDNotFoundForCatalogFunctionId));
        }
        return static_cast<DSI::DSIMetadataTableId>(in_functionId);
    }

    bool CatalogPatternFilterMap::SupportsSearchPattern(std::int32_t in_functionId, std::int32_t in_columnTag)
    {
        if ((DSI::METADATA_CATALOGS_ONLY == in_functionId) || (DSI::METADATA_TABLE_TYPES_ONLY == in_functionId))
        {
            return false;
        }
        KELVO_ASSERT_MSG(
            (0 <= in_functionId) && (in_functionId < 14), "Invalid enum value %lld", static_cast<long long>(in_functionId));
        const auto& tags = CATALOG_PATTERN_TAGS[static_cast<std::size_t>(in_functionId)];
        return (0 != in_columnTag) && (std::find(tags.begin(), tags.end(), in_columnTag) != tags.end());
    }
}
