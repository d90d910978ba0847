#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IColumn;
    class IColumnFactory;
}

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;
    class DSIExtResultSet;
    class TableConstraint;

    /// Builds the data-definition statements: CREATE INDEX, CREATE TABLE (with column
    /// constraints and table constraints), CREATE TABLE AS SELECT, DROP INDEX and DROP TABLE.
    /// Each is checked in one order: the data source's support for it, then the read-only
    /// state, then the parse tree, then the table's existence, then columns and constraints.
    /// Names go to the data engine as written; nothing changes in the data source while a
    /// statement is built.
    class AEDdlStatementBuilder : public AEStatementBuilderBase
    {
    public:
        /// A null data engine is SEInvalidArgumentException.
        explicit AEDdlStatementBuilder(DSIExtDataEngineFrame* in_dataEngine);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

        /// The column a column definition declares, made by the column factory; the
        /// nullability is the written NULL (1) or NOT NULL (0), else 2.
        static std::unique_ptr<DSI::IColumn> CreateColumnDefinition(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            const PSParseNode& in_node,
            DSI::IColumnFactory& in_columnFactory,
            DSIExtDataEngineContext& in_context);

        /// A PRIMARY KEY or UNIQUE constraint over positions in the column list; a name the
        /// list lacks is ColumnNotFound, a column named twice DuplicatedColumnName.
        std::unique_ptr<TableConstraint> CreateTableConstraint(
            const PSParseNode& in_node,
            const DSI::DSIResultSetColumns& in_columns,
            bool in_isUnquotedCaseSensitive) const;

        /// CreateTableNotSupported unless the source creates tables, then the read-only check.
        void VerifyConnectionModeAndCreateTableSupport() const;

    private:
        /// A table name resolved against the connection: catalog and schema fitted to it, the
        /// name as written.
        struct TableName
        {
            Support::kelvo_wstring m_catalog;
            Support::kelvo_wstring m_schema;
            Support::kelvo_wstring m_table;
        };

        void BuildCreateIndex(PSNonTerminalParseNode& in_node);
        void BuildCreateTable(PSNonTerminalParseNode& in_node);
        void BuildCreateTableAsSelect(PSNonTerminalParseNode& in_node);
        void BuildDropIndex(PSNonTerminalParseNode& in_node);
        void BuildDropTable(PSNonTerminalParseNode& in_node);

        TableName ResolveTable(const PSParseNode* in_node) const;

        /// Opens the table for change, once; TableOrViewNotFound when the source has none.
        Support::SharedPtr<DSIExtResultSet> OpenTableForChange(const TableName& in_name) const;

        /// Whether a written name compares case-sensitively.
        bool IsCaseSensitive(const PSParseNode& in_identifier) const;

        std::uint32_t GetMaskProperty(std::int32_t in_property) const;

        DSIExtDataEngineContext& Context() const;
    };
}
