/*
 * Edits an algebra tree in place by taking an owned child out of its parent's slot and setting
 * another node there. Three groups of slots are served: conditions go through RewriteFilterSlot,
 * relations through ReplaceRelExprOperand, and scalar values through ReplaceValueExpr with
 * ReplaceInValueParent. Each finds the slot from the child's parent pointer and the parent's node
 * type, so a node must already hang in a tree before it can be replaced. The join conversions and
 * the select removal first move the parts worth keeping out of the old node, because the relation
 * swap destroys that node. Parents without a suitable slot are refused with an exception.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"

#include "SQLEngine/AEProcessor/AEOptimizer/AENodeExtractor.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "Support/Assertions.h"

#include <functional>

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* MANIPULATOR_UNIT = "AETreeManipulator";

        // Being noreturn lets it end a switch default or a kind check in functions that return a
        // value: the code after the call may rely on the kind having matched.
        [[noreturn]] void RefuseReplaceParent()
        {
            PS_THROW_INVALID_OPR("ReplaceValueExpr", MANIPULATOR_UNIT);
        }

        /// Takes the value out of a two-slot node's left or right slot (the one holding
        /// in_old) and puts in_new there.
        template <typename TNode>
        AEValueExprPtr SwapLeftOrRight(TNode& io_node, const AEValueExpr* in_old, AEValueExprPtr in_new)
        {
            // Slots are compared by node address, so in `p + p` the two equal-looking operands
            // stay distinct. Only the left slot is tested; the right one is assumed otherwise,
            // which is why callers assert beforehand that in_old is in one of the two.
            if (io_node.GetLeftOperand() == in_old)
            {
                // Taking before setting passes ownership of the old value to the local, so it
                // survives the swap and can be returned to the caller.
                AEValueExprPtr old = io_node.TakeLeftOperand();
                io_node.SetLeftOperand(std::move(in_new));
                return old;
            }
            AEValueExprPtr old = io_node.TakeRightOperand();
            io_node.SetRightOperand(std::move(in_new));
            return old;
        }

        // Handles value slots whose parent is itself a value expression and returns the detached
        // old value. The binary and unary families are recognised by predicate first; the switch
        // then covers the CASE nodes, whose slots have accessors of their own. Any other kind is
        // refused before anything is taken.
        AEValueExprPtr ReplaceInValueParent(AEValueExpr& io_parent, AEValueExpr* in_toReplace, AEValueExprPtr in_with)
        {
            if (io_parent.IsBinaryValueExpr())
            {
                AEBinaryValueExpr& parent = *io_parent.GetAsBinaryValueExpr();
                KELVO_ASSERT((parent.GetLeftOperand() == in_toReplace) || (parent.GetRightOperand() == in_toReplace));
                return SwapLeftOrRight(parent, in_toReplace, std::move(in_with));
            }
            if (io_parent.IsUnaryValueExpr())
            {
                AEUnaryValueExpr& parent = *io_parent.GetAsUnaryValueExpr();
                KELVO_ASSERT(parent.GetOperand() == in_toReplace);
                AEValueExprPtr old = parent.TakeOperand();
                parent.SetOperand(std::move(in_with));
                return old;
            }
            switch (io_parent.GetNodeType())
            {
                case AE_NT_VX_SEARCHED_CASE:
                {
                    // Only the ELSE is a value slot of the CASE itself; the WHEN results belong
                    // to their clauses.
                    AESearchedCase& parent = *io_parent.GetAsSearchedCase();
                    KELVO_ASSERT(parent.HasElseClause());
                    KELVO_ASSERT(parent.GetElseClause() == in_toReplace);
                    AEValueExprPtr old = parent.TakeElseClause();
                    parent.SetElseClause(std::move(in_with));
                    return old;
                }
                case AE_NT_VX_SEARCHED_WHEN_CLAUSE:
                {
                    // Only the THEN result is a value slot here. The left side of a searched WHEN
                    // is a condition, and RewriteFilterSlot is the one that replaces it.
                    AESearchedWhenClause& parent = *io_parent.GetAsSearchedWhenClause();
                    KELVO_ASSERT(parent.GetRightOperand() == in_toReplace);
                    AEValueExprPtr old = parent.TakeRightOperand();
                    parent.SetRightOperand(std::move(in_with));
                    return old;
                }
                case AE_NT_VX_SIMPLE_CASE:
                {
                    AESimpleCase& parent = *io_parent.GetAsSimpleCase();
                    // A simple CASE has up to two value slots of its own, the compared operand and
                    // the ELSE. Both are optional, so presence is tested before the address is
                    // compared; a node that is not the compared operand has to be the ELSE.
                    if (parent.HasCaseOperand() && (parent.GetCaseOperand() == in_toReplace))
                    {
                        AEValueExprPtr old = parent.TakeCaseOperand();
                        parent.SetCaseOperand(std::move(in_with));
                        return old;
                    }
                    KELVO_ASSERT(parent.HasElseClause() && (parent.GetElseClause() == in_toReplace));
                    AEValueExprPtr old = parent.TakeElseClause();
                    parent.SetElseClause(std::move(in_with));
                    return old;
                }
                case AE_NT_VX_SIMPLE_WHEN_CLAUSE:
                {
                    // Unlike the searched clause, both sides are values here: in `CASE x WHEN 1
                    // THEN y END` the 1 and the y hang in the same clause, and either can be
                    // swapped.
                    AESimpleWhenClause& parent = *io_parent.GetAsSimpleWhenClause();
                    KELVO_ASSERT((parent.GetLeftOperand() == in_toReplace) || (parent.GetRightOperand() == in_toReplace));
                    return SwapLeftOrRight(parent, in_toReplace, std::move(in_with));
                }
                default:
                    RefuseReplaceParent();
            }
        }
    }

    namespace
    {
        using FilterRewrite = std::function<AEBooleanExprPtr(AEBooleanExprPtr)>;

        /// Takes the condition in_filter out of its parent's slot, passes it through
        /// in_rewrite and sets what comes back. The parent's kind is checked first: any parent
        /// without such a slot is SEInvalidArgumentException with the tree unchanged.
        void RewriteFilterSlot(AEBooleanExpr* in_filter, const FilterRewrite& in_rewrite, bool in_acceptBooleanValue)
        {
            KELVO_ASSERT(in_filter);
            // The slot is found through the parent link alone, so a detached condition cannot be
            // rewritten. Each case below takes the condition, rewrites it and sets the result in
            // one expression; in between the parent has no condition in that slot, so in_rewrite
            // should work only on the node it is given.
            AENode* parent = in_filter->GetParent();
            KELVO_ASSERT(parent);
            switch (parent->GetNodeType())
            {
                case AE_NT_BX_AND:
                case AE_NT_BX_OR:
                {
                    AEBinaryBooleanExpr* binary = parent->GetAsBooleanExpr()->GetAsBinaryBooleanExpr();
                    // The address decides the side, and anything that is not the left operand is
                    // treated as the right one. For `a AND b` with in_filter at b and a rewrite
                    // that adds a NOT, the result is `a AND NOT b`.
                    if (binary->GetLeftOperand() == in_filter)
                    {
                        binary->SetLeftOperand(in_rewrite(binary->TakeLeftOperand()));
                    }
                    else
                    {
                        binary->SetRightOperand(in_rewrite(binary->TakeRightOperand()));
                    }
                    return;
                }
                case AE_NT_BX_NOT:
                {
                    // No simplification takes place: negating the operand of `NOT a` gives `NOT
                    // (NOT a)`, with the outer NOT untouched.
                    AENot* negation = static_cast<AENot*>(parent->GetAsBooleanExpr());
                    negation->SetOperand(in_rewrite(negation->TakeOperand()));
                    return;
                }
                case AE_NT_RX_JOIN:
                {
                    AEJoin* join = parent->GetAsRelationalExpr()->GetAsJoin();
                    join->SetJoinCond(in_rewrite(join->TakeJoinCond()));
                    return;
                }
                case AE_NT_RX_SELECT:
                {
                    AESelect* select = parent->GetAsRelationalExpr()->GetAsSelect();
                    select->SetSelectCond(in_rewrite(select->TakeSelectCond()));
                    return;
                }
                case AE_NT_VX_SEARCHED_WHEN_CLAUSE:
                {
                    AESearchedWhenClause* when = parent->GetAsValueExpr()->GetAsSearchedWhenClause();
                    when->SetLeftOperand(in_rewrite(when->TakeLeftOperand()));
                    return;
                }
                case AE_NT_STMT_SEARCHEDDELETE:
                {
                    // The position of the condition differs by statement: it is the right operand
                    // of a searched delete, but the third operand of an update, an upsert and a
                    // merge.
                    auto* remove = dynamic_cast<AESearchedDeleteBase*>(parent);
                    remove->SetRightOperand(in_rewrite(remove->TakeRightOperand()));
                    return;
                }
                case AE_NT_STMT_SEARCHEDUPDATE:
                case AE_NT_STMT_SEARCHEDUPSERT:
                {
                    auto* update = dynamic_cast<AESearchedSetBase*>(parent);
                    update->SetThirdOperand(in_rewrite(update->TakeThirdOperand()));
                    return;
                }
                case AE_NT_STMT_MERGE:
                {
                    AEMerge* merge = parent->GetAsStatement()->GetAsMerge();
                    merge->SetThirdOperand(in_rewrite(merge->TakeThirdOperand()));
                    return;
                }
                case AE_NT_VX_BOOLEAN_VALUE:
                    // FindAndReplaceFilter passes true and may replace a condition wrapped as a
                    // value. AddNotAbove passes false, so the same parent leaves the switch and
                    // ends in the exception below.
                    if (in_acceptBooleanValue)
                    {
                        AEBooleanValueExpr* value = parent->GetAsValueExpr()->GetAsBooleanValueExpr();
                        value->SetOperand(in_rewrite(value->TakeOperand()));
                        return;
                    }
                    break;
                default:
                    break;
            }
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }

        /// Puts in_replacement where in_old stands below in_parent: the operand of a unary
        /// relation, the operand of a binary one that is in_old itself (by identity, so two
        /// converted-looking siblings cannot be mixed up), the relation of a query or the body
        /// of a WITH. Checked before anything moves; in_old is deleted.
        void ReplaceRelExprOperand(AENode* in_parent, AERelationalExpr* in_old, AERelationalExprPtr in_replacement)
        {
            KELVO_ASSERT(in_parent);
            // Refused while the old node is still in place. Taking the operand first would leave
            // the parent with an empty slot when the exception is thrown.
            if (!in_replacement)
            {
                PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
            }
            if (in_parent->IsRelationalExpr() && in_parent->GetAsRelationalExpr()->IsUnaryRelationalExpr())
            {
                AEUnaryRelationalExpr* unary = in_parent->GetAsRelationalExpr()->GetAsUnaryRelationalExpr();
                // A unary relation has a single operand, so in_old needs no search as long as
                // in_parent really is its parent. The local keeps the detached node alive until
                // the branch returns, which means in_old is destroyed only after the replacement
                // is set; callers must not use in_old afterwards.
                AERelationalExprPtr old = unary->TakeOperand();
                unary->SetOperand(std::move(in_replacement));
                return;
            }
            if (in_parent->IsRelationalExpr() && in_parent->GetAsRelationalExpr()->IsBinaryRelationalExpr())
            {
                AEBinaryRelationalExpr* binary = in_parent->GetAsRelationalExpr()->GetAsBinaryRelationalExpr();
                if (binary->GetLeftOperand() == in_old)
                {
                    AERelationalExprPtr old = binary->TakeLeftOperand();
                    binary->SetLeftOperand(std::move(in_replacement));
                }
                else
                {
                    // With two operands the wrong sibling could be overwritten, so here the right
                    // side is asserted rather than assumed.
                    KELVO_ASSERT(binary->GetRightOperand() == in_old);
                    AERelationalExprPtr old = binary->TakeRightOperand();
                    binary->SetRightOperand(std::move(in_replacement));
                }
                return;
            }
            if (AE_NT_STMT_QUERY == in_parent->GetNodeType())
            {
                AEQuery* query = static_cast<AEQuery*>(in_parent->GetAsStatement());
                const auto old = query->TakeOperand();
                query->SetOperand(std::move(in_replacement));
                return;
            }
            if (AE_NT_RX_COMMON_TABLE_EXPR_SCOPE == in_parent->GetNodeType())
            {
                // Only the right operand, the body that uses the WITH definitions, is exchanged;
                // the left operand stays as it is.
                auto* scope = dynamic_cast<AECommonTableExprScopeBase*>(in_parent);
                AERelationalExprPtr old = scope->TakeRightOperand();
                scope->SetRightOperand(std::move(in_replacement));
                return;
            }
            PS_THROW_INVALID_OPR("ReplaceRelExprOperand", MANIPULATOR_UNIT);
        }

        /// Whether ReplaceRelExprOperand can put a node in place of a child of in_parent.
        bool CanReplaceRelExprOperand(const AENode* in_parent)
        {
            // A relation without a parent has no slot to be replaced in, so callers can pass
            // GetParent() directly and have a detached root refused.
            if (nullptr == in_parent)
            {
                return false;
            }
            if (in_parent->IsRelationalExpr())
            {
                const AERelationalExpr* relation = in_parent->GetAsRelationalExpr();
                // These kinds have to stay in step with the branches of ReplaceRelExprOperand.
                // Callers use this answer to decide whether they may start taking a node apart; a
                // kind accepted here but not handled there would throw after the operands had
                // already been moved out.
                return relation->IsUnaryRelationalExpr() || relation->IsBinaryRelationalExpr() ||
                       (AE_NT_RX_COMMON_TABLE_EXPR_SCOPE == in_parent->GetNodeType());
            }
            return AE_NT_STMT_QUERY == in_parent->GetNodeType();
        }
    }

    // Wraps the condition where it stands, so the parent ends up holding a new AENot that owns
    // in_toNegate. The pointer in_toNegate stays valid, now one level deeper.
    void AETreeManipulator::AddNotAbove(AEBooleanExpr* in_toNegate)
    {
        RewriteFilterSlot(in_toNegate, [](AEBooleanExprPtr in_taken) -> AEBooleanExprPtr { return std::make_unique<AENot>(std::move(in_taken)); }, false);
    }

    void AETreeManipulator::FindAndReplaceFilter(AEBooleanExpr* in_replace, AEBooleanExprPtr in_replaceWith)
    {
        KELVO_ASSERT(in_replace);
        // Checked before RewriteFilterSlot takes the old condition, so a null replacement leaves
        // the tree unchanged.
        if (!in_replaceWith)
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        // The replacement is captured by reference because std::function needs a copyable callable
        // and a lambda owning a unique pointer is not one. That works since the rewrite runs at
        // most once, before this call returns. The old condition arrives by value and dies with
        // the parameter, so in_replace dangles afterwards.
        RewriteFilterSlot(in_replace, [&](AEBooleanExprPtr /* in_taken: deleted */) { return std::move(in_replaceWith); }, true);
    }

    // The kind of the position chooses the extractor. Under a boolean node in_filter says which
    // part is to come out; for a relational node only the node itself is passed on, and in_filter
    // plays no part beyond the null assertion. A position of any other kind is a logic error.
    AEBooleanExprPtr AETreeManipulator::CleanUpAtFilterRemoval(AENode* in_extractPos, AEBooleanExpr* in_filter)
    {
        KELVO_ASSERT(in_extractPos);
        KELVO_ASSERT(in_filter);
        if (in_extractPos->IsBooleanExpr())
        {
            return AENodeExtractor::ExtractFilterFromBooleanExpr(in_extractPos->GetAsBooleanExpr(), in_filter);
        }
        if (in_extractPos->IsRelationalExpr())
        {
            return AENodeExtractor::ExtractFilterFromRelationalExpr(in_extractPos->GetAsRelationalExpr());
        }
        KELVO_THROW(SELogicErrorException(SEMakeSourceParams(MANIPULATOR_UNIT, __LINE__)));
    }

    // Turns a selection over a cross join into an inner join: `SELECT[c](A x B)` becomes `A JOIN B
    // ON c` under the selection's parent. The selection and the emptied cross join are destroyed,
    // so in_select is invalid after a successful call.
    void AETreeManipulator::ConvertCrossJoinToJoin(AESelect* in_select)
    {
        if ((nullptr == in_select) || (nullptr == in_select->GetSelectCond()) || (nullptr == in_select->GetOperand()) ||
            !CanReplaceRelExprOperand(in_select->GetParent()))
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        AECrossJoin* crossJoin = in_select->GetOperand()->GetAsCrossJoin();
        // The condition and both operands are moved out before the swap, as everything still owned
        // by in_select is deleted with it. The parent was checked above, so the swap does not
        // refuse once the selection has been emptied.
        AEBooleanExprPtr condition = in_select->TakeSelectCond();
        AERelationalExprPtr right = crossJoin->TakeRightOperand();
        AERelationalExprPtr left = crossJoin->TakeLeftOperand();
        // The operands keep their sides, left as left and right as right, although the right one
        // is taken first. The parent is read while in_select still exists; it is the swap itself
        // that destroys the selection.
        ReplaceRelExprOperand(
            in_select->GetParent(), in_select, std::make_unique<AEJoin>(AE_INNER_JOIN, std::move(left), std::move(right), std::move(condition)));
    }

    // The reverse step of ConvertCrossJoinToJoin, without a selection left over: both operands
    // move into a new cross join and the join node is destroyed. It works only when there is no
    // condition to lose.
    void AETreeManipulator::ConvertJoinToCrossJoin(AERelationalExpr* in_join)
    {
        if (nullptr == in_join)
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        AEJoin* join = in_join->GetAsJoin();
        // The test looks at the node kind and evaluates nothing. A condition such as `1 = 1` is
        // therefore refused as long as it stands in the tree as a comparison and not as the TRUE
        // node.
        if ((nullptr == join->GetJoinCond()) || (AE_NT_BX_BOOLEAN_TRUE != join->GetJoinCond()->GetNodeType()))
        {
            PS_THROW_INVALID_OPR("ConvertJoinToCrossJoin", MANIPULATOR_UNIT);
        }
        // The parent is checked before the operands are taken, so a refusal leaves the join whole.
        KELVO_ASSERT(CanReplaceRelExprOperand(join->GetParent()));
        AERelationalExprPtr left = join->TakeLeftOperand();
        AERelationalExprPtr right = join->TakeRightOperand();
        ReplaceRelExprOperand(join->GetParent(), join, std::make_unique<AECrossJoin>(std::move(left), std::move(right)));
    }

    // A narrower test than CanReplaceRelExprOperand: a selection directly below a query statement
    // or a WITH scope is not removable by this list, although ReplaceRelExprOperand could fill
    // those slots. A null parent answers false.
    bool CanRemoveSelectNodeUnder(const AENode* in_parent)
    {
        if (nullptr == in_parent)
        {
            return false;
        }
        switch (in_parent->GetNodeType())
        {
            case AE_NT_RX_AGGREGATE:
            case AE_NT_RX_DISTINCT:
            case AE_NT_RX_PROJECT:
            case AE_NT_RX_SELECT:
            case AE_NT_RX_CROSSJOIN:
            case AE_NT_RX_EXCEPT:
            case AE_NT_RX_INTERSECT:
            case AE_NT_RX_JOIN:
            case AE_NT_RX_UNION:
                return true;
            default:
                return false;
        }
    }

    // Lifts the selection's operand into the selection's place, so `PROJECT(SELECT[c](A))` becomes
    // `PROJECT(A)`. A condition still attached is destroyed together with the node; a caller that
    // needs it must take it out first.
    void AETreeManipulator::RemoveSelectNode(AESelect* in_selectRef)
    {
        KELVO_ASSERT(in_selectRef);
        AENode* parent = in_selectRef->GetParent();
        KELVO_ASSERT(parent);
        if (!CanRemoveSelectNodeUnder(parent))
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        KELVO_ASSERT(nullptr != in_selectRef->GetOperand());
        // The operand has to leave the selection before the swap, otherwise it would be deleted
        // along with its owner.
        AERelationalExprPtr child = in_selectRef->TakeOperand();
        ReplaceRelExprOperand(parent, in_selectRef, std::move(child));
    }

    // Exchanges the sub-query of an EXISTS, IN or quantified comparison and hands the old one to
    // the caller, who owns it from then on. In contrast to the relation swaps above, nothing is
    // deleted here.
    AERelationalExprPtr AETreeManipulator::ReplaceSubQueryNode(AERelationalExpr* in_subQuery, AERelationalExprPtr in_replacement)
    {
        KELVO_ASSERT(in_subQuery);
        AENode* parent = in_subQuery->GetParent();
        KELVO_ASSERT(parent && parent->IsBooleanExpr());
        // The kind of the slot's node is checked before it is taken, so a refusal leaves the
        // predicate whole.
        KELVO_ASSERT(AE_NT_RX_SUBQUERY == in_subQuery->GetNodeType());
        if (!in_replacement)
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        switch (parent->GetNodeType())
        {
            case AE_NT_BX_EXISTS:
            {
                auto* exists = dynamic_cast<AEExistsPredicateBase*>(parent);
                AERelationalExprPtr taken = exists->TakeOperand();
                exists->SetOperand(std::move(in_replacement));
                return taken;
            }
            case AE_NT_BX_IN:
            {
                auto* in = dynamic_cast<AEInPredicateBase*>(parent);
                std::unique_ptr<AENode> taken = in->TakeRightOperand();
                in->SetRightOperand(std::move(in_replacement));
                // The right side of an IN is handed out as a plain AENode, so ownership is
                // released and wrapped again under the relational type. The static_cast relies on
                // the sub-query kind asserted at the top.
                return AERelationalExprPtr(static_cast<AERelationalExpr*>(taken.release()));
            }
            case AE_NT_BX_QUANTIFIED_COMPARISON:
            {
                auto* quantified = dynamic_cast<AEQuantifiedComparisonBase*>(parent);
                AERelationalExprPtr taken = quantified->TakeRightOperand();
                quantified->SetRightOperand(std::move(in_replacement));
                return taken;
            }
            default:
                PS_THROW_INVALID_OPR("ReplaceSubQueryNode", MANIPULATOR_UNIT);
        }
    }

    // Gives the caller an independent copy of the definition that a WITH reference points to; the
    // definition stays in its clause, so several references can each get a copy.
    AERelationalExprPtr AETreeManipulator::CloneCommonTableExpr(const AECommonTableExpr* in_reference)
    {
        KELVO_ASSERT(in_reference);
        const AEWithClause::CTERef& reference = in_reference->GetReference();
        // The reference must be resolved and its index must lie inside the clause: with two
        // definitions 0 and 1 pass, 2 is refused. The order of the tests matters, as m_clause is
        // dereferenced only after the null check.
        if (!reference.m_isFound || (nullptr == reference.m_clause) || (reference.m_index >= reference.m_clause->GetChildCount()))
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        const AENode* definition = reference.m_clause->GetChild(static_cast<std::uint32_t>(reference.m_index));
        if ((nullptr == definition) || !definition->IsRelationalExpr())
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        // Clone returns a raw pointer, so it is wrapped at once; if validation throws, the copy is
        // still freed. The cast rests on the relational check just above.
        AERelationalExprPtr copy(static_cast<AERelationalExpr*>(definition->Clone()));
        // Lenient: the copy is a part of a tree, whose outer references stay as they are.
        AECloneValidator validator(false);
        validator.Validate(copy.get());
        return copy;
    }

    // True for left, right and full outer joins. The node type is tested first so that any other
    // node, relational or not, answers false without reaching the casts.
    bool IsOuterJoin(const AENode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (AE_NT_RX_JOIN != in_node->GetNodeType())
        {
            return false;
        }
        const AEJoinType type = in_node->GetAsRelationalExpr()->GetAsJoin()->GetJoinType();
        return (AE_LEFT_OUTER_JOIN == type) || (AE_RIGHT_OUTER_JOIN == type) || (AE_FULL_OUTER_JOIN == type);
    }

    // Only null is asserted in this helper and the unary one below; neither asks for the kind, so
    // the caller has to know it already.
    AEBinaryRelationalExpr* GetAsBinaryRelationalExpr(AENode* in_node)
    {
        KELVO_ASSERT(in_node);
        return in_node->GetAsRelationalExpr()->GetAsBinaryRelationalExpr();
    }

    AEUnaryRelationalExpr* GetAsUnaryRelationalExpr(AENode* in_node)
    {
        KELVO_ASSERT(in_node);
        return in_node->GetAsRelationalExpr()->GetAsUnaryRelationalExpr();
    }

    // Swaps one scalar value for another in whatever slot holds it and returns the old one,
    // detached and owned by the caller. The parent's kind selects the route: value list, value
    // expression, LIKE, TOP or SET clause. Other parents are refused before any slot is emptied.
    AEValueExprPtr AETreeManipulator::ReplaceValueExpr(AEValueExpr* in_toReplace, AEValueExprPtr in_toReplaceWith)
    {
        KELVO_ASSERT(in_toReplace);
        KELVO_ASSERT(!in_toReplaceWith.IsNull());
        AENode* toReplaceParent = in_toReplace->GetParent();
        KELVO_ASSERT(toReplaceParent);

        if (AE_NT_VALUELIST == toReplaceParent->GetNodeType())
        {
            // By identity: an equivalent element before it (SELECT p, p) is another slot.
            AEValueList& list = *toReplaceParent->GetAsValueList();
            // For the list (p, p) and a pointer to the second element the search stops at 1, not
            // at the equivalent element 0. Without a match it stops at the list's size, which the
            // assertion below catches before the index is used.
            std::size_t position = 0;
            while ((position < list.GetSize()) && (list.GetElement(position) != in_toReplace))
            {
                ++position;
            }
            const bool found = position < list.GetSize();
            KELVO_ASSERT(found);
            return list.ReplaceNode(position, std::move(in_toReplaceWith));
        }
        if (toReplaceParent->IsValueExpr())
        {
            return ReplaceInValueParent(*toReplaceParent->GetAsValueExpr(), in_toReplace, std::move(in_toReplaceWith));
        }
        if (toReplaceParent->IsBooleanExpr())
        {
            if (AE_NT_BX_LIKE != toReplaceParent->GetNodeType())
            {
                RefuseReplaceParent();
            }
            AELikePredicate& like = *toReplaceParent->GetAsBooleanExpr()->GetAsLikePredicate();
            // A LIKE has three value slots. The two sides are tried first, and only a node that is
            // neither may be the optional escape character, whose presence is asserted before it
            // is compared.
            if ((like.GetLeftOperand() == in_toReplace) || (like.GetRightOperand() == in_toReplace))
            {
                return SwapLeftOrRight(like, in_toReplace, std::move(in_toReplaceWith));
            }
            KELVO_ASSERT(like.HasEscapeCharacter() && (like.GetEscapeCharacter() == in_toReplace));
            AEValueExprPtr old = like.TakeEscapeCharacter();
            like.SetEscapeCharacter(std::move(in_toReplaceWith));
            return old;
        }
        if (toReplaceParent->IsRelationalExpr())
        {
            if (AE_NT_RX_TOP != toReplaceParent->GetNodeType())
            {
                RefuseReplaceParent();
            }
            AETop& top = *toReplaceParent->GetAsRelationalExpr()->GetAsTop();
            KELVO_ASSERT((top.GetRowCountExpr() == in_toReplace) || (top.GetSkipExpr() == in_toReplace));
            // The row count first: a TOP whose skip is the same node has it replaced there.
            return (top.GetRowCountExpr() == in_toReplace) ? top.ReplaceTopValueExpr(std::move(in_toReplaceWith))
                                                           : top.ReplaceSkipValueExpr(std::move(in_toReplaceWith));
        }
        if (AE_NT_SET_CLAUSE != toReplaceParent->GetNodeType())
        {
            RefuseReplaceParent();
        }
        // In `SET c = v` only v, the right operand, can be replaced; passing the target column
        // fails the assertion.
        AESetClause& setClause = *toReplaceParent->GetAsSetClause();
        KELVO_ASSERT(setClause.GetRightOperand() == in_toReplace);
        AEValueExprPtr old = setClause.TakeRightOperand();
        setClause.SetRightOperand(std::move(in_toReplaceWith));
        return old;
    }

    // Marks the columns the expression reads as needed on the relations that supply them. Flags
    // are only ever turned on: for `T.a + T.b` the numbers of a and b are set on T, while its
    // other columns keep their state, so calls for several expressions add up.
    void AETreeManipulator::SetValueExprReferencedColumnsNeeded(AEValueExpr* in_expr)
    {
        KELVO_ASSERT(in_expr);
        AETreeWalker walker(in_expr);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            const AENodeType type = node->GetNodeType();
            if (AE_NT_VX_COLUMN == type)
            {
                AEColumn& column = *node->GetAsValueExpr()->GetAsColumn();
                KELVO_ASSERT_MSG(column.HasNamedRelation() && column.GetNamedRelationalExpr(), "Column NamedRelationalExpr is null");
                // The relation is told the column's number within that relation, not its place in
                // the expression. A proxy column below carries its own number, which refers to the
                // relational expression it points to.
                column.GetNamedRelationalExpr()->SetDataNeeded(column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr(), true);
            }
            else if (AE_NT_VX_PROXY_COLUMN == type)
            {
                AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
                KELVO_ASSERT_MSG(proxy.GetRelationalExpr(), "ProxyColumn RelationalExpr is null");
                proxy.GetRelationalExpr()->SetDataNeeded(proxy.GetColumnNum(), true);
            }
        }
    }

    // Redirects proxy columns to in_relation after the relation they read from has been exchanged.
    // Only the pointer changes: a proxy for column 2 goes on reading column 2, so in_relation must
    // offer the same columns at the same positions.
    void AETreeManipulator::UpdateProxyColumns(AENode* in_root, AERelationalExpr* in_relation, const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(in_relation);
        KELVO_ASSERT(in_root);
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_PROXY_COLUMN != node->GetNodeType())
            {
                continue;
            }
            AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
            // Proxies resolved in another query scope, such as those of a nested or enclosing
            // query, belong to other relations and keep their target.
            if (proxy.GetQueryScopeResolved() != in_scope)
            {
                continue;
            }
            KELVO_ASSERT(SE_INVALID_COLUMN_NUMBER != proxy.GetColumnNum());
            proxy.SetRelationalExpr(in_relation);
        }
    }

    // Puts in_replacement in the place of in_old and deletes in_old with everything it still owns.
    // Parts to be reused must be taken out beforehand. A missing or unsuitable parent, or a null
    // replacement, is refused with the tree unchanged.
    void AETreeManipulator::ReplaceNodeWithExpression(AERelationalExpr* in_old, AERelationalExprPtr in_replacement)
    {
        KELVO_ASSERT(in_old);
        if (!CanReplaceRelExprOperand(in_old->GetParent()))
        {
            PS_THROW_INVALID_ARG(MANIPULATOR_UNIT);
        }
        ReplaceRelExprOperand(in_old->GetParent(), in_old, std::move(in_replacement));
    }

    // Exposes the test that ReplaceNodeWithExpression applies, so that a caller can ask before it
    // starts moving operands out of the node to be replaced.
    bool AETreeManipulator::CanReplaceNodeIn(const AENode* in_parent)
    {
        return CanReplaceRelExprOperand(in_parent);
    }
}
