#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// The catalog tables. The ODBC catalog functions use 0 to 13: the ODBC layer maps
    /// each catalog-function number to the table id of the same value.
    enum DSIMetadataTableId : std::int32_t
    {
        METADATA_TABLES = 0,              ///< SQLTables
        METADATA_CATALOGS_ONLY = 1,       ///< SQLTables listing catalogs
        METADATA_SCHEMAS_ONLY = 2,        ///< SQLTables listing schemas
        METADATA_TABLE_TYPES_ONLY = 3,    ///< SQLTables listing table types
        METADATA_TABLE_PRIVILEGES = 4,    ///< SQLTablePrivileges
        METADATA_COLUMNS = 5,             ///< SQLColumns
        METADATA_COLUMN_PRIVILEGES = 6,   ///< SQLColumnPrivileges
        METADATA_FOREIGN_KEYS = 7,        ///< SQLForeignKeys
        METADATA_PRIMARY_KEYS = 8,        ///< SQLPrimaryKeys
        METADATA_SPECIAL_COLUMNS = 9,     ///< SQLSpecialColumns
        METADATA_STATISTICS = 10,         ///< SQLStatistics
        METADATA_PROCEDURES = 11,         ///< SQLProcedures
        METADATA_PROCEDURE_COLUMNS = 12,  ///< SQLProcedureColumns
        METADATA_TYPE_INFO = 13,          ///< SQLGetTypeInfo
        METADATA_CATALOG_SCHEMAS = 14,    ///< catalogs with their schemas
        METADATA_FUNCTIONS = 15,          ///< functions
        METADATA_FUNCTION_COLUMNS = 16,   ///< function parameters and result columns
        METADATA_PSEUDO_COLUMNS = 17,     ///< pseudo columns
        METADATA_ATTRIBUTES = 18,         ///< attributes of user-defined types
        METADATA_SUPER_TABLES = 19,       ///< super tables
        METADATA_SUPER_TYPES = 20,        ///< super types
        METADATA_USER_DEFINED_TYPES = 21  ///< user-defined types
    };

    inline constexpr std::int32_t METADATA_TABLE_COUNT = 22;

    /// Whether the id names a catalog table.
    constexpr bool IsValidMetadataTableId(std::int32_t in_tableId)
    {
        return (0 <= in_tableId) && (in_tableId < METADATA_TABLE_COUNT);
    }
}
