#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"

#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

// Placement of one filter at the relational node the filter optimizer chose for it. Every
// placement checks the target and the node above it before it detaches the filter, so a
// refusal leaves the tree (filter and mark included) as it was.

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* PLACEMENT_UNIT = "AETreeManipulator";

        /// Where a new selection holding the filter goes above a node.
        enum class Insertion
        {
            NONE,
            UNARY,
            BINARY,
            WITH_BODY,
            QUERY,
            MERGE_INTO_SELECT
        };

        /// The filter taken out of where it stands (an operand of an AND, or the whole
        /// condition of a selection or join, which keeps an always-true condition), or the
        /// free filter taken over; marked as pushed down. A filter that is no conjunct of its
        /// condition (under OR or NOT) is SEInvalidArgumentException, nothing moved.
        AEBooleanExprPtr ProcessFilter(AEBooleanExpr* in_filter)
        {
            KELVO_ASSERT(in_filter);
            AEBooleanExprPtr detached;
            if (AENode* parent = in_filter->GetParent())
            {
                detached = AETreeManipulator::CleanUpAtFilterRemoval(parent, in_filter);
                if (!detached)
                {
                    PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
                }
            }
            else
            {
                detached.reset(in_filter);
            }
            detached->SetIsPushedDown(true);
            return detached;
        }

        /// in_node is in_root or lies below it.
        bool IsWithin(const AENode* in_node, const AENode* in_root)
        {
            for (const AENode* node = in_node; nullptr != node; node = node->GetParent())
            {
                if (node == in_root)
                {
                    return true;
                }
            }
            return false;
        }

        AEBooleanExprPtr NewConjunction(AEBooleanExprPtr in_filter, AEBooleanExprPtr in_old)
        {
            return std::make_unique<AEAnd>(std::move(in_filter), std::move(in_old));
        }

        /// A new selection over the relation in_take hands over, with the filter as its
        /// condition, given to in_put. A null filter is SEInvalidArgumentException before
        /// anything is taken.
        template <typename TTake, typename TPut>
        void CoverWithSelect(AEBooleanExprPtr in_filter, TTake&& in_take, TPut&& in_put)
        {
            if (!in_filter)
            {
                PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
            }
            in_filter->SetIsPushedDown(true);
            AERelationalExprPtr covered = in_take();
            in_put(std::make_unique<AESelect>(std::move(covered), std::move(in_filter)));
        }

        void InsertSelectInBinaryRelExpr(AEBinaryRelationalExpr* in_node, AERelationalExpr* in_compareNode, AEBooleanExprPtr in_filter)
        {
            KELVO_ASSERT(in_node);
            KELVO_ASSERT(in_compareNode);
            if (in_node->GetLeftOperand() == in_compareNode)
            {
                CoverWithSelect(
                    std::move(in_filter), [&] { return in_node->TakeLeftOperand(); },
                    [&](AERelationalExprPtr in_select) { in_node->SetLeftOperand(std::move(in_select)); });
                return;
            }
            KELVO_ASSERT(in_node->GetRightOperand() == in_compareNode);
            CoverWithSelect(
                std::move(in_filter), [&] { return in_node->TakeRightOperand(); },
                [&](AERelationalExprPtr in_select) { in_node->SetRightOperand(std::move(in_select)); });
        }

        void InsertSelectInUnaryRelExpr(AEUnaryRelationalExpr* in_node, AEBooleanExprPtr in_filter)
        {
            KELVO_ASSERT(in_node);
            CoverWithSelect(
                std::move(in_filter), [&] { return in_node->TakeOperand(); },
                [&](AERelationalExprPtr in_select) { in_node->SetOperand(std::move(in_select)); });
        }

        void InsertSelectInCommonTableExprScope(AECommonTableExprScope* in_scope, AEBooleanExprPtr in_filter)
        {
            KELVO_ASSERT(in_scope);
            CoverWithSelect(
                std::move(in_filter), [&] { return in_scope->TakeRightOperand(); },
                [&](AERelationalExprPtr in_select) { in_scope->SetRightOperand(std::move(in_select)); });
        }

        void InsertSelectInQueryStatement(AEQuery* in_node, AEBooleanExprPtr in_filter)
        {
            KELVO_ASSERT(in_node);
            KELVO_ASSERT(in_node->GetOperand() && in_node->GetOperand()->IsRelationalExpr());
            CoverWithSelect(
                std::move(in_filter),
                [&] { return AERelationalExprPtr(static_cast<AERelationalExpr*>(in_node->TakeOperand().release())); },
                [&](AERelationalExprPtr in_select) { in_node->SetOperand(std::move(in_select)); });
        }

        void PushToSelect(AEBooleanExprPtr in_filter, AERelationalExpr* in_select)
        {
            KELVO_ASSERT_MSG(in_filter, "!in_filter.IsNull()");
            KELVO_ASSERT(in_select);
            if (AE_NT_RX_SELECT != in_select->GetNodeType())
            {
                PS_THROW_INVALID_OPR("PushToSelect", PLACEMENT_UNIT);
            }
            AESelect* select = in_select->GetAsSelect();
            const AEBooleanExpr* condition = select->GetSelectCond();
            if ((nullptr == condition) || (AE_NT_BX_BOOLEAN_TRUE == condition->GetNodeType()))
            {
                if (nullptr != condition)
                {
                    select->TakeSelectCond();
                }
                select->SetSelectCond(std::move(in_filter));
                return;
            }
            AEBooleanExprPtr old = select->TakeSelectCond();
            select->SetSelectCond(NewConjunction(std::move(in_filter), std::move(old)));
        }

        /// How a selection goes above a child of in_parent, for the parent kinds placement
        /// supports; NONE for any other parent.
        Insertion InsertionAbove(const AENode* in_parent, bool in_mergeIntoSelect, bool in_acceptQuery)
        {
            if (nullptr == in_parent)
            {
                return Insertion::NONE;
            }
            switch (in_parent->GetNodeType())
            {
                case AE_NT_RX_AGGREGATE:
                case AE_NT_RX_DISTINCT:
                case AE_NT_RX_PROJECT:
                    return Insertion::UNARY;
                case AE_NT_RX_SELECT:
                    return in_mergeIntoSelect ? Insertion::MERGE_INTO_SELECT : Insertion::UNARY;
                case AE_NT_RX_COMMON_TABLE_EXPR_SCOPE:
                    return Insertion::WITH_BODY;
                case AE_NT_RX_CROSSJOIN:
                case AE_NT_RX_JOIN:
                    return Insertion::BINARY;
                case AE_NT_STMT_QUERY:
                    return in_acceptQuery ? Insertion::QUERY : Insertion::NONE;
                default:
                    return Insertion::NONE;
            }
        }

        /// How a selection goes directly above a join: under any unary or binary relation or
        /// as the body of a WITH. Any other parent (a statement): SEInvalidArgumentException.
        Insertion InsertionAboveJoin(const AENode* in_parent)
        {
            if ((nullptr != in_parent) && in_parent->IsRelationalExpr())
            {
                if (AE_NT_RX_COMMON_TABLE_EXPR_SCOPE == in_parent->GetNodeType())
                {
                    return Insertion::WITH_BODY;
                }
                const AERelationalExpr* relation = in_parent->GetAsRelationalExpr();
                if (relation->IsUnaryRelationalExpr())
                {
                    return Insertion::UNARY;
                }
                if (relation->IsBinaryRelationalExpr())
                {
                    return Insertion::BINARY;
                }
            }
            PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
        }

        /// Detaches in_filter and places it in a new selection over in_covered (or into the
        /// selection above it), as in_how says. in_how has been checked: not NONE.
        void DetachAndInsert(Insertion in_how, AEBooleanExpr* in_filter, AERelationalExpr* in_covered)
        {
            AEBooleanExprPtr detached = ProcessFilter(in_filter);
            // Detaching changes conditions only, never the relation above in_covered.
            AENode* parent = in_covered->GetParent();
            KELVO_ASSERT(parent);
            switch (in_how)
            {
                case Insertion::UNARY:
                    InsertSelectInUnaryRelExpr(GetAsUnaryRelationalExpr(parent), std::move(detached));
                    return;
                case Insertion::BINARY:
                    InsertSelectInBinaryRelExpr(GetAsBinaryRelationalExpr(parent), in_covered, std::move(detached));
                    return;
                case Insertion::WITH_BODY:
                    InsertSelectInCommonTableExprScope(static_cast<AECommonTableExprScope*>(parent->GetAsRelationalExpr()), std::move(detached));
                    return;
                case Insertion::QUERY:
                    InsertSelectInQueryStatement(static_cast<AEQuery*>(parent->GetAsStatement()), std::move(detached));
                    return;
                case Insertion::MERGE_INTO_SELECT:
                    PushToSelect(std::move(detached), parent->GetAsRelationalExpr());
                    return;
                case Insertion::NONE:
                    break;
            }
            PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
        }

        /// An inner join takes the filter into its condition; a duplicate of the condition is
        /// dropped. An outer join's ON condition decides which rows are padded with NULLs, not
        /// which rows are kept, so nothing is added to, dropped for or put in place of it: the
        /// filter goes into a new selection directly above the join.
        void PushToJoin(AEBooleanExpr* in_filter, AERelationalExpr* in_join)
        {
            KELVO_ASSERT(in_filter);
            KELVO_ASSERT(in_join);
            if (AE_NT_RX_JOIN != in_join->GetNodeType())
            {
                PS_THROW_INVALID_OPR("PushToJoin", PLACEMENT_UNIT);
            }
            AEJoin* join = in_join->GetAsJoin();
            const AEBooleanExpr* condition = join->GetJoinCond();
            if ((nullptr != condition) && IsWithin(in_filter, condition))
            {
                in_filter->SetIsPushedDown(true);
                return;
            }
            if (IsOuterJoin(join))
            {
                DetachAndInsert(InsertionAboveJoin(join->GetParent()), in_filter, join);
                return;
            }
            if ((nullptr != condition) && in_filter->IsEquivalent(condition))
            {
                // Deleted on return: the join checks it already.
                ProcessFilter(in_filter);
                return;
            }
            AEBooleanExprPtr detached = ProcessFilter(in_filter);
            if ((nullptr == join->GetJoinCond()) || (AE_NT_BX_BOOLEAN_TRUE == join->GetJoinCond()->GetNodeType()))
            {
                if (nullptr != join->GetJoinCond())
                {
                    join->TakeJoinCond();
                }
                join->SetJoinCond(std::move(detached));
                return;
            }
            AEBooleanExprPtr old = join->TakeJoinCond();
            join->SetJoinCond(NewConjunction(std::move(detached), std::move(old)));
        }

        void PushToCrossJoin(AEBooleanExpr* in_filter, AERelationalExpr* in_crossJoin)
        {
            KELVO_ASSERT(in_filter);
            KELVO_ASSERT(in_crossJoin);
            AENode* crossJoinParent = in_crossJoin->GetParent();
            KELVO_ASSERT(crossJoinParent);
            if (AE_NT_RX_SELECT == crossJoinParent->GetNodeType())
            {
                const AEBooleanExpr* condition = crossJoinParent->GetAsRelationalExpr()->GetAsSelect()->GetSelectCond();
                if ((nullptr != condition) && in_filter->IsEquivalent(condition))
                {
                    // The filter already stands directly above the cross join.
                    in_filter->SetIsPushedDown(true);
                    return;
                }
            }
            const Insertion how = InsertionAbove(crossJoinParent, true, true);
            if (Insertion::NONE == how)
            {
                PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
            }
            DetachAndInsert(how, in_filter, in_crossJoin);
        }

        void PushToSubQuery(AEBooleanExpr* in_filter, AERelationalExpr* in_sub)
        {
            KELVO_ASSERT(in_sub);
            if (AE_NT_RX_SUBQUERY != in_sub->GetNodeType())
            {
                PS_THROW_INVALID_OPR("PushToSubQuery", PLACEMENT_UNIT);
            }
            // A selection above is not merged into: a new one goes between it and the
            // sub-query.
            const Insertion how = InsertionAbove(in_sub->GetParent(), false, false);
            if (Insertion::NONE == how)
            {
                PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
            }
            DetachAndInsert(how, in_filter, in_sub);
        }

        void PushToTable(PushDownInfo* in_pdInfo, AEBooleanExpr* in_filter, AERelationalExpr* in_table)
        {
            KELVO_ASSERT(in_pdInfo);
            KELVO_ASSERT(in_filter);
            KELVO_ASSERT(in_table);
            if (AE_NT_RX_TABLE != in_table->GetNodeType())
            {
                PS_THROW_INVALID_OPR("PushToTable", PLACEMENT_UNIT);
            }
            AENode* parent = in_table->GetParent();
            const Insertion how = InsertionAbove(parent, true, false);
            if (Insertion::NONE == how)
            {
                PS_THROW_INVALID_ARG(PLACEMENT_UNIT);
            }
            if ((Insertion::BINARY == how) && !in_pdInfo->PushFilterToTable(in_filter) &&
                in_pdInfo->KeepFilterAtJoin(parent->GetAsRelationalExpr()))
            {
                in_filter->SetIsPushedDown(true);
                return;
            }
            DetachAndInsert(how, in_filter, in_table);
        }
    }

    void AETreeManipulator::PushDownFilter(PushDownInfo* in_pdInfo, AEBooleanExpr* in_filter, AERelationalExpr* in_position)
    {
        KELVO_ASSERT(in_pdInfo);
        KELVO_ASSERT(in_filter);
        KELVO_ASSERT(in_position);
        switch (in_position->GetNodeType())
        {
            case AE_NT_RX_CROSSJOIN:
                PushToCrossJoin(in_filter, in_position);
                return;
            case AE_NT_RX_JOIN:
                PushToJoin(in_filter, in_position);
                return;
            case AE_NT_RX_SELECT:
                PushToSelect(ProcessFilter(in_filter), in_position);
                return;
            case AE_NT_RX_SUBQUERY:
                PushToSubQuery(in_filter, in_position);
                return;
            case AE_NT_RX_TABLE:
                PushToTable(in_pdInfo, in_filter, in_position);
                return;
            default:
                // Another kind of node takes no filter: it stays where it is, unmarked.
                return;
        }
    }
}
