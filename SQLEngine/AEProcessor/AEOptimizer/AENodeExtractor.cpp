/*
 * Detaches filters from the conditions that hold them and closes the gap left behind. For an
 * operand of an AND, CheckAndParent first confirms that the AND's parent can accept a replacement,
 * then ReplaceAndWith puts the surviving operand where the AND stood. For the whole condition of a
 * join or selection, an always-true node fills the place instead. Ownership moves with the
 * pointers: a filter taken out belongs to the caller, while an AND that was replaced is destroyed
 * here, so raw pointers to it must not be used afterwards.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AENodeExtractor.h"

#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* EXTRACTOR_UNIT = "SQLEngine/AEProcessor/AEOptimizer/AENodeExtractor";

        /// Refuses an AND whose parent cannot take its remaining operand.
        void CheckAndParent(const AEBinaryBooleanExpr* in_andNode)
        {
            // Changes nothing, so it can run before any operand is taken. A missing parent, an OR,
            // a NOT or any other kind of parent ends in the throw at the bottom.
            KELVO_ASSERT(in_andNode);
            const AENode* parent = in_andNode->GetParent();
            if (nullptr != parent)
            {
                switch (parent->GetNodeType())
                {
                    case AE_NT_RX_SELECT:
                    case AE_NT_RX_JOIN:
                        return;
                    case AE_NT_BX_AND:
                    {
                        const AEBinaryBooleanExpr* andParent = static_cast<const AEBinaryBooleanExpr*>(parent->GetAsBooleanExpr());
                        // ReplaceAndWith tests the left side and takes the right one by
                        // elimination, so the AND must really be one of the two operands.
                        KELVO_ASSERT((andParent->GetLeftOperand() == in_andNode) || (andParent->GetRightOperand() == in_andNode));
                        return;
                    }
                    default:
                        break;
                }
            }
            PS_THROW_INVALID_OPR("ExtractAnd", EXTRACTOR_UNIT);
        }

        // Relies on CheckAndParent having passed: the parent is not null, and the default branch
        // can only be an AND.
        void ReplaceAndWith(AEBinaryBooleanExpr* in_andNode, AEBooleanExprPtr in_remaining)
        {
            AENode* parent = in_andNode->GetParent();
            switch (parent->GetNodeType())
            {
                case AE_NT_RX_SELECT:
                {
                    AESelect* select = parent->GetAsRelationalExpr()->GetAsSelect();
                    // Holds the AND until the end of this scope, when it is deleted; in_andNode
                    // dangles from then on. The same goes for the other branches.
                    AEBooleanExprPtr emptied = select->TakeSelectCond();
                    select->SetSelectCond(std::move(in_remaining));
                    return;
                }
                case AE_NT_RX_JOIN:
                {
                    AEJoin* join = parent->GetAsRelationalExpr()->GetAsJoin();
                    AEBooleanExprPtr emptied = join->TakeJoinCond();
                    join->SetJoinCond(std::move(in_remaining));
                    return;
                }
                default:
                {
                    AEBinaryBooleanExpr* andParent = parent->GetAsBooleanExpr()->GetAsBinaryBooleanExpr();
                    // The side is found by node identity. With (a AND b) AND c, in_andNode being a
                    // AND b and b remaining, the left operand is swapped and the result is b AND
                    // c.
                    if (andParent->GetLeftOperand() == in_andNode)
                    {
                        AEBooleanExprPtr emptied = andParent->TakeLeftOperand();
                        andParent->SetLeftOperand(std::move(in_remaining));
                    }
                    else
                    {
                        AEBooleanExprPtr emptied = andParent->TakeRightOperand();
                        andParent->SetRightOperand(std::move(in_remaining));
                    }
                }
            }
        }
    }

    void AENodeExtractor::ExtractAnd(AEBinaryBooleanExpr* in_andNode, bool in_keepRight)
    {
        CheckAndParent(in_andNode);
        // The operand not chosen here should already be gone: whatever the AND still owns is
        // destroyed along with it.
        AEBooleanExprPtr remaining = in_keepRight ? in_andNode->TakeRightOperand() : in_andNode->TakeLeftOperand();
        ReplaceAndWith(in_andNode, std::move(remaining));
    }

    AEBooleanExprPtr AENodeExtractor::ExtractFilterFromBooleanExpr(AEBooleanExpr* in_nodeToExtractFrom, AEBooleanExpr* in_filterToExtract)
    {
        KELVO_ASSERT(in_nodeToExtractFrom);
        KELVO_ASSERT(in_filterToExtract);
        switch (in_nodeToExtractFrom->GetNodeType())
        {
            case AE_NT_BX_AND:
            {
                AEBinaryBooleanExpr* andNode = in_nodeToExtractFrom->GetAsBinaryBooleanExpr();
                // For a AND b with a as the filter, isLeft is true: a goes back to the caller and
                // b moves up into the AND's place.
                const bool isLeft = (andNode->GetLeftOperand() == in_filterToExtract);
                KELVO_ASSERT(isLeft || (andNode->GetRightOperand() == in_filterToExtract));
                // Both operands are needed until the AND's place is known to take the other.
                CheckAndParent(andNode);
                AEBooleanExprPtr filter = isLeft ? andNode->TakeLeftOperand() : andNode->TakeRightOperand();
                // The second operand is taken while the argument is being built, before
                // ReplaceAndWith runs. The AND is thus empty when it is deleted and takes neither
                // operand with it.
                ReplaceAndWith(andNode, isLeft ? andNode->TakeRightOperand() : andNode->TakeLeftOperand());
                return filter;
            }
            // A row must satisfy both operands of an AND, so either can be applied elsewhere on
            // its own. An operand of OR or NOT does not restrict the rows that way, so the null
            // result tells the caller that the filter has to stay.
            case AE_NT_BX_NOT:
            case AE_NT_BX_OR:
                return AEBooleanExprPtr();
            default:
                PS_THROW_INVALID_ARG(EXTRACTOR_UNIT);
        }
    }

    AEBooleanExprPtr AENodeExtractor::ExtractFilterFromRelationalExpr(AERelationalExpr* in_nodeToExtractFrom)
    {
        KELVO_ASSERT(in_nodeToExtractFrom);
        const AENodeType type = in_nodeToExtractFrom->GetNodeType();
        // Refuses other nodes before anything is created or taken.
        if ((AE_NT_RX_JOIN != type) && (AE_NT_RX_SELECT != type))
        {
            PS_THROW_INVALID_ARG(EXTRACTOR_UNIT);
        }
        // Built before the condition is taken, so that a failed allocation leaves the join or
        // selection with the condition it had.
        auto alwaysTrue = std::make_unique<AEBooleanTrue>();
        // The filter optimizer leaves a condition marked as pushed down alone.
        alwaysTrue->SetOptimized(true);
        if (AE_NT_RX_JOIN == type)
        {
            AEJoin* join = in_nodeToExtractFrom->GetAsJoin();
            AEBooleanExprPtr condition = join->TakeJoinCond();
            join->SetJoinCond(std::move(alwaysTrue));
            return condition;
        }
        // The type test above leaves just the selection for this point.
        AESelect* select = in_nodeToExtractFrom->GetAsSelect();
        AEBooleanExprPtr condition = select->TakeSelectCond();
        select->SetSelectCond(std::move(alwaysTrue));
        return condition;
    }
}
