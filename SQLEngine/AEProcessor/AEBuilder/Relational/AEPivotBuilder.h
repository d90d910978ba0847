#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds the FROM item a PIVOT or UNPIVOT reshapes (the clause's last child) in
    /// io_newScope, made here as a child scope of in_scope building in_clause: the item is
    /// registered there only. An item that is no named relation (a joined table) is
    /// SEInvalidOperationException naming in_builder.
    AENamedRelationalExprPtr BuildReshapedOperand(
        const PSParseNode& in_clause,
        const Support::SharedPtr<AEQueryScope>& in_scope,
        std::int32_t in_scopeClause,
        Support::SharedPtr<AEQueryScope>& io_newScope,
        const char* in_builder);

    /// The correlation name of the identifier, or a generated 30-character name for the
    /// placeholder of an absent one.
    Support::kelvo_wstring CorrelationNameOrGenerated(const PSParseNode* in_identifier);

    /// Builds one PIVOT table reference of a FROM clause into an AEPivot and registers it in
    /// the FROM clause's scope under its correlation name (a generated 30-character name when
    /// none is written). Everything inside the PIVOT clause is built in a child scope that
    /// holds only the pivoted table, so its names never reach the other FROM items. One object
    /// serves one Build.
    class AEPivotBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEPivotBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        ~AEPivotBuilder() override;

        /// A null node is SEInvalidArgumentException, a node that is no PIVOT clause
        /// SEInvalidParseTreeException. Errors of the pieces and of the node pass through.
        AERelationalExprPtr Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        void ProcessAggregationList(PSParseNode* in_aggregationList);

        /// An aggregate, renamed when it has an alias; anything that is not an aggregate
        /// function is SEInvalidParseTreeException.
        AEValueExprPtr BuildAggregation(PSParseNode* in_aggregation);

        static void ValidateAggregateFunction(const AEValueExpr& in_value);

        /// A FOR column must be a column of the pivoted table: one an enclosing query has is
        /// ColumnNotFound with its name.
        void ProcessColumnReferenceList(PSParseNode* in_columnRefrenceList, const AENamedRelationalExpr& in_operand);

        /// Fills the IN list and, entry for entry, io_entryNodes with the entries' parse nodes.
        void ProcessPivotColumnList(PSParseNode* in_pivotColumnList, std::vector<const PSParseNode*>& io_entryNodes);

        Support::SharedPtr<AEPivotColumn> BuildPivotColumn(PSParseNode* in_pivotColumn);

        Support::SharedPtr<AEQueryScope> m_scope;
        Support::SharedPtr<AEQueryScope> m_newQueryScope;
        std::unique_ptr<AEValueList> m_aggregates;
        std::unique_ptr<AEValueList> m_forColumns;
        std::unique_ptr<AEPivotColumnList> m_entries;
        AERelationalExprPtr m_nodePtr;
    };
}
