#pragma once

#include <memory>

#include "Support/SharedPtr.h"

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    class AEBinaryRelationalExpr;
    class AEPivot;
    class AESubQuery;
    class AECommonTableExpr;
    class PushDownInfo;
    class AESelect;
    class AEUnaryRelationalExpr;
    class AENode;
    class AEQueryScope;
    class AERelationalExpr;
    class AEValueExpr;

    /// Tree walks the optimizer and the tree's own nodes share. Each walk is iterative, so a
    /// deep expression does not exhaust a small thread's stack.
    class AETreeManipulator
    {
    public:
        /// Puts in_toReplaceWith (shared, not copied) into the slot of in_toReplace's parent
        /// that holds in_toReplace and returns the value taken out. Parents with value slots:
        /// value lists, binary and unary value expressions, the ELSE of a searched CASE, the
        /// result of a searched WHEN, the operand and ELSE of a simple CASE, both operands of a
        /// simple WHEN, the three operands of LIKE, the row count and skip of TOP, the value of
        /// a SET clause. Any other parent: SEInvalidOperationException "ReplaceValueExpr". A
        /// node that is not in its parent's slot, a null argument or a node without parent:
        /// assertion failure. Every check comes before the tree changes.
        static Support::SharedPtr<AEValueExpr> ReplaceValueExpr(
            AEValueExpr* in_toReplace,
            Support::SharedPtr<AEValueExpr> in_toReplaceWith);

        /// Puts a NOT over in_toNegate in its slot: an operand of AND, OR or NOT, or the
        /// condition of a join, selection, searched WHEN, DELETE, UPDATE, UPSERT or MERGE. Any other
        /// parent: SEInvalidArgumentException, nothing changed.
        static void AddNotAbove(AEBooleanExpr* in_toNegate);

        /// Deletes in_replace and puts in_replaceWith in its slot (the slots of AddNotAbove and
        /// the operand of a boolean value). Any other parent: SEInvalidArgumentException,
        /// nothing changed.
        static void FindAndReplaceFilter(AEBooleanExpr* in_replace, AEBooleanExprPtr in_replaceWith);

        /// The filter taken out of in_extractPos: an operand of an AND, or the whole condition
        /// of a selection or join (an always-true one is left). SELogicErrorException for other
        /// kinds of node.
        static AEBooleanExprPtr CleanUpAtFilterRemoval(AENode* in_extractPos, AEBooleanExpr* in_filter);

        /// A selection over a cross join becomes an inner join of the cross join's operands on
        /// the selection's condition, in the selection's place. Checked before anything moves.
        static void ConvertCrossJoinToJoin(AESelect* in_select);

        /// A join on an always-true condition becomes a cross join in the join's place;
        /// SEInvalidOperationException ("ConvertJoinToCrossJoin") for another condition.
        /// Checked before anything moves.
        static void ConvertJoinToCrossJoin(AERelationalExpr* in_join);

        /// Drops the selection; its operand takes its place under an aggregation, DISTINCT,
        /// projection, selection or a binary relation (the condition goes with the selection).
        /// Any other parent: SEInvalidArgumentException, nothing changed.
        static void RemoveSelectNode(AESelect* in_selectRef);

        /// Puts in_replacement in place of the sub-query under EXISTS, IN or a quantified
        /// comparison and hands the sub-query over. Another boolean parent:
        /// SEInvalidOperationException ("ReplaceSubQueryNode"), nothing changed.
        static AERelationalExprPtr ReplaceSubQueryNode(AERelationalExpr* in_subQuery, AERelationalExprPtr in_replacement);

        /// Places in_filter (standing in the tree or free) at in_position, the node the filter
        /// optimizer chose: merged into a selection's condition, added to an inner join's
        /// condition (dropped when it repeats it), in a new selection above an outer join, a
        /// sub-query, a cross join or (as in_pdInfo decides under a join) a table. A placed
        /// filter is marked as pushed down; a free filter belongs to the tree once placed.
        /// Another kind of position leaves the filter alone, unmarked. The node above the
        /// target is checked before the filter is detached, so a refusal
        /// (SEInvalidArgumentException, SEInvalidOperationException) changes nothing.
        static void PushDownFilter(PushDownInfo* in_pdInfo, AEBooleanExpr* in_filter, AERelationalExpr* in_position);

        /// A checked deep copy of the definition in_reference names, for use in its place;
        /// references out of the copy are left pointing where they did.
        /// SEInvalidArgumentException for a reference that names no definition.
        static AERelationalExprPtr CloneCommonTableExpr(const AECommonTableExpr* in_reference);

        /// Asks every relation that a column or proxy column of the expression names to fetch
        /// that column. Assertion failures ("Column NamedRelationalExpr is null",
        /// "ProxyColumn RelationalExpr is null") for a reference without its relation.
        static void SetValueExprReferencedColumnsNeeded(AEValueExpr* in_expr);

        /// After a copy of the tree: gives every proxy column below in_root that was resolved
        /// in in_scope the relation it reads again (not null: assertion).
        static void UpdateProxyColumns(AENode* in_root, AERelationalExpr* in_relation, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// Replaces a PIVOT by the derived table it stands for: a grouping of its operand by
        /// the columns it neither aggregates nor spreads by, with one aggregate of a CASE per
        /// pivot aggregate and IN entry (aggregate by aggregate, entries inside), each named
        /// after the result column it stands for. Columns that named the pivot name the
        /// derived table; the pivot is deleted. Returns the derived table, now in the tree,
        /// for the caller to offer to the data engine's pass-down handler. What a user can
        /// write and the rewrite cannot carry out (COUNT(*), another kind of aggregate) is
        /// FeatureNotSupported, and every refusal comes before the tree changes; a failure
        /// after the operand moved puts it back under the pivot.
        static AESubQuery* ConvertPivotToAggregate(AEPivot* in_pivot);

        /// The same derived table, handed to the caller instead of put in the pivot's place:
        /// columns already name it, and the pivot, left without its operand, stays until the
        /// caller puts the derived table where it stands (which deletes it). For a pass whose
        /// visit of a node hands back its replacement.
        static std::unique_ptr<AESubQuery> BuildPivotAggregate(AEPivot* in_pivot);

        /// Puts in_replacement where in_old stands (the operand of a unary or binary relation,
        /// the relation of a query, the body of a WITH) and deletes in_old. Another parent:
        /// SEInvalidArgumentException, nothing changed.
        static void ReplaceNodeWithExpression(AERelationalExpr* in_old, AERelationalExprPtr in_replacement);

        /// Whether ReplaceNodeWithExpression can put a node in place of a child of in_parent.
        static bool CanReplaceNodeIn(const AENode* in_parent);
    };

    /// Whether RemoveSelectNode lifts a selection's operand into a slot of in_parent (null:
    /// false).
    bool CanRemoveSelectNodeUnder(const AENode* in_parent);

    /// A join of type left, right or full outer.
    bool IsOuterJoin(const AENode* in_node);

    /// The node in the relational family cast; refused (SEInvalidOperationException) for
    /// another family.
    AEBinaryRelationalExpr* GetAsBinaryRelationalExpr(AENode* in_node);
    AEUnaryRelationalExpr* GetAsUnaryRelationalExpr(AENode* in_node);
}
