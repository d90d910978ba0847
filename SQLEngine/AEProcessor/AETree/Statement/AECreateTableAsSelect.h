#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    using AECreateTableAsSelectBase = AEUnaryExprT<AERowCountStatement, AERelationalExpr, std::unique_ptr<AERelationalExpr>>;

    /// CREATE TABLE name [(columns)] AS query: the new table's names and the query that fills it.
    class AECreateTableAsSelect : public AECreateTableAsSelectBase
    {
    public:
        /// SEInvalidArgumentException for a null query.
        AECreateTableAsSelect(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            const std::vector<Support::kelvo_wstring>& in_columnNames,
            std::unique_ptr<AERelationalExpr> in_query);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone: every reference of the copy points into the copy.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_CREATETABLEASSELECT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(CreateTableAsSelect)

        /// "CREATE TABLE", code 77.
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

        /// The column names written after the table name; empty when none were.
        const std::vector<Support::kelvo_wstring>& GetColumnNames() const
        {
            return m_columnNames;
        }

    private:
        AECreateTableAsSelect(const AECreateTableAsSelect& in_other) = default;

        Support::kelvo_wstring m_catalogName;
        Support::kelvo_wstring m_schemaName;
        Support::kelvo_wstring m_tableName;
        std::vector<Support::kelvo_wstring> m_columnNames;
    };
}
