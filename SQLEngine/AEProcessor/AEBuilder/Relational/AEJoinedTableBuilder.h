#pragma once

#include <cstdint>
#include <functional>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

    /// Builds the ON condition of a join in the scope, whose current join is the join the
    /// condition belongs to; references to columns of enclosing queries are rewritten when the
    /// scope is nested.
    using AEJoinConditionBuilder =
        std::function<AEBooleanExprPtr(PSParseNode& in_condition, const Support::SharedPtr<AEQueryScope>& in_scope)>;

    /// The condition builder joins use unless given another: the search-condition builder
    /// over the scope. Until that builder is part of the driver it raises
    /// SEInvalidOperationException naming it.
    AEBooleanExprPtr BuildJoinCondition(PSParseNode& in_condition, const Support::SharedPtr<AEQueryScope>& in_scope);

    /// Whether the node is a joined table of a FROM clause: a CROSS, inner or outer join, or
    /// the outer-join escape around one.
    bool IsJoinedTableNode(const PSParseNode& in_node);

    /// Builds a joined table of a FROM clause: CROSS JOIN into an AECrossJoin, INNER, LEFT,
    /// RIGHT and FULL joins with their ON condition into an AEJoin, the outer-join escape into
    /// the join it wraps. Operands are FROM items registered in the scope left to right before
    /// the condition is built, so the condition sees both and only them. A chain of joins down
    /// the left operands is built link by link, not by one nested call per link. One object
    /// serves one Build.
    class AEJoinedTableBuilder
    {
    public:
        /// A null scope is SEInvalidArgumentException; without a condition builder the
        /// conditions are built by BuildJoinCondition.
        explicit AEJoinedTableBuilder(
            Support::SharedPtr<AEQueryScope> in_scope,
            AEJoinConditionBuilder in_conditionBuilder = AEJoinConditionBuilder());

        /// A node that is no joined table, wrong child counts and absent operands or
        /// conditions are SEInvalidParseTreeException; errors of the operands and the
        /// condition pass through.
        AERelationalExprPtr Build(const PSParseNode& in_node);

        /// The join type of a join node's kind; another kind is SEInvalidArgumentException.
        static AEJoinType TranslateJoinType(std::int32_t in_joinKind);

    private:
        AERelationalExprPtr BuildCrossJoin(const PSParseNode& in_node, AERelationalExprPtr in_left);
        AERelationalExprPtr BuildJoin(std::int32_t in_joinKind, const PSParseNode& in_node, AERelationalExprPtr in_left);
        AERelationalExprPtr BuildVSOuterJoin(const PSParseNode& in_node);

        /// One operand: a nested joined table with this builder's condition builder, any
        /// other FROM item as the table-reference builder builds it.
        AERelationalExprPtr BuildOperand(const PSParseNode& in_node);

        Support::SharedPtr<AEQueryScope> m_scope;
        AEJoinConditionBuilder m_conditionBuilder;
    };
}
