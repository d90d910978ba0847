#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIDataEngine.h"

namespace Kelvo::DSI
{
    class DSIMetadataSource;
    class DSIOutputMetadataColumn;
    class IStatement;

    /// Builds the column list of a catalog result: for every column of the table's schema
    /// (DSICatalogColumnSchema) its type description from the connection's metadata factory
    /// (string lengths from the catalog helper) and its column metadata (the name as name
    /// and label, the nullability, the helper's collation for string columns).
    ///
    /// Only the ODBC client kinds are built; asking for the schema rowsets of client kind 3
    /// raises DSIException "FuncNotSupported".
    class DSIOutputMetadataColumnFactory
    {
    public:
        DSIOutputMetadataColumnFactory() = delete;

        /// Appends the table's columns to out_columns, in result order. The client kind is
        /// read from the statement's environment (property 4). When a source is given, its
        /// metadata overrides replace the columns' own, by tag. A table id outside 0 to 21
        /// raises "InvalidMetadataTableID" and appends nothing; a failure part way leaves the
        /// columns made so far in out_columns, owned by the caller.
        static void PopulateDSIOutputMetadataColumnList(
            IStatement* in_statement,
            std::int32_t in_tableId,
            bool in_isOLEDB,
            bool in_isODBC3,
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& out_columns,
            DSIDataEngine::CatalogFunctionHelper* in_catalogHelper,
            DSIMetadataSource* in_metadataSource);

        /// The same with a base catalog helper on the statement's connection.
        static void PopulateDSIOutputMetadataColumnList(
            IStatement* in_statement,
            std::int32_t in_tableId,
            bool in_isOLEDB,
            bool in_isODBC3,
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& out_columns,
            DSIMetadataSource* in_metadataSource = nullptr);

        /// One column. The helper is asked for the tag's length first, so that a tag it
        /// rejects fails there ("InvalidColumnTag").
        static std::unique_ptr<DSIOutputMetadataColumn> CreateDSIMetadataColumn(
            IStatement* in_statement,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            std::int32_t in_columnKind,
            DSIDataEngine::CatalogFunctionHelper* in_catalogHelper,
            bool in_isOLEDB,
            bool in_isClientKind1,
            bool in_isODBC3);
    };
}
