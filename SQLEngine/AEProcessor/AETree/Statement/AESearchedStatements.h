#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"

namespace Kelvo::SQLEngine
{
    using AESearchedDeleteBase =
        AEBinaryExprT<AERowCountStatement, AETable, AEBooleanExpr, std::unique_ptr<AETable>, std::unique_ptr<AEBooleanExpr>>;

    /// DELETE FROM table [WHERE condition]. Children: 0 the table, 1 the condition
    /// (AEBooleanTrue without WHERE).
    class AESearchedDelete : public AESearchedDeleteBase
    {
    public:
        /// SEInvalidArgumentException for a null table; a null condition deletes every row.
        AESearchedDelete(std::unique_ptr<AETable> in_table, std::unique_ptr<AEBooleanExpr> in_condition);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_SEARCHEDDELETE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SearchedDelete)

        /// "DELETE WHERE", code 19.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        AETable* GetTable() const
        {
            return GetLeftOperand();
        }

        AEBooleanExpr* GetCondition() const
        {
            return GetRightOperand();
        }

    private:
        AESearchedDelete(const AESearchedDelete& in_other) = default;
    };

    using AESearchedSetBase = AETernaryExprT<
        AERowCountStatement,
        AETable,
        AESetClauseList,
        AEBooleanExpr,
        std::unique_ptr<AETable>,
        std::unique_ptr<AESetClauseList>,
        std::unique_ptr<AEBooleanExpr>>;

    /// What UPDATE and UPSERT share: the table, the assignments and the condition
    /// (AEBooleanTrue without WHERE). A DEFAULT among the values takes its column's type.
    class AESearchedSetStatement : public AESearchedSetBase
    {
    public:
        AETable* GetTable() const
        {
            return m_first.get();
        }

        AESetClauseList* GetSetClauses() const
        {
            return m_second.get();
        }

        AEBooleanExpr* GetCondition() const
        {
            return m_third.get();
        }

    protected:
        /// SEInvalidArgumentException for a null table or list.
        AESearchedSetStatement(
            std::unique_ptr<AETable> in_table,
            std::unique_ptr<AESetClauseList> in_setClauses,
            std::unique_ptr<AEBooleanExpr> in_condition);

        AESearchedSetStatement(const AESearchedSetStatement& in_other) = default;
    };

    /// UPDATE table SET assignments [WHERE condition].
    class AESearchedUpdate : public AESearchedSetStatement
    {
    public:
        AESearchedUpdate(
            std::unique_ptr<AETable> in_table,
            std::unique_ptr<AESetClauseList> in_setClauses,
            std::unique_ptr<AEBooleanExpr> in_condition);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_SEARCHEDUPDATE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SearchedUpdate)

        /// "UPDATE WHERE", code 82.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

    private:
        AESearchedUpdate(const AESearchedUpdate& in_other) = default;
    };

    /// UPSERT: update the matching rows, insert the row when none matches.
    class AESearchedUpsert : public AESearchedSetStatement
    {
    public:
        AESearchedUpsert(
            std::unique_ptr<AETable> in_table,
            std::unique_ptr<AESetClauseList> in_setClauses,
            std::unique_ptr<AEBooleanExpr> in_condition);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone, like the other statements: its columns must not point into the
        /// source.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_SEARCHEDUPSERT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SearchedUpsert)

        /// "UPSERT", code 82.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

    private:
        AESearchedUpsert(const AESearchedUpsert& in_other) = default;
    };

    using AEInsertDefaultsBase = AEUnaryExprT<AERowCountStatement, AETable, std::unique_ptr<AETable>>;

    /// INSERT INTO table DEFAULT VALUES: one row of the table's defaults.
    class AEInsertDefaults : public AEInsertDefaultsBase
    {
    public:
        /// SEInvalidArgumentException for a null table.
        explicit AEInsertDefaults(std::unique_ptr<AETable> in_table);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_INSERTDEFAULTS)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(InsertDefaults)

        /// "INSERT", code 50.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

    private:
        AEInsertDefaults(const AEInsertDefaults& in_other) = default;
    };
}
