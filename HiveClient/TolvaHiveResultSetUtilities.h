#pragma once
// Result columns from server type descriptors and type-name texts, and the statement
// classifiers that decide whether a text returns rows.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/KelvoStringUtils.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
    class DSIResultSetColumn;
    class DSIResultSetColumns;
    class IColumns;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// What the result columns need of a prepared statement's expression tree: for each
    /// projected column, the relation its column reference belongs to (looking through a
    /// renaming wrapper), or nothing for another expression. False when the tree has no
    /// projection.
    class ITolvaAEStatementView
    {
    public:
        virtual ~ITolvaAEStatementView() = default;
        virtual bool GetProjectionRelations(std::vector<std::optional<kelvo_string>>& out_relations) const = 0;
    };

    class TolvaHiveResultSetUtilities
    {
    public:
        /// A column from a type-name text such as "decimal(10,2)", "varchar(20)" or
        /// "array<int>".
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateSelectColumn(
            const kelvo_string& in_catalog,
            const kelvo_string& in_schema,
            const kelvo_string& in_table,
            const kelvo_string& in_columnName,
            const kelvo_string& in_typeName,
            Support::ILogger* in_logger,
            const TolvaSettings& in_settings);

        /// A normalised copy of the columns; with unique names and a statement view, names
        /// of column references are qualified by their relation.
        static std::unique_ptr<DSI::DSIResultSetColumns> CreateResultSetColumns(
            const DSI::IColumns& in_source,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger,
            bool in_isUniqueColumnNames,
            const ITolvaAEStatementView* in_statement);

        /// The server columns of a metadata reply (names from in_callerColumns when given,
        /// stopping at their count). Raises "TolvaArrowSchemaDeserializeError" for an Arrow
        /// schema that cannot be read, "TolvaInvalidServerSchemaError" for an Arrow schema
        /// whose width differs from the column list's and for a qualifier out of range.
        static std::unique_ptr<DSI::DSIResultSetColumns> CreateServerSchemaColumns(
            const apache::hive::service::cli::thrift::TGetResultSetMetadataResp& in_metadata,
            const DSI::IColumns* in_callerColumns,
            bool in_isProbe,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger);

        static std::int16_t GetSqlTypeForTypeName(const kelvo_string& in_typeName, const TolvaSettings& in_settings);

        /// The type a server result column of the value type in_type is described with, by the
        /// rules of CreateServerSchemaColumns: text as the server's STRING (the default string
        /// column length), bytes as the server's BINARY (the binary column length), DECIMAL with
        /// its precision and scale, intervals as the server's two,
        /// the other types with the server's sizes. Null for a type the server's results do
        /// not describe (times, GUIDs).
        static std::unique_ptr<Support::SqlTypeMetadata> DescribeAsServer(const Support::SqlTypeMetadata& in_type,
                                                                          const TolvaSettings& in_settings);

        /// The SQL type of a server type id (VARCHAR for ids not in the table).
        static std::int16_t GetSqlTypeForTypeId(std::int32_t in_typeId);

        static std::int16_t AdjustForOdbcVersion(std::int16_t in_sqlType, const TolvaSettings& in_settings);
        static std::int16_t AdjustForUnicode(std::int16_t in_sqlType, const TolvaSettings& in_settings);

        static kelvo_string GetHiveTypeName(const Support::SqlTypeMetadata& in_metadata);

        /// Sets the type name and the local type name to GetHiveTypeName.
        static void SetTypeNames(Support::SqlTypeMetadata& io_metadata);

        static bool IsNonResultSetQuery(const kelvo_string& in_text, const TolvaSettings& in_settings);

        /// True only when the statement surely cannot change data, so that sending it again
        /// (after a lost connection, not knowing whether it ran) is harmless. Decided by the
        /// keywords that give the statement its kind, never by the names in it: a single
        /// SELECT, VALUES, SHOW or DESCRIBE statement; a WITH statement whose statement after
        /// its list is one of these; a FROM statement with no INSERT body ("FROM t INSERT ..."
        /// writes, "FROM insert SELECT *" does not); an EXPLAIN of such a statement. Anything
        /// else, a second statement after a semicolon and unclosed quotes or parentheses
        /// included, counts as possibly writing.
        static bool IsReadOnlyStatement(const kelvo_string& in_text);
        static bool IsCallWithParameterMarkers(const kelvo_string& in_text);

        /// The text with every block and line comment replaced by a blank.
        static kelvo_string RemoveComments(const kelvo_string& in_text);

        static void StripLimitZeroPrefix(kelvo_string& io_name);

        static bool IsValidCharLength(std::int64_t in_length);
        static bool IsValidVarcharLength(std::int64_t in_length);
        static bool IsValidDecimalPrecisionScale(std::int64_t in_precision, std::int64_t in_scale);

        static bool IsVarcharType(const kelvo_string& in_typeName);
        static bool IsCharType(const kelvo_string& in_typeName);
        static bool IsDecimalType(const kelvo_string& in_typeName);

        // The column builders.
        static std::unique_ptr<DSI::DSIColumnMetadata> CreateColumnMetadata(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateTypedColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int16_t in_sqlType,
            const kelvo_string& in_typeNameText);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateCharColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int64_t in_length);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateVarcharColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int64_t in_length);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateDecimalColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int16_t in_precision,
            std::int16_t in_scale, const kelvo_string& in_typeNameText);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateIntervalColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings, std::int16_t in_sqlType);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateTimestampNTZColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings);
        static std::unique_ptr<DSI::DSIResultSetColumn> CreateVoidColumn(
            const kelvo_string& in_catalog, const kelvo_string& in_schema, const kelvo_string& in_table,
            const kelvo_string& in_columnName, const TolvaSettings& in_settings);
    };
}
