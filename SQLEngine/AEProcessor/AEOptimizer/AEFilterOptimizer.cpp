#include "SQLEngine/AEProcessor/AEOptimizer/AEFilterOptimizer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* FILTER_OPTIMIZER_UNIT = "AEFilterOptimizer";

        bool IsMarked(const AEBooleanExpr* in_filter)
        {
            return in_filter->IsOptimized();
        }

        /// Nodes whose insides belong to another query block (or a WITH list): a filter of this
        /// block neither looks for its relations there nor moves there.
        bool IsOtherBlock(const AENode* in_node)
        {
            const AENodeType type = in_node->GetNodeType();
            return (AE_NT_RX_SUBQUERY == type) || (AE_NT_VX_VALUE_SUBQUERY == type) || (AE_NT_WITH_CLAUSE == type);
        }

        /// The places filter placement knows how to put a filter at.
        bool IsPlaceable(const AERelationalExpr* in_position)
        {
            switch (in_position->GetNodeType())
            {
                case AE_NT_RX_CROSSJOIN:
                case AE_NT_RX_JOIN:
                case AE_NT_RX_SELECT:
                case AE_NT_RX_SUBQUERY:
                case AE_NT_RX_TABLE:
                    return true;
                default:
                    return false;
            }
        }

        /// A filter that stands in a value expression (a CASE condition) belongs to that
        /// expression and is never moved.
        bool IsInsideValueExpr(const AEBooleanExpr* in_filter)
        {
            for (const AENode* ancestor = in_filter->GetParent(); nullptr != ancestor; ancestor = ancestor->GetParent())
            {
                if (ancestor->IsValueExpr())
                {
                    return true;
                }
                if (!ancestor->IsBooleanExpr())
                {
                    return false;
                }
            }
            return false;
        }

        /// The filter reads a result of this block's aggregation: a reference to an aggregate
        /// outside any sub-query, or one inside a sub-query to an aggregate outside it. A
        /// sub-query's own grouping (a HAVING in it, its MIN) is not this block's.
        bool ReadsAggregateResult(AEBooleanExpr* in_filter)
        {
            AETreeWalker walker(in_filter);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    return true;
                }
                if (IsSubQuery(node))
                {
                    if (AEUtils::FindOuterReads(node).m_readsOuterAggregate)
                    {
                        return true;
                    }
                    walker.SkipCurSubTree();
                }
            }
            return false;
        }

        /// The filter is a condition of the selection right over an aggregation of one group
        /// (no GROUP BY): that group is made over no rows as well, so a condition of it, even
        /// one that reads none of its results (HAVING 1 = 0), must stay above it.
        bool FiltersAnAggregationOfOneGroup(const AEBooleanExpr* in_filter)
        {
            const AENode* ancestor = in_filter->GetParent();
            while ((nullptr != ancestor) && ancestor->IsBooleanExpr())
            {
                ancestor = ancestor->GetParent();
            }
            if ((nullptr == ancestor) || (AE_NT_RX_SELECT != ancestor->GetNodeType()))
            {
                return false;
            }
            const AENode* operand = ancestor->GetChild(0);
            return (nullptr != operand) && (AE_NT_RX_AGGREGATE == operand->GetNodeType()) &&
                   !static_cast<const AEAggregate*>(operand)->HasGroupingList();
        }

        bool IsTrue(const AEBooleanExpr* in_condition)
        {
            return (nullptr != in_condition) && (AE_NT_BX_BOOLEAN_TRUE == in_condition->GetNodeType());
        }

        /// Applies the first simplification the walk meets; false when none applies.
        bool RemoveOneTrivialCondition(AEStatement* in_statement)
        {
            AETreeWalker walker(in_statement);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_RX_JOIN == node->GetNodeType())
                {
                    AEJoin* join = node->GetAsRelationalExpr()->GetAsJoin();
                    if ((AE_INNER_JOIN == join->GetJoinType()) && IsTrue(join->GetJoinCond()))
                    {
                        AETreeManipulator::ConvertJoinToCrossJoin(join);
                        return true;
                    }
                    continue;
                }
                if (AE_NT_RX_SELECT != node->GetNodeType())
                {
                    continue;
                }
                AESelect* select = node->GetAsRelationalExpr()->GetAsSelect();
                if (IsTrue(select->GetSelectCond()))
                {
                    // A selection on TRUE where its operand cannot take its place filters
                    // nothing: it stays.
                    if (CanRemoveSelectNodeUnder(select->GetParent()))
                    {
                        AETreeManipulator::RemoveSelectNode(select);
                        return true;
                    }
                    continue;
                }
                if ((nullptr != select->GetSelectCond()) && (nullptr != select->GetOperand()) &&
                    (AE_NT_RX_CROSSJOIN == select->GetOperand()->GetNodeType()))
                {
                    AETreeManipulator::ConvertCrossJoinToJoin(select);
                    return true;
                }
            }
            return false;
        }
    }

    bool IsJoin(const AENode* in_node)
    {
        KELVO_ASSERT_MSG(in_node, "in_node");
        const AENodeType type = in_node->GetNodeType();
        return (AE_NT_RX_JOIN == type) || (AE_NT_RX_CROSSJOIN == type);
    }

    bool IsNamedRelationalExpr(const AENode* in_node)
    {
        KELVO_ASSERT_MSG(in_node, "in_node");
        return in_node->IsRelationalExpr() && in_node->GetAsRelationalExpr()->IsNamedRelationalExpr();
    }

    void SetFilterOptimized(AEBooleanExpr* in_node)
    {
        KELVO_ASSERT_MSG(in_node, "in_node");
        // Through AND, OR and NOT without recursion: a long chain stays off the call stack.
        std::vector<AEBooleanExpr*> pending{in_node};
        while (!pending.empty())
        {
            AEBooleanExpr* node = pending.back();
            pending.pop_back();
            const AENodeType type = node->GetNodeType();
            if ((AE_NT_BX_AND == type) || (AE_NT_BX_OR == type) || (AE_NT_BX_NOT == type))
            {
                for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
                {
                    AENode* operand = node->GetChild(i);
                    KELVO_ASSERT_MSG(operand, "in_node");
                    pending.push_back(operand->GetAsBooleanExpr());
                }
            }
            node->SetOptimized(true);
        }
    }

    AEFilterOptimizer::AEFilterOptimizer(DSIExtDataEngineContext* in_context, PushDownInfo* in_pdInfo)
        : m_context(in_context), m_pdInfo(in_pdInfo)
    {
    }

    void AEFilterOptimizer::Optimize(AEStatement* io_node)
    {
        KELVO_ASSERT_MSG(io_node, "io_node");
        m_processedSubQueries.clear();
        // One query block at a time, the statement's first; the sub-queries each block meets
        // follow as blocks of their own. Blocks do not share filters, so the order does not
        // change the result, and no nesting depth reaches the call stack.
        std::vector<AENode*> pending{io_node};
        for (std::size_t next = 0; next < pending.size(); ++next)
        {
            m_root = pending[next];
            DoOptimize(pending[next], pending);
        }
        m_root = nullptr;
        m_processedSubQueries.clear();
        RemoveTrivialConditions(io_node);
    }

    void AEFilterOptimizer::DoOptimize(AENode* in_start, std::vector<AENode*>& io_pending)
    {
        bool restart = true;
        while (restart)
        {
            restart = false;
            AETreeWalker walker(in_start);
            walker.GetNext(); // the start itself
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                KELVO_ASSERT_MSG(node, "nextNode");
                if (IsSubQuery(node))
                {
                    if (m_processedSubQueries.insert(node).second)
                    {
                        io_pending.push_back(node);
                    }
                    walker.SkipCurSubTree();
                    continue;
                }
                if (!node->IsBooleanExpr() || (AE_NT_BX_BOOLEAN_TRUE == node->GetNodeType()))
                {
                    continue;
                }
                AEBooleanExpr* filter = node->GetAsBooleanExpr();
                if (IsMarked(filter))
                {
                    continue;
                }
                // A condition on the results of an aggregation reads them where they are made.
                if (ReadsAggregateResult(filter) || FiltersAnAggregationOfOneGroup(filter))
                {
                    SetFilterOptimized(filter);
                    continue;
                }
                // A filter that stayed where it stands (every condition inside a CASE, an
                // IN list's test) only marked nodes: the tree is as the walk knows it, so the
                // walk goes on from here. Starting over after each would walk a list of n
                // such conditions n times.
                if (0 != PushDownAnd(filter, false))
                {
                    restart = true;
                    break;
                }
            }
        }
    }

    std::size_t AEFilterOptimizer::PushDownAnd(AEBooleanExpr* in_filter, bool in_isJoinCondition)
    {
        // The conjuncts left to place, the left one of each AND first. Both operands of an AND
        // are read before either moves: moving one deletes the AND. After an AND's operands
        // comes a closing entry for the AND itself, which marks it once both are marked, so
        // that the block's walk does not meet it again and start over: an unmarked AND of a
        // chain of n conjuncts would cost a walk of the chain per link.
        struct Pending
        {
            AEBooleanExpr* m_filter;
            bool m_isJoinCondition;
            // A closing entry, and the count of moves when its AND's operands were queued: an
            // AND under which nothing moved still stands.
            bool m_isClosing;
            std::size_t m_movesBefore;
        };
        std::size_t moves = 0;
        std::vector<Pending> pending{{in_filter, in_isJoinCondition, false, 0}};
        // Every conjunct of the chain hangs from the relation that holds the chain, through ANDs
        // only; placing one changes conditions, never that relation. Found once: looked up per
        // conjunct it would climb the chain each time.
        AENode* const holder = FindHolder(in_filter);
        // Only the filter the walk met may stand in a value expression: one that does is marked
        // whole below, so no operand of it is ever queued.
        bool isFirst = true;
        while (!pending.empty())
        {
            auto [filter, isJoinCondition, isClosing, movesBefore] = pending.back();
            pending.pop_back();
            if (isClosing)
            {
                if ((moves == movesBefore) && IsMarked(filter->GetChild(0)->GetAsBooleanExpr()) &&
                    IsMarked(filter->GetChild(1)->GetAsBooleanExpr()))
                {
                    filter->SetOptimized(true);
                }
                continue;
            }
            AENode* parent = filter->GetParent();
            if (nullptr != parent)
            {
                if (IsOuterJoin(parent))
                {
                    isJoinCondition = true;
                }
                else if (isFirst && IsInsideValueExpr(filter))
                {
                    SetFilterOptimized(filter);
                }
            }
            isFirst = false;
            if (IsMarked(filter))
            {
                continue;
            }
            switch (filter->GetNodeType())
            {
                case AE_NT_BX_AND:
                {
                    AENode* left = filter->GetChild(0);
                    AENode* right = filter->GetChild(1);
                    KELVO_ASSERT_MSG(left, "lOperand");
                    KELVO_ASSERT_MSG(right, "rOperand");
                    if (IsMarked(left->GetAsBooleanExpr()) && IsMarked(right->GetAsBooleanExpr()))
                    {
                        filter->SetOptimized(true);
                        break;
                    }
                    pending.push_back({filter, isJoinCondition, true, moves});
                    pending.push_back({right->GetAsBooleanExpr(), isJoinCondition, false, 0});
                    pending.push_back({left->GetAsBooleanExpr(), isJoinCondition, false, 0});
                    break;
                }
                case AE_NT_BX_COMPARISON:
                case AE_NT_BX_LIKE:
                case AE_NT_BX_NULL:
                    moves += DoPushDownFilter(filter, isJoinCondition, holder) ? 1 : 0;
                    break;
                case AE_NT_BX_IN:
                    if (AE_NT_RX_SUBQUERY == filter->GetChild(1)->GetNodeType())
                    {
                        filter->SetOptimized(true);
                    }
                    else
                    {
                        moves += DoPushDownFilter(filter, isJoinCondition, holder) ? 1 : 0;
                    }
                    break;
                case AE_NT_BX_NOT:
                case AE_NT_BX_OR:
                    // Moved as one unit. Marked first: a unit that repeats a join's condition
                    // is deleted by its placement.
                    SetFilterOptimized(filter);
                    moves += DoPushDownFilter(filter, isJoinCondition, holder) ? 1 : 0;
                    break;
                case AE_NT_BX_BOOLEAN_TRUE:
                    break;
                default:
                    // EXISTS, quantified comparisons and any other predicate stay where they
                    // are; marked, so that the walk does not meet them again.
                    filter->SetOptimized(true);
                    break;
            }
        }
        return moves;
    }

    AENode* AEFilterOptimizer::FindHolder(const AEBooleanExpr* in_filter) const
    {
        KELVO_ASSERT_MSG(m_root, "m_root");
        AENode* start = in_filter->GetParent();
        while ((nullptr != start) && (start != m_root) && !start->IsRelationalExpr() &&
               (AE_NT_VX_VALUE_SUBQUERY != start->GetNodeType()))
        {
            start = start->GetParent();
        }
        KELVO_ASSERT_MSG(start, "relationalParent");
        return start;
    }

    bool AEFilterOptimizer::DoPushDownFilter(AEBooleanExpr* in_filter, bool in_isJoinCondition, AENode* in_holder)
    {
        AENode* const start = in_holder;

        bool isPinned = false;
        const AERelExprSet relations = ExtractRelExprsFromExpr(in_filter, isPinned);
        if (isPinned)
        {
            in_filter->SetOptimized(true);
            return false;
        }
        // Only the outer join whose ON condition holds the filter (the start) sees it as an
        // ON filter. Inside its operands the filter stands as a selection over the operand
        // does: an ON filter on the NULL side of an inner outer join must stay above that join,
        // or its padded rows would pass.
        bool isJoinCondition = in_isJoinCondition;
        AERelationalExpr* target = nullptr;
        AENode* walkRoot = start;
        bool restart = true;
        while (restart)
        {
            restart = false;
            AETreeWalker walker(walkRoot);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (IsJoin(node))
                {
                    JoinNodeInfo record;
                    record.m_join = node->GetAsRelationalExpr();
                    record.m_isJoinCondition = isJoinCondition;
                    record.m_remaining = relations;
                    isJoinCondition = false;
                    if (!ProcessJoinNode(record))
                    {
                        // The filter cannot go below this join.
                        walker.SkipCurSubTree();
                        continue;
                    }
                    AEBinaryRelationalExpr* join = GetAsBinaryRelationalExpr(node);
                    if (record.m_isExaminingLeft)
                    {
                        target = join->GetLeftOperand();
                        walkRoot = target;
                        restart = true;
                        break;
                    }
                    if (!record.m_isLeftReferenced)
                    {
                        target = join->GetRightOperand();
                        walkRoot = target;
                        restart = true;
                        break;
                    }
                    // Both operands are needed: at an inner or cross join; an outer join keeps
                    // the place found above it.
                    if (!IsOuterJoin(node))
                    {
                        target = join;
                    }
                    continue;
                }
                // Joins of this block lie only under relational nodes: below the walk's root,
                // the conditions and value lists of the block (this filter's own chain among
                // them) are passed over, or each conjunct of a chain would walk the whole chain.
                if (IsOtherBlock(node) || ((node != walkRoot) && !node->IsRelationalExpr()))
                {
                    walker.SkipCurSubTree();
                }
            }
        }

        // A place that filter placement does not handle keeps the filter where it is.
        if ((nullptr == target) || !IsPlaceable(target))
        {
            in_filter->SetOptimized(true);
            return false;
        }
        AETreeManipulator::PushDownFilter(m_pdInfo, in_filter, target);
        return true;
    }

    bool AEFilterOptimizer::ProcessJoinNode(JoinNodeInfo& io_record)
    {
        KELVO_ASSERT_MSG(io_record.m_join, "joinNode");
        if (!IsJoin(io_record.m_join))
        {
            PS_THROW_INVALID_ARG(FILTER_OPTIMIZER_UNIT);
        }
        bool isLeftAllowed = true;
        bool isRightAllowed = true;
        if (AE_NT_RX_JOIN == io_record.m_join->GetNodeType())
        {
            switch (io_record.m_join->GetAsJoin()->GetJoinType())
            {
                case AE_FULL_OUTER_JOIN:
                    return false;
                case AE_LEFT_OUTER_JOIN:
                    // A WHERE filter may go to the preserved side, an ON filter to the other.
                    (io_record.m_isJoinCondition ? isLeftAllowed : isRightAllowed) = false;
                    break;
                case AE_RIGHT_OUTER_JOIN:
                    (io_record.m_isJoinCondition ? isRightAllowed : isLeftAllowed) = false;
                    break;
                default:
                    break;
            }
        }
        AEBinaryRelationalExpr* join = GetAsBinaryRelationalExpr(io_record.m_join);
        if (isLeftAllowed)
        {
            io_record.m_isExaminingLeft = true;
            io_record.m_isLeftReferenced = RemoveReferencedRelations(io_record, join->GetLeftOperand());
            if (io_record.m_isLeftReferenced && io_record.m_remaining.empty())
            {
                return true;
            }
            io_record.m_isExaminingLeft = false;
        }
        if (isRightAllowed)
        {
            io_record.m_isRightReferenced = RemoveReferencedRelations(io_record, join->GetRightOperand());
            return io_record.m_isRightReferenced && io_record.m_remaining.empty();
        }
        return false;
    }

    AERelExprSet AEFilterOptimizer::ExtractRelExprsFromExpr(AEBooleanExpr* in_filter, bool& io_isPinned)
    {
        AERelExprSet relations;
        AETreeWalker walker(in_filter);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            KELVO_ASSERT_MSG(node, "nextNode");
            if (IsSubQuery(node))
            {
                // An uncorrelated sub-query is worked out once, whatever its tables: the filter
                // reads only the relations it names outside it. A correlated one runs again
                // for each row it is asked about (below a join, for more rows than above it)
                // and reads the outer row through the join that holds it: its filter stays
                // where the statement put it.
                if (AEUtils::FindOuterReads(node).m_readsOuterRelation)
                {
                    io_isPinned = true;
                    return relations;
                }
                walker.SkipCurSubTree();
                continue;
            }
            if (AE_NT_VX_COLUMN != node->GetNodeType())
            {
                continue;
            }
            AEColumn* column = node->GetAsValueExpr()->GetAsColumn();
            if (column->HasNamedRelation() && (nullptr != column->GetNamedRelationalExpr()))
            {
                relations.insert(column->GetNamedRelationalExpr());
            }
        }
        return relations;
    }

    bool AEFilterOptimizer::RemoveReferencedRelations(JoinNodeInfo& io_record, AERelationalExpr* in_toCheckAndDeref)
    {
        KELVO_ASSERT_MSG(in_toCheckAndDeref, "in_toCheckAndDeref");
        bool isRemoved = false;
        AETreeWalker walker(in_toCheckAndDeref);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (IsNamedRelationalExpr(node))
            {
                if (0 != io_record.m_remaining.erase(node->GetAsRelationalExpr()->GetAsNamedRelationalExpr()))
                {
                    isRemoved = true;
                }
                if (io_record.m_remaining.empty())
                {
                    return true;
                }
            }
            // Named relations lie under relational nodes only: the conditions placed on the
            // operand (which grow as a chain's conjuncts arrive) are passed over.
            if (IsOtherBlock(node) || ((node != in_toCheckAndDeref) && !node->IsRelationalExpr()))
            {
                walker.SkipCurSubTree();
            }
        }
        return isRemoved;
    }

    void AEFilterOptimizer::RemoveTrivialConditions(AEStatement* in_statement)
    {
        while (RemoveOneTrivialCondition(in_statement))
        {
        }
    }
}
