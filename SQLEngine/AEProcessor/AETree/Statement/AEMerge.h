#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"

namespace Kelvo::SQLEngine
{
    class ISupportedConversions;

    using AEMergeBase = AEQuinaryExprT<
        AERowCountStatement,
        AETable,
        AERelationalExpr,
        AEBooleanExpr,
        AESetClauseList,
        AEValueList,
        std::unique_ptr<AETable>,
        std::unique_ptr<AERelationalExpr>,
        std::unique_ptr<AEBooleanExpr>,
        std::unique_ptr<AESetClauseList>,
        std::unique_ptr<AEValueList>>;

    /// MERGE INTO target USING source ON condition WHEN MATCHED THEN UPDATE SET assignments
    /// WHEN NOT MATCHED THEN INSERT [(columns)] VALUES (values). Children: 0 target, 1 source,
    /// 2 condition, 3 assignments, then the insert column list when it has entries, then the
    /// insert values. The ON condition is the third operand, taken and set with the
    /// template's slot operations. The statement checks and types its values while it is
    /// built; a DEFAULT in either branch takes its column's type.
    class AEMerge : public AEMergeBase
    {
    public:
        /// SEInvalidArgumentException for a null operand or column list; the SQL errors of the
        /// checks leave no statement.
        AEMerge(
            std::unique_ptr<AETable> in_target,
            std::unique_ptr<AERelationalExpr> in_source,
            std::unique_ptr<AEBooleanExpr> in_condition,
            std::unique_ptr<AESetClauseList> in_setClauses,
            std::unique_ptr<AEValueList> in_insertValues,
            std::unique_ptr<AEValueList> in_insertColumns,
            ISupportedConversions* in_supportedConversions);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict, validated clone.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_MERGE)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        AE_OVERRIDE_CAST(Merge)

        /// The empty record.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        /// Runs the checks once.
        void Validate() override;

        /// The five operands.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        AETable* GetTargetTable() const
        {
            return m_first.get();
        }

        AERelationalExpr* GetSource() const
        {
            return m_second.get();
        }

        AEBooleanExpr* GetCondition() const
        {
            return m_third.get();
        }

        AESetClauseList* GetSetClauses() const
        {
            return m_fourth.get();
        }

        AEValueList* GetInsertValues() const
        {
            return m_fifth.get();
        }

        AEValueList* GetInsertColumnList() const
        {
            return m_insertColumnList.get();
        }

        /// SEInvalidArgumentException for null; SEInvalidOperationException
        /// ("SetInsertColumnList") once a list is held.
        void SetInsertColumnList(std::unique_ptr<AEValueList> in_columns);

    private:
        AEMerge(const AEMerge& in_other);

        void ValidateNumberColumns() const;
        void UpdateMetadataAndValidate();

        std::unique_ptr<AEValueList> m_insertColumnList;
        ISupportedConversions* m_supportedConversions;
        bool m_isValidated = false;
    };
}
