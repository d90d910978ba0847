/*
 * Reorders the leaves of FROM-list cross joins so that relations compared with each other in the
 * selection condition end up side by side. Optimize gathers the selections of a statement, and for
 * each one over a cross join of more than two operands the column comparisons are turned into
 * pairs of relations, the pairs are grown into connected groups, and the groups are laid out
 * largest first. Reorder then moves the leaves into that order while the cross-join nodes and the
 * condition stay as they are. Relations are told apart by pointer; their names serve sorting and
 * trace text. The new order must hold exactly the relations of the old one, because leaves are
 * taken out of the tree and put back by position.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEReorderer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // The name decides sort order and appears in traces, but never identity: two references in
        // one FROM list may have equal names and are still different relations.
        Support::kelvo_wstring ReferenceName(const AENamedRelationalExpr* in_relation)
        {
            Support::kelvo_wstring name;
            in_relation->GetTableName(name);
            return name;
        }

        /// The first value of one side of a comparison.
        AENode* FirstOperand(AENode* in_list)
        {
            // A missing or empty list gives null, which ConditionsOnRelExpr asserts against. With
            // several values on a side only the first counts, so (T1.a, T1.b) = (T2.x, T3.y)
            // connects T1 with T2 and says nothing about T3.
            if ((nullptr == in_list) || (0 == in_list->GetChildCount()))
            {
                return nullptr;
            }
            return in_list->GetChild(0);
        }

        /// The relation the column belongs to, when the node is a column.
        AENamedRelationalExpr* ColumnRelation(AENode* in_operand, bool& out_isColumn)
        {
            // Null is returned both for a node that is no column and for a column without a named
            // relation. The flag separates the two: the caller skips the first case and asserts on
            // the second.
            out_isColumn = (AE_NT_VX_COLUMN == in_operand->GetNodeType());
            if (!out_isColumn)
            {
                return nullptr;
            }
            AEColumn* column = in_operand->GetAsValueExpr()->GetAsColumn();
            return column->HasNamedRelation() ? column->GetNamedRelationalExpr() : nullptr;
        }

        // Compares without regard to sides, since a stored pair may have been swapped into name
        // order and no longer match the sides of the comparison being looked at.
        bool SamePair(const AEConditionPair& in_pair, const AENamedRelationalExpr* in_one, const AENamedRelationalExpr* in_other)
        {
            return ((in_pair.m_first == in_one) && (in_pair.m_second == in_other)) ||
                   ((in_pair.m_first == in_other) && (in_pair.m_second == in_one));
        }

        // Returns the size of the list when the relation is absent, so a result is a usable
        // position only for a relation known to be in the list. FilterPairs checks that with
        // Contains before it asks for positions.
        std::size_t PositionIn(const AERelExprOrder& in_order, const AENamedRelationalExpr* in_relation)
        {
            return static_cast<std::size_t>(std::find(in_order.begin(), in_order.end(), in_relation) - in_order.begin());
        }

        bool Contains(const AERelExprOrder& in_order, const AENamedRelationalExpr* in_relation)
        {
            return in_order.end() != std::find(in_order.begin(), in_order.end(), in_relation);
        }

        /// Trace texts are built only when the trace shows them.
        bool IsTracing()
        {
            return KELVO_TRACE_ENABLED() && (kelvo_trace_level() >= KELVO_TRACE_INFO);
        }

        // Gives " (T1,T2) " for one pair and an empty text for none.
        std::string DescribePairs(const AEConditionPairs& in_pairs)
        {
            std::string text;
            for (const AEConditionPair& pair : in_pairs)
            {
                text += " (" + pair.m_firstName.GetAsUTF8() + "," + pair.m_secondName.GetAsUTF8() + ") ";
            }
            return text;
        }

        // Every name is followed by an arrow, the last one too: "T1 ->T2 ->".
        std::string DescribeOrder(const AERelExprOrder& in_order)
        {
            std::string text;
            for (const AENamedRelationalExpr* relation : in_order)
            {
                text += ReferenceName(relation).GetAsUTF8() + " ->";
            }
            return text;
        }

        /// The leaves of the cross-join tree, left to right, up to the first node that is
        /// neither a cross join nor a named relation directly under one (a nested join, or
        /// what a derived table holds).
        AERelExprOrder CollectLeaves(AECrossJoin* in_crossJoin)
        {
            // Whatever lies beyond the point where the walk stops is in neither order, so Reorder
            // leaves it in its slot. The list may thus be shorter than the FROM list, or even
            // empty, and the later steps work with that.
            AERelExprOrder leaves;
            AETreeWalker walker(in_crossJoin);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                KELVO_ASSERT_MSG(node, "node");
                if (!node->IsRelationalExpr())
                {
                    break;
                }
                AERelationalExpr* relExpr = node->GetAsRelationalExpr();
                KELVO_ASSERT_MSG(relExpr, "relExpr");
                if (AE_NT_RX_CROSSJOIN == relExpr->GetNodeType())
                {
                    // The root and nested cross joins are only structure; the walk goes on to
                    // their operands.
                    continue;
                }
                // A named relation below anything but a cross join is inside a leaf: the
                // FROM list ends there for this pass.
                if (!relExpr->IsNamedRelationalExpr() || (nullptr == relExpr->GetParent()) ||
                    (AE_NT_RX_CROSSJOIN != relExpr->GetParent()->GetNodeType()))
                {
                    break;
                }
                leaves.push_back(relExpr->GetAsNamedRelationalExpr());
            }
            return leaves;
        }

        /// The pairs whose two relations are both leaves, in set order; within a pair of equal
        /// names the relation further left comes first, and pairs of equal names keep the
        /// order of their relations in the FROM list.
        AEConditionPairs FilterPairs(const AEConditionPairs& in_pairs, const AERelExprOrder& in_leaves)
        {
            AEConditionPairs filtered;
            for (const AEConditionPair& pair : in_pairs)
            {
                // A condition may name a relation that was not collected, for instance one from an
                // enclosing query or one behind the point where the leaf walk stopped. Such a pair
                // must go, or the new order would contain a relation that has no slot in the old
                // one.
                if (!Contains(in_leaves, pair.m_first) || !Contains(in_leaves, pair.m_second))
                {
                    continue;
                }
                AEConditionPair kept = pair;
                if ((kept.m_firstName == kept.m_secondName) &&
                    (PositionIn(in_leaves, kept.m_second) < PositionIn(in_leaves, kept.m_first)))
                {
                    // Only the pointers change places, because the two names are equal here.
                    std::swap(kept.m_first, kept.m_second);
                }
                filtered.push_back(std::move(kept));
            }
            // Names decide first and FROM-list positions break ties. As the pairs are distinct and
            // already normalised, no two compare equal, so the result does not depend on the order
            // in which the conditions were written.
            std::stable_sort(filtered.begin(), filtered.end(), [&](const AEConditionPair& in_a, const AEConditionPair& in_b) {
                if (in_a.m_firstName != in_b.m_firstName)
                {
                    return in_a.m_firstName < in_b.m_firstName;
                }
                if (in_a.m_secondName != in_b.m_secondName)
                {
                    return in_a.m_secondName < in_b.m_secondName;
                }
                const std::size_t firstA = PositionIn(in_leaves, in_a.m_first);
                const std::size_t firstB = PositionIn(in_leaves, in_b.m_first);
                if (firstA != firstB)
                {
                    return firstA < firstB;
                }
                return PositionIn(in_leaves, in_a.m_second) < PositionIn(in_leaves, in_b.m_second);
            });
            return filtered;
        }
    }

    AEReorderer::AEReorderer(DSIExtDataEngineContext* in_context) : m_context(in_context)
    {
    }

    void AEReorderer::Optimize(AEStatement* io_node)
    {
        KELVO_ASSERT_MSG(io_node, "io_node");
        // The selections first: reordering moves leaves, and a walk must not run over a
        // subtree while it changes.
        std::vector<AESelect*> selects;
        // The walk covers the whole statement, so selections nested in sub-queries are collected
        // as well. The collected pointers stay valid during the second loop, since reordering
        // moves subtrees between slots and deletes none.
        AETreeWalker walker(io_node);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            KELVO_ASSERT_MSG(node, "node");
            if (AE_NT_RX_SELECT == node->GetNodeType())
            {
                selects.push_back(node->GetAsRelationalExpr()->GetAsSelect());
            }
        }
        for (AESelect* select : selects)
        {
            ReorderExpressions(select);
        }
    }

    void AEReorderer::ReorderExpressions(AESelect* in_select)
    {
        AERelationalExpr* child = in_select->GetOperand();
        KELVO_ASSERT_MSG(child, "child");
        // Only a cross join directly under the selection is handled; over any other operand the
        // selection is left alone.
        if (AE_NT_RX_CROSSJOIN != child->GetNodeType())
        {
            return;
        }
        AECrossJoin* crossJoinRootNode = child->GetAsCrossJoin();
        KELVO_ASSERT_MSG(crossJoinRootNode, "crossJoinRootNode");
        AERelationalExpr* leftOperand = crossJoinRootNode->GetLeftOperand();
        AERelationalExpr* rightOperand = crossJoinRootNode->GetRightOperand();
        KELVO_ASSERT_MSG(leftOperand, "leftOperand");
        KELVO_ASSERT_MSG(rightOperand, "rightOperand");
        // With no cross join on either side there are just two operands, and grouping could not
        // bring them closer together.
        if ((AE_NT_RX_CROSSJOIN != leftOperand->GetNodeType()) && (AE_NT_RX_CROSSJOIN != rightOperand->GetNodeType()))
        {
            return;
        }
        AEBooleanExpr* selectCond = in_select->GetSelectCond();
        KELVO_ASSERT_MSG(selectCond, "selectCond");
        const AEConditionPairs pairs = ConditionsOnRelExpr(selectCond);
        if (IsTracing())
        {
            KELVO_TRACE(KELVO_TRACE_INFO, "RELATIONAL EXPRESSION CONDITIONS: %s", DescribePairs(pairs).c_str());
        }
        AERelExprOrder oldOrder;
        AERelExprOrder newOrder;
        BuildRelExprOrder(crossJoinRootNode, pairs, oldOrder, newOrder);
        if (IsTracing())
        {
            KELVO_TRACE(KELVO_TRACE_INFO, "ORIGINAL RELATIONAL EPXRESSION ORDER: (%s)", DescribeOrder(oldOrder).c_str());
            KELVO_TRACE(KELVO_TRACE_INFO, "NEW RELATIONAL EPXRESSION ORDER: (%s)", DescribeOrder(newOrder).c_str());
        }
        // Also runs when the orders are equal, as when no pair was found; each leaf then returns
        // to the slot it came from.
        Reorder(oldOrder, newOrder);
    }

    // Collects each pair of different relations whose columns are compared, once per pair. The
    // comparison operator is not looked at, and comparisons below other boolean nodes count too;
    // the pairs influence only the order of the leaves, never the condition.
    AEConditionPairs AEReorderer::ConditionsOnRelExpr(AEBooleanExpr* in_condition)
    {
        AEConditionPairs pairs;
        AETreeWalker walker(in_condition);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            KELVO_ASSERT_MSG(node, "node");
            if (!node->IsBooleanExpr())
            {
                // Whatever hangs below a non-boolean node, such as a sub-query, is not searched,
                // so its comparisons add no pairs for this FROM list.
                walker.SkipCurSubTree();
                continue;
            }
            if (AE_NT_BX_COMPARISON != node->GetNodeType())
            {
                continue;
            }
            AEBooleanExpr* comparisonNode = node->GetAsBooleanExpr();
            KELVO_ASSERT_MSG(comparisonNode, "comparisonNode");
            AENode* left = FirstOperand(comparisonNode->GetChild(0));
            AENode* right = FirstOperand(comparisonNode->GetChild(1));
            KELVO_ASSERT_MSG(left, "leftOperand");
            KELVO_ASSERT_MSG(right, "rightOperand");
            bool isLeftColumn = false;
            bool isRightColumn = false;
            AENamedRelationalExpr* leftRelExpr = ColumnRelation(left, isLeftColumn);
            AENamedRelationalExpr* rightRelExpr = ColumnRelation(right, isRightColumn);
            // Must come before the relation checks below: comparing a column with a constant is
            // normal and leaves one relation null.
            if (!isLeftColumn || !isRightColumn)
            {
                continue;
            }
            KELVO_ASSERT_MSG(leftRelExpr, "leftRelExpr");
            KELVO_ASSERT_MSG(rightRelExpr, "rightRelExpr");
            // A comparison within one relation connects nothing. Letting it through would also
            // break the grouping, which counts two different relations for every starting pair.
            if (leftRelExpr == rightRelExpr)
            {
                continue;
            }
            // For T1.a = T2.a AND T2.b = T1.b the second comparison finds the pair of the first
            // and is dropped.
            const bool known = std::any_of(pairs.begin(), pairs.end(), [&](const AEConditionPair& in_pair) {
                return SamePair(in_pair, leftRelExpr, rightRelExpr);
            });
            if (known)
            {
                continue;
            }
            AEConditionPair pair{leftRelExpr, rightRelExpr, ReferenceName(leftRelExpr), ReferenceName(rightRelExpr)};
            // Puts the smaller name first, so T2.x = T1.y is stored as (T1, T2). Equal names stay
            // as met, because only FilterPairs knows the leaf positions that can order them.
            if (pair.m_secondName < pair.m_firstName)
            {
                std::swap(pair.m_first, pair.m_second);
                std::swap(pair.m_firstName, pair.m_secondName);
            }
            pairs.push_back(std::move(pair));
        }
        // By names; pairs of equal names stay in the order they were met until the FROM list
        // decides (BuildRelExprOrder).
        std::stable_sort(pairs.begin(), pairs.end(), [](const AEConditionPair& in_a, const AEConditionPair& in_b) {
            if (in_a.m_firstName != in_b.m_firstName)
            {
                return in_a.m_firstName < in_b.m_firstName;
            }
            return in_a.m_secondName < in_b.m_secondName;
        });
        return pairs;
    }

    // Fills the old order from the tree and the new order as a permutation of it: connected groups
    // first, then the unconnected relations. For leaves A, B, C, D, E and the pairs (A,B), (C,D),
    // (D,E) the groups are A B and C D E, and the new order is C, D, E, A, B.
    void AEReorderer::BuildRelExprOrder(
        AECrossJoin* in_crossJoin,
        const AEConditionPairs& in_pairs,
        AERelExprOrder& out_oldOrder,
        AERelExprOrder& out_newOrder)
    {
        out_oldOrder = CollectLeaves(in_crossJoin);
        AEConditionPairs remaining = FilterPairs(in_pairs, out_oldOrder);
        if (IsTracing())
        {
            KELVO_TRACE(KELVO_TRACE_INFO, "FILTERED RELATIONAL EXPRESSION CONDITIONS: %s", DescribePairs(remaining).c_str());
        }

        // Groups of connected relations, each grown from the smallest remaining pair.
        AERelExprOrder tempNewRelExprOrder;
        std::vector<std::size_t> groupSizes;
        while (!remaining.empty())
        {
            // Both relations are new to the list here: a group is closed only when no remaining
            // pair touches it. For the same reason Contains may search the whole list below and
            // still answer for the current group alone.
            tempNewRelExprOrder.push_back(remaining.front().m_first);
            tempNewRelExprOrder.push_back(remaining.front().m_second);
            remaining.erase(remaining.begin());
            std::size_t size = 2;
            bool grew = true;
            // One sweep is not enough, since a pair passed over early can become connected by a
            // later one. With (A,D), (B,C), (C,D) the group starts as A D, the first sweep skips
            // (B,C) and adds C, and the second adds B, giving A, D, C, B.
            while (grew)
            {
                grew = false;
                for (auto pair = remaining.begin(); pair != remaining.end();)
                {
                    const bool hasFirst = Contains(tempNewRelExprOrder, pair->m_first);
                    const bool hasSecond = Contains(tempNewRelExprOrder, pair->m_second);
                    if (!hasFirst && !hasSecond)
                    {
                        ++pair;
                        continue;
                    }
                    // If both relations are already present, the pair is used up without adding
                    // anything; appending again would duplicate a relation. Otherwise the missing
                    // one is appended, so each added relation has a condition with one placed
                    // before it.
                    if (!hasFirst || !hasSecond)
                    {
                        tempNewRelExprOrder.push_back(hasFirst ? pair->m_second : pair->m_first);
                        ++size;
                        grew = true;
                    }
                    pair = remaining.erase(pair);
                }
            }
            groupSizes.push_back(size);
        }

        // Every position with the size of its group; the largest groups first, the list order
        // among groups of one size.
        std::vector<std::pair<std::size_t, std::size_t>> indexAndForestSize;
        // Positions run on across the groups: sizes 2 and 3 give (0,2), (1,2), (2,3), (3,3),
        // (4,3), which the sort turns into positions 2, 3, 4, 0, 1.
        std::size_t position = 0;
        for (const std::size_t size : groupSizes)
        {
            for (std::size_t i = 0; i < size; ++i)
            {
                indexAndForestSize.emplace_back(position++, size);
            }
        }
        KELVO_ASSERT(indexAndForestSize.size() == tempNewRelExprOrder.size());
        // The sort has to be stable: members of a group share one size, and so may several groups,
        // so an unstable sort could mix groups and lose the order in which each was grown.
        std::stable_sort(indexAndForestSize.begin(), indexAndForestSize.end(),
            [](const auto& in_a, const auto& in_b) { return in_a.second > in_b.second; });

        out_newOrder.clear();
        for (const auto& [index, size] : indexAndForestSize)
        {
            out_newOrder.push_back(tempNewRelExprOrder[index]);
        }
        // Relations without any usable pair go last, in FROM-list order. This also makes the new
        // order complete, which Reorder asserts.
        for (AENamedRelationalExpr* relation : out_oldOrder)
        {
            if (!Contains(out_newOrder, relation))
            {
                out_newOrder.push_back(relation);
            }
        }
    }

    // Puts the i-th relation of the new order into the slot the i-th relation of the old order
    // had. For (A x B) x C and the new order A, C, B the result is (A x C) x B; the shape of the
    // tree does not change.
    void AEReorderer::Reorder(const AERelExprOrder& in_oldOrder, const AERelExprOrder& in_newOrder)
    {
        // A leaf's slot: the cross join above it, borrowed, and which of its two operands it is.
        struct Place
        {
            AECrossJoin* m_parent;
            bool m_isLeft;
        };
        // The slots are recorded while every leaf is still in place, because the side is found by
        // comparing the parent's left operand with the leaf.
        std::vector<Place> parentAndChildPos;
        for (AENamedRelationalExpr* relation : in_oldOrder)
        {
            AENode* parent = relation->GetParent();
            KELVO_ASSERT_MSG((nullptr != parent) && (AE_NT_RX_CROSSJOIN == parent->GetNodeType()), "parent");
            AECrossJoin* crossJoin = parent->GetAsRelationalExpr()->GetAsCrossJoin();
            parentAndChildPos.push_back(Place{crossJoin, crossJoin->GetLeftOperand() == relation});
        }
        // The same relations in both lists, so that every emptied slot is filled again and no
        // relation is left without a place.
        KELVO_ASSERT(in_newOrder.size() == parentAndChildPos.size());
        // Together with equal sizes and distinct leaves this shows that the new order is a
        // permutation of the old. It is checked before the first leaf is taken out, while the tree
        // is still whole.
        for (AENamedRelationalExpr* relation : in_oldOrder)
        {
            KELVO_ASSERT(Contains(in_newOrder, relation));
        }

        // Holds ownership of the leaves while they are out of the tree. All are taken before any
        // is put back; filling slots one by one would overwrite leaves that have not been moved
        // yet.
        std::vector<AERelationalExprPtr> newRelExprOrderOwnership;
        for (AENamedRelationalExpr* relation : in_newOrder)
        {
            AECrossJoin* parent = relation->GetParent()->GetAsRelationalExpr()->GetAsCrossJoin();
            newRelExprOrderOwnership.push_back(
                (parent->GetLeftOperand() == relation) ? parent->TakeLeftOperand() : parent->TakeRightOperand());
        }
        KELVO_ASSERT(newRelExprOrderOwnership.size() == parentAndChildPos.size());
        // Index i means the new relation in the ownership list and the old slot in the place list,
        // so this loop is where the permutation takes effect.
        for (std::size_t i = 0; i < parentAndChildPos.size(); ++i)
        {
            if (parentAndChildPos[i].m_isLeft)
            {
                parentAndChildPos[i].m_parent->SetLeftOperand(std::move(newRelExprOrderOwnership[i]));
            }
            else
            {
                parentAndChildPos[i].m_parent->SetRightOperand(std::move(newRelExprOrderOwnership[i]));
            }
        }
    }
}
