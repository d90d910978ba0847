#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprOuterRefProcessor.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    AEValueExprOuterRefProcessor::AEValueExprOuterRefProcessor(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(in_scope)
    {
        KELVO_ASSERT(!m_queryScope.IsNull());
    }

    AEValueExprPtr AEValueExprOuterRefProcessor::Process(const AEValueExprPtr& in_expr, const SharedPtr<AEQueryScope>& in_scope)
    {
        return AEValueExprOuterRefProcessor(in_scope).Process(in_expr);
    }

    std::unique_ptr<AEValueList> AEValueExprOuterRefProcessor::Process(std::unique_ptr<AEValueList> in_list, const SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(in_list);
        AEValueExprOuterRefProcessor processor(in_scope);
        std::unique_ptr<AEValueList> processed;
        for (std::size_t i = 0; i < in_list->GetSize(); ++i)
        {
            KELVO_ASSERT(in_list->GetElement(i));
            const AEValueExprPtr item(in_list->GetElement(i));
            AEValueExprPtr rewritten = processor.Process(item);
            if (!processed && (rewritten.Get() != item.Get()))
            {
                // The first item that changes: the items before it are copied as they are.
                processed = std::make_unique<AEValueList>();
                processed->ReserveValues(in_list->GetSize());
                for (std::size_t kept = 0; kept < i; ++kept)
                {
                    processed->AddValue(AEValueExprPtr(in_list->GetElement(kept)));
                }
            }
            if (processed)
            {
                processed->AddValue(std::move(rewritten));
            }
        }
        return processed ? std::move(processed) : std::move(in_list);
    }

    AEValueExprPtr AEValueExprOuterRefProcessor::Process(const AEValueExprPtr& in_expr)
    {
        KELVO_ASSERT(!in_expr.IsNull());
        if (!NeedsRewrite(*in_expr))
        {
            return in_expr;
        }
        return RewriteValueTree(
            in_expr, [this](AEValueExpr& in_node, AEValueExprPtr& out_replacement) { return Decide(in_node, out_replacement); });
    }

    bool AEValueExprOuterRefProcessor::IsGroupedForOuterRefs(const SharedPtr<AEQueryScope>& in_scope) const
    {
        if (in_scope.IsNull() || (in_scope == m_queryScope))
        {
            return false;
        }
        const std::int32_t clause = in_scope->GetCurrentClause();
        return (AE_QS_HAVING == clause) || ((AE_QS_SELECT_LIST == clause) && in_scope->HasAggregation());
    }

    bool AEValueExprOuterRefProcessor::TakesOuterAggregates(const SharedPtr<AEQueryScope>& in_scope) const
    {
        if (in_scope.IsNull() || (in_scope == m_queryScope))
        {
            return false;
        }
        const std::int32_t clause = in_scope->GetCurrentClause();
        return (AE_QS_HAVING == clause) || (AE_QS_SELECT_LIST == clause);
    }

    bool AEValueExprOuterRefProcessor::NeedsRewrite(AEValueExpr& in_expr) const
    {
        AETreeWalker walker(&in_expr);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            const AENodeType type = node->GetNodeType();
            if ((AE_NT_RX_SUBQUERY == type) || (AE_NT_VX_VALUE_SUBQUERY == type))
            {
                // A subquery's own values were rewritten when it was built.
                walker.SkipCurSubTree();
                continue;
            }
            // Aggregates of an outer query read its columns, so looking at columns finds both.
            if ((AE_NT_VX_COLUMN == type) &&
                TakesOuterAggregates(node->GetAsValueExpr()->GetAsColumn()->GetColumnInfo().GetQueryScopeResolved()))
            {
                return true;
            }
        }
        return false;
    }

    bool AEValueExprOuterRefProcessor::CreateEquivalent(AEValueExpr& in_expr, AEValueExprPtr& out_proxy) const
    {
        SharedPtr<AEQueryScope> owner;
        AESemantics::FindUniqueQueryScope(owner, &in_expr, false);
        if (!IsGroupedForOuterRefs(owner))
        {
            return false;
        }
        out_proxy = owner->ProxyGroupingExpr(in_expr);
        return !out_proxy.IsNull();
    }

    AERewriteAction AEValueExprOuterRefProcessor::Decide(AEValueExpr& in_node, AEValueExprPtr& out_replacement)
    {
        const AENodeType type = in_node.GetNodeType();
        switch (type)
        {
            case AE_NT_VX_LITERAL:
            case AE_NT_VX_INTERVAL_LITERAL:
            case AE_NT_VX_NULL:
            // A CASE's own value, rewritten where the CASE gives it.
            case AE_NT_VX_CASE_VALUE_REF:
            case AE_NT_VX_PARAMETER:
            case AE_NT_VX_COUNTSTAR:
            case AE_NT_VX_VALUE_SUBQUERY:
            case AE_NT_VX_PROXY_COLUMN:
                return AERewriteAction::KEEP;
            case AE_NT_VX_COLUMN:
            {
                const SharedPtr<AEQueryScope> resolved = in_node.GetAsColumn()->GetColumnInfo().GetQueryScopeResolved();
                KELVO_ASSERT(!resolved.IsNull());
                if (!IsGroupedForOuterRefs(resolved))
                {
                    return AERewriteAction::KEEP;
                }
                out_replacement = resolved->ProxyGroupingExpr(in_node);
                if (out_replacement.IsNull())
                {
                    // The enclosing query has no single value of the column per group.
                    ThrowNonGroupingCol(AEUtils::GetQColString(&in_node));
                }
                return AERewriteAction::REPLACE;
            }
            case AE_NT_VX_AGGR_FN:
            case AE_NT_VX_CUSTOM_AGGR_FN:
            {
                SharedPtr<AEQueryScope> owner;
                AESemantics::FindUniqueQueryScope(owner, &in_node, true);
                if (owner.IsNull() || (owner == m_queryScope))
                {
                    // An aggregate of this query: its operand reads this query's rows.
                    return AERewriteAction::KEEP;
                }
                KELVO_ASSERT((AE_QS_HAVING == owner->GetCurrentClause()) || (AE_QS_SELECT_LIST == owner->GetCurrentClause()));
                out_replacement = owner->AddAggrFunction(AEValueExprPtr(&in_node));
                return AERewriteAction::REPLACE;
            }
            case AE_NT_VX_RENAME:
                return AERewriteAction::DESCEND;
            default:
                if (CreateEquivalent(in_node, out_replacement))
                {
                    return AERewriteAction::REPLACE;
                }
                if (!IsRebuildableValueKind(type))
                {
                    if (!NeedsRewrite(in_node))
                    {
                        // A call or CASE reading nothing of a grouped enclosing query stays.
                        return AERewriteAction::KEEP;
                    }
                    ThrowNonGroupingCol(in_node.GetLogString());
                }
                return AERewriteAction::DESCEND;
        }
    }
}
