/*
 * Turns the select-list and similar values of a grouped query into values that read the
 * aggregation's output instead of its input rows. Compose hands a tree to RewriteValueTree, which
 * asks Decide about a node and is told to keep it, replace it or descend into its operands. Calls
 * and CASE forms are cloned, and their operands go back through Compose, so the rewrite re-enters
 * itself at each nested call or CASE. The one state shared is the query scope: it supplies the
 * grouping expressions to match and takes in the aggregates found, so its grouping expressions
 * must be in place before anything is composed.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprComposer.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueTreeRewriter.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* COMPOSER_UNIT = "AEValueExprComposer.cpp";

        /// A function call or CASE: equal to a grouping expression it reads that output.
        bool IsCallOrCase(AENodeType in_type)
        {
            switch (in_type)
            {
                // Decide does not send these kinds down the rewriter's own descent; it copies them
                // with ComposeCall or ComposeCase once no grouping expression matches.
                case AE_NT_VX_SCALAR_FN:
                case AE_NT_VX_CAST_FN:
                case AE_NT_VX_CUSTOM_SCALAR_FN:
                case AE_NT_VX_SEARCHED_CASE:
                case AE_NT_VX_SIMPLE_CASE:
                    return true;
                default:
                    return false;
            }
        }
    }

    // Two cheap refusals come before the comparison with the grouping expressions, and a null
    // result means only "no match", never an error: Decide then goes on to treat the node by its
    // kind.
    AEValueExprPtr AEValueExprComposer::ProxyOfGroupingExpr(const AEValueExpr& in_expr) const
    {
        // An aggregating query may have no grouping at all, as SELECT MAX(a) + 1 FROM t; the scope
        // search is then skipped for its nodes.
        if (0 == m_queryScope->GetQuerySpecInfo().GetGroupingCount())
        {
            return AEValueExprPtr();
        }
        SharedPtr<AEQueryScope> owner;
        AESemantics::FindUniqueQueryScope(owner, const_cast<AEValueExpr*>(&in_expr), false);
        // A null owner also ends here, because the constructor requires a non-null scope. A value
        // belonging to an outer query must not be matched against this level's grouping.
        if (owner != m_queryScope)
        {
            return AEValueExprPtr();
        }
        return m_queryScope->ProxyGroupingExpr(in_expr);
    }

    // Columns are told apart by the scope they resolved to. In SELECT k, (SELECT MAX(x) FROM u
    // WHERE u.y = t.b) FROM t GROUP BY k, the column u.y passes and t.b throws. A proxy column has
    // another node type and passes too, since it already reads the output.
    void AEValueExprComposer::RejectUngroupedOuterColumns(AENode& in_subquery) const
    {
        // The subquery runs once per group: a column of this level it reads outside an
        // aggregate has no single value there.
        AETreeWalker walker(&in_subquery);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if ((AE_NT_VX_COLUMN == node->GetNodeType()) &&
                (node->GetAsValueExpr()->GetAsColumn()->GetColumnInfo().GetQueryScopeResolved() == m_queryScope))
            {
                ThrowNonGroupingCol(AEUtils::GetQColString(node->GetAsValueExpr()));
            }
        }
    }

    // Decides whether a call or CASE may stay as it stands. False means that it has the same value
    // for all rows of this level; true obliges the caller to rebuild it or refuse it.
    bool AEValueExprComposer::ReadsRowsOfThisQuery(AEValueExpr& in_expr) const
    {
        AETreeWalker walker(&in_expr);
        while (walker.HasMore())
        {
            const AENode* node = walker.GetNext();
            switch (node->GetNodeType())
            {
                case AE_NT_VX_COLUMN:
                    if (node->GetAsValueExpr()->GetAsColumn()->GetColumnInfo().GetQueryScopeResolved() == m_queryScope)
                    {
                        return true;
                    }
                    // A column of another scope, such as an outer query's, settles nothing, so the
                    // walk goes on.
                    break;
                case AE_NT_VX_AGGR_FN:
                case AE_NT_VX_CUSTOM_AGGR_FN:
                // COUNT(*) names no column. Without this case ABS(COUNT(*)) would look constant,
                // be kept, and its count would not be registered with the scope.
                case AE_NT_VX_COUNTSTAR:
                    return true;
                default:
                    break;
            }
        }
        return false;
    }

    AEValueExprComposer::AEValueExprComposer(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(in_scope)
    {
        KELVO_ASSERT(!m_queryScope.IsNull());
    }

    AEValueExprPtr AEValueExprComposer::Compose(const AEValueExprPtr& in_expr, const SharedPtr<AEQueryScope>& in_scope)
    {
        return AEValueExprComposer(in_scope).Compose(in_expr);
    }

    std::unique_ptr<AEValueList> AEValueExprComposer::Compose(const AEValueList& in_list, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (0 == in_list.GetSize())
        {
            PS_THROW_INVALID_ARG(COMPOSER_UNIT);
        }
        AEValueExprComposer composer(in_scope);
        auto composed = std::make_unique<AEValueList>();
        for (std::size_t i = 0; i < in_list.GetSize(); ++i)
        {
            // An item that is kept as it stands is the same node in both lists, not a copy, so a
            // later change to it shows in both.
            composed->AddValue(composer.Compose(AEValueExprPtr(in_list.GetElement(i))));
        }
        return composed;
    }

    // No state of the walk is held in the composer, which lets ComposeCall, ComposeCase and
    // ComposeCondition call this again while an outer rewrite is still running.
    AEValueExprPtr AEValueExprComposer::Compose(const AEValueExprPtr& in_expr)
    {
        KELVO_ASSERT(!in_expr.IsNull());
        return RewriteValueTree(
            in_expr, [this](AEValueExpr& in_node, AEValueExprPtr& out_replacement) { return Decide(in_node, out_replacement); });
    }

    // With GROUP BY k, ABS(SUM(a) - k) becomes a copy of ABS over the difference of two proxy
    // columns, one for SUM(a) and one for k. The original call is left unchanged.
    AEValueExprPtr AEValueExprComposer::ComposeCall(AEValueExpr& in_call)
    {
        const bool isCustom = AE_NT_VX_CUSTOM_SCALAR_FN == in_call.GetNodeType();
        AEValueList* const arguments =
            isCustom ? in_call.GetAsCustomScalarFn()->GetArguments() : in_call.GetAsScalarFn()->GetArguments();
        // The call reads rows of this level, so it has arguments. The copy keeps the call's
        // name, types and format; only its arguments change.
        KELVO_ASSERT(nullptr != arguments);
        AEValueExprPtr copy(static_cast<AEValueExpr*>(in_call.Clone()));
        AEValueList* const copied = isCustom ? copy->GetAsCustomScalarFn()->GetArguments() : copy->GetAsScalarFn()->GetArguments();
        for (std::size_t i = 0; i < arguments->GetSize(); ++i)
        {
            // The original's argument is composed, not the clone's, so that parts which are kept
            // remain the original nodes. The index fits both lists because one is a clone of the
            // other.
            copied->ReplaceNode(i, Compose(AEValueExprPtr(arguments->GetElement(i))));
        }
        return copy;
    }

    // The copy must be a clone of the original with the same shape: the two trees are walked in
    // step, child i of one paired with child i of the other.
    void AEValueExprComposer::ComposeCondition(AEBooleanExpr& io_copy, AEBooleanExpr& in_original)
    {
        // The values a condition compares are composed from the original's, so that what
        // stays as it is (an aggregate's output composed where the condition was built, a
        // CASE's own value) is the original node, tied to the aggregation, and not a copy of
        // it; the logical operators and the predicates around them stay. A loop, not a
        // recursion: conditions nest as deep as the parser lets them.
        std::vector<std::pair<AENode*, AENode*>> pending{{&io_copy, &in_original}};
        while (!pending.empty())
        {
            // The pair is taken by value, since pop_back destroys the element and later pushes may
            // move the vector's storage.
            const auto [copy, original] = pending.back();
            pending.pop_back();
            // Here the walk over conditions ends and values begin: each item is composed on its
            // own, and the list is not descended into further.
            if (AE_NT_VALUELIST == copy->GetNodeType())
            {
                AEValueList* const values = copy->GetAsValueList();
                const AEValueList* const originals = original->GetAsValueList();
                for (std::size_t i = 0; i < values->GetSize(); ++i)
                {
                    values->ReplaceNode(i, Compose(AEValueExprPtr(originals->GetElement(i))));
                }
                continue;
            }
            // A subquery is only checked, not rewritten. Without this branch it would reach the
            // default case below and be refused even when it reads nothing of this level.
            if (copy->IsRelationalExpr())
            {
                RejectUngroupedOuterColumns(*copy);
                continue;
            }
            switch (copy->GetNodeType())
            {
                case AE_NT_BX_LIKE:
                {
                    // LIKE holds its operands as single values, not as value lists, so they cannot
                    // be pushed like the children of the other predicates and are replaced here.
                    AELikePredicate* const like = copy->GetAsBooleanExpr()->GetAsLikePredicate();
                    const AELikePredicate* const from = original->GetAsBooleanExpr()->GetAsLikePredicate();
                    like->TakeLeftOperand();
                    like->SetLeftOperand(Compose(AEValueExprPtr(from->GetLeftOperand())));
                    like->TakeRightOperand();
                    like->SetRightOperand(Compose(AEValueExprPtr(from->GetRightOperand())));
                    // The escape character is not composed, so it has to be the same for all rows:
                    // ESCAPE '!' passes, while a column of this level or an aggregate is refused.
                    if (like->HasEscapeCharacter() && ReadsRowsOfThisQuery(*like->GetEscapeCharacter()))
                    {
                        ThrowNonGroupingCol(like->GetEscapeCharacter()->GetLogString());
                    }
                    break;
                }
                case AE_NT_BX_AND:
                case AE_NT_BX_OR:
                case AE_NT_BX_NOT:
                case AE_NT_BX_BOOLEAN_TRUE:
                case AE_NT_BX_COMPARISON:
                case AE_NT_BX_NULL:
                case AE_NT_BX_IN:
                case AE_NT_BX_EXISTS:
                case AE_NT_BX_QUANTIFIED_COMPARISON:
                    // Their operands are conditions, value lists and subqueries.
                    for (std::uint32_t i = 0; i < copy->GetChildCount(); ++i)
                    {
                        // The last child pushed is popped first, so aggregates still standing in a
                        // condition reach the scope from right to left.
                        pending.emplace_back(copy->GetChild(i), original->GetChild(i));
                    }
                    break;
                default:
                    // A predicate not listed above is refused rather than left holding values that
                    // still read input rows.
                    ThrowNonGroupingCol(copy->GetLogString());
            }
        }
    }

    // The order of composing is tested value, ELSE, then the WHEN clauses, and it is also the
    // order in which new aggregates reach the scope. In CASE WHEN k = 1 THEN MAX(a) ELSE MIN(a)
    // END, MIN(a) is registered before MAX(a).
    AEValueExprPtr AEValueExprComposer::ComposeCase(AEValueExpr& in_case)
    {
        // The copy keeps the CASE's form and types; its tested value, conditions, results
        // and ELSE are the original's composed, as a call's arguments are. A condition that
        // tests the result it gives reads that result through the CASE, so it reads the
        // composed one.
        AEValueExprPtr copy(static_cast<AEValueExpr*>(in_case.Clone()));
        // A subquery of a condition stays copied: its columns must read its copied tables,
        // not those of the CASE given up.
        AECloneValidator(false).Validate(copy.Get());
        const auto composed = [this](AEValueExpr* in_original) { return Compose(AEValueExprPtr(in_original)); };
        AEValueList* whenClauses = nullptr;
        const AEValueList* originalClauses = nullptr;
        if (AE_NT_VX_SIMPLE_CASE == copy->GetNodeType())
        {
            AESimpleCase* const simple = copy->GetAsSimpleCase();
            const AESimpleCase* const from = in_case.GetAsSimpleCase();
            // Both the tested value and ELSE are optional, and a part that is absent must be
            // skipped, since Compose asserts on a null value.
            if (simple->HasCaseOperand())
            {
                simple->TakeCaseOperand();
                simple->SetCaseOperand(composed(from->GetCaseOperand()));
            }
            if (simple->HasElseClause())
            {
                simple->TakeElseClause();
                simple->SetElseClause(composed(from->GetElseClause()));
            }
            whenClauses = simple->GetWhenClauseList();
            originalClauses = from->GetWhenClauseList();
        }
        else
        {
            AESearchedCase* const searched = copy->GetAsSearchedCase();
            const AESearchedCase* const from = in_case.GetAsSearchedCase();
            if (searched->HasElseClause())
            {
                searched->TakeElseClause();
                searched->SetElseClause(composed(from->GetElseClause()));
            }
            whenClauses = searched->GetWhenClauseList();
            originalClauses = from->GetWhenClauseList();
        }
        for (std::size_t i = 0; i < whenClauses->GetSize(); ++i)
        {
            // Clause i of the copy corresponds to clause i of the original, as nothing above adds
            // or removes clauses.
            AEValueExpr* const clause = whenClauses->GetElement(i);
            AEValueExpr* const from = originalClauses->GetElement(i);
            if (AE_NT_VX_SIMPLE_WHEN_CLAUSE == clause->GetNodeType())
            {
                AESimpleWhenClause* const simple = clause->GetAsSimpleWhenClause();
                simple->TakeLeftOperand();
                simple->SetLeftOperand(composed(from->GetAsSimpleWhenClause()->GetLeftOperand()));
                simple->TakeRightOperand();
                simple->SetRightOperand(composed(from->GetAsSimpleWhenClause()->GetRightOperand()));
            }
            else
            {
                AESearchedWhenClause* const searched = clause->GetAsSearchedWhenClause();
                searched->TakeRightOperand();
                searched->SetRightOperand(composed(from->GetAsSearchedWhenClause()->GetRightOperand()));
                // The condition is edited inside the copy instead of being replaced, because only
                // the values within it change; the result above is a value and is swapped whole.
                ComposeCondition(*searched->GetLeftOperand(), *from->GetAsSearchedWhenClause()->GetLeftOperand());
            }
        }
        if (AE_NT_VX_SIMPLE_CASE == copy->GetNodeType())
        {
            // The comparison types follow the composed operands.
            copy->UpdateMetadata(nullptr);
        }
        return copy;
    }

    // The grouping match has to come first. With GROUP BY a + 1, the value (a + 1) * 2 matches
    // nothing as a whole, so the walk descends; a + 1 then matches and becomes a proxy, and 2 is
    // kept. Were a reached before a + 1 was tried, it would be refused as ungrouped.
    AERewriteAction AEValueExprComposer::Decide(AEValueExpr& in_node, AEValueExprPtr& out_replacement)
    {
        const AENodeType type = in_node.GetNodeType();
        // A condition used as a value (k < 6) may be grouped as well.
        if (((AE_NT_VX_COLUMN == type) || IsRebuildableValueKind(type) || IsCallOrCase(type) || (AE_NT_VX_BOOLEAN_VALUE == type)) &&
            (AE_NT_VX_RENAME != type))
        {
            // A rename is not tried here but goes on to the switch, so that its operand is matched
            // instead and the name stays around the proxy.
            out_replacement = ProxyOfGroupingExpr(in_node);
            if (!out_replacement.IsNull())
            {
                // A value equal to a grouping expression reads that output whole.
                return AERewriteAction::REPLACE;
            }
        }
        switch (type)
        {
            case AE_NT_VX_LITERAL:
            case AE_NT_VX_INTERVAL_LITERAL:
            case AE_NT_VX_NULL:
            // A CASE's own value, rewritten where the CASE gives it.
            case AE_NT_VX_CASE_VALUE_REF:
            case AE_NT_VX_PARAMETER:
            // Already reads the aggregation's output, so a tree with parts composed earlier can be
            // composed again.
            case AE_NT_VX_PROXY_COLUMN:
                return AERewriteAction::KEEP;
            case AE_NT_VX_VALUE_SUBQUERY:
                RejectUngroupedOuterColumns(in_node);
                return AERewriteAction::KEEP;
            case AE_NT_VX_COLUMN:
                // An outer reference keeps one value while this query runs, so it needs no
                // grouping.
                if (!in_node.GetAsColumn()->IsOuterReference())
                {
                    // Neither grouped nor inside an aggregate: no single value per group.
                    ThrowNonGroupingCol(AEUtils::GetQColString(&in_node));
                }
                return AERewriteAction::KEEP;
            case AE_NT_VX_AGGR_FN:
            case AE_NT_VX_CUSTOM_AGGR_FN:
            {
                // The aggregate is replaced whole and its argument is never visited, which is why
                // b in MAX(b) needs no grouping. A null owner is accepted as belonging to this
                // level; an owner that is another scope is a logic error.
                SharedPtr<AEQueryScope> owner;
                AESemantics::FindUniqueQueryScope(owner, &in_node, false);
                if (!owner.IsNull() && (owner != m_queryScope))
                {
                    KELVO_THROW(SELogicErrorException(SEMakeSourceParams(COMPOSER_UNIT, __LINE__)));
                }
                out_replacement = m_queryScope->AddAggrFunction(AEValueExprPtr(&in_node));
                return AERewriteAction::REPLACE;
            }
            case AE_NT_VX_COUNTSTAR:
                // With no argument there is no owning scope to look for, so the count goes
                // straight to this level.
                out_replacement = m_queryScope->AddAggrFunction(AEValueExprPtr(&in_node));
                return AERewriteAction::REPLACE;
            default:
                if (!IsRebuildableValueKind(type))
                {
                    // This test precedes the copying below, so UPPER('x') or a call over an outer
                    // column stays the original node.
                    if (!ReadsRowsOfThisQuery(in_node))
                    {
                        // A call or CASE over constants, parameters and outer values has one
                        // value per group as it stands.
                        return AERewriteAction::KEEP;
                    }
                    if ((AE_NT_VX_SCALAR_FN == type) || (AE_NT_VX_CAST_FN == type) || (AE_NT_VX_CUSTOM_SCALAR_FN == type))
                    {
                        out_replacement = ComposeCall(in_node);
                        return AERewriteAction::REPLACE;
                    }
                    if ((AE_NT_VX_SEARCHED_CASE == type) || (AE_NT_VX_SIMPLE_CASE == type))
                    {
                        out_replacement = ComposeCase(in_node);
                        return AERewriteAction::REPLACE;
                    }
                    ThrowNonGroupingCol(in_node.GetLogString());
                }
                // Signs, arithmetic and the like are rebuilt by the rewriter, and their operands
                // come back to this method one by one.
                return AERewriteAction::DESCEND;
        }
    }
}
