#pragma once

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AESharedNode.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    using AESetClauseBase = AEBinaryExprT<AESharedNode, AEColumn, AEValueExpr, Support::SharedPtr<AEColumn>, AEValueExprPtr>;

    /// One assignment column = value of an UPDATE, UPSERT or MERGE branch. Children: 0 the
    /// column, 1 the value.
    class AESetClause : public AESetClauseBase
    {
    public:
        /// SEInvalidArgumentException for a null column or value. A numeric literal or a
        /// DEFAULT marker takes the column's type.
        AESetClause(Support::SharedPtr<AEColumn> in_column, AEValueExprPtr in_value);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_SET_CLAUSE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SetClause)

        AEColumn* GetColumn() const
        {
            return GetLeftOperand();
        }

        AEValueExpr* GetValue() const
        {
            return GetRightOperand();
        }

    private:
        AESetClause(const AESetClause& in_other) = default;
    };

    using AESetClausePtr = Support::SharedPtr<AESetClause>;

    /// The ordered assignments of one statement or branch.
    class AESetClauseList : public AENodeListT<AENode, AESetClause, AESetClausePtr>
    {
    public:
        AESetClauseList() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_SET_CLAUSE_LIST)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SetClauseList)

        /// DuplicatedUpdateColumnName for a column assigned twice; then the clauses.
        void Validate() override;

        /// Gives the DEFAULT markers among the values their column's type.
        void UpdateDefaultMetadata();

    private:
        AESetClauseList(const AESetClauseList& in_other) = default;
    };
}
