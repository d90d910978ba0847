/*
 * Declares the statement nodes for creating and dropping indexes and tables, each a leaf that
 * carries what its statement needs as plain members. Those members are set at construction and
 * have no setters, so a node's own fields stay fixed afterwards, though the table or specification
 * behind a shared pointer can still change. Copy constructors are private, which leaves Clone as
 * the way to duplicate a node. Clones copy names and columns but share the table or specification
 * object.
 */
#pragma once

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/DSIExt/DSIExtIndexColumn.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// The leaves the DDL statements share: no children, a row count as result.
    using AEDdlStatementBase = AETerminalExprT<AERowCountStatement>;

    /// CREATE [UNIQUE] INDEX name ON table (key columns) [type].
    class AECreateIndex : public AEDdlStatementBase
    {
    public:
        /// SEInvalidArgumentException for a null table.
        AECreateIndex(
            const Support::kelvo_wstring& in_indexName,
            const std::vector<DSIExtIndexColumn>& in_keyColumns,
            const Support::kelvo_wstring& in_indexType,
            bool in_isUnique,
            const Support::SharedPtr<DSIExtResultSet>& in_table);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        // The copy is allocated with new and belongs to the caller; it refers to the same table
        // object as this statement.
        AENode* Clone() const override;

        // GetLogString names this kind again in its own body, so the two must be changed together.
        AE_NODE_KIND_IS(AE_NT_STMT_CREATEINDEX)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(CreateIndex)

        /// "CREATE INDEX", code -1.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        const Support::kelvo_wstring& GetIndexName() const
        {
            return m_indexName;
        }

        // Returns a reference into the statement, valid while the statement lives; the columns
        // keep the order given to the constructor.
        const std::vector<DSIExtIndexColumn>& GetKeyColumns() const
        {
            return m_keyColumns;
        }

        /// Empty when none was written.
        const Support::kelvo_wstring& GetIndexType() const
        {
            return m_indexType;
        }

        bool IsUnique() const
        {
            return m_isUnique;
        }

        // Not null, since both constructors refuse a null table.
        Support::SharedPtr<DSIExtResultSet> GetTable() const
        {
            return m_table;
        }

    private:
        // Defined by hand, not defaulted, to run the table through the null check again.
        AECreateIndex(const AECreateIndex& in_other);

        Support::kelvo_wstring m_indexName;
        std::vector<DSIExtIndexColumn> m_keyColumns;
        Support::kelvo_wstring m_indexType;
        bool m_isUnique;
        Support::SharedPtr<DSIExtResultSet> m_table;
    };

    /// CREATE TABLE with columns and constraints; clones share the table definition.
    class AECreateTable : public AEDdlStatementBase
    {
    public:
        /// A null specification fails an assertion.
        explicit AECreateTable(const Support::SharedPtr<TableSpecification>& in_tableSpecification);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_CREATETABLE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(CreateTable)

        /// "CREATE TABLE", code 77.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        // Hands out the object that clones also hold, so a change made through it shows in each of
        // them.
        Support::SharedPtr<TableSpecification> GetTableSpecification() const
        {
            return m_tableSpecification;
        }

    private:
        // Copying the shared pointer is enough here; the specification itself is not duplicated.
        AECreateTable(const AECreateTable& in_other) = default;

        Support::SharedPtr<TableSpecification> m_tableSpecification;
    };

    /// DROP INDEX name ON table.
    class AEDropIndex : public AEDdlStatementBase
    {
    public:
        /// SEInvalidArgumentException for a null table.
        AEDropIndex(const Support::kelvo_wstring& in_indexName, const Support::SharedPtr<DSIExtResultSet>& in_table);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_DROPINDEX)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(DropIndex)

        /// "DROP INDEX", code -2.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        const Support::kelvo_wstring& GetIndexName() const
        {
            return m_indexName;
        }

        // Returns its own copy of the shared pointer, not a reference into the statement; not
        // null, as the constructors check it.
        Support::SharedPtr<DSIExtResultSet> GetTable() const
        {
            return m_table;
        }

    private:
        // Hand-written for the same reason as AECreateIndex's: the table is checked again on
        // copying.
        AEDropIndex(const AEDropIndex& in_other);

        Support::kelvo_wstring m_indexName;
        Support::SharedPtr<DSIExtResultSet> m_table;
    };

    /// DROP TABLE catalog.schema.name.
    class AEDropTable : public AEDdlStatementBase
    {
    public:
        // Stores the three parts as given; an empty part is not refused.
        AEDropTable(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_DROPTABLE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(DropTable)

        /// "DROP TABLE", code 32.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        const Support::kelvo_wstring& GetCatalogName() const
        {
            return m_catalogName;
        }

        const Support::kelvo_wstring& GetSchemaName() const
        {
            return m_schemaName;
        }

        const Support::kelvo_wstring& GetTableName() const
        {
            return m_tableName;
        }

    private:
        // The three names are copied by value, so a clone shares no table object with its
        // original, unlike the index statements.
        AEDropTable(const AEDropTable& in_other) = default;

        Support::kelvo_wstring m_catalogName;
        Support::kelvo_wstring m_schemaName;
        Support::kelvo_wstring m_tableName;
    };
}
