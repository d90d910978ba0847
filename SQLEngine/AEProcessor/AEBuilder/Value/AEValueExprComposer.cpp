#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprComposer.h"

#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/DSIExt/SELogicErrorException.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* COMPOSER_UNIT = "AEValueExprComposer.cpp";

        [[noreturn]] void ThrowNonGrouping(const Support::kelvo_wstring& in_text)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_GROUPING_COL), AEMakeTextParams({in_text}));
        }

        bool IsRebuilt(AENodeType in_type)
        {
            switch (in_type)
            {
                case AE_NT_VX_ADD:
                case AE_NT_VX_SUBTRACT:
                case AE_NT_VX_MULTIPLY:
                case AE_NT_VX_DIVIDE:
                case AE_NT_VX_NEGATE:
                case AE_NT_VX_RENAME:
                    return true;
                default:
                    return false;
            }
        }
    }

    AEValueExprPtr AEValueExprComposer::ProxyOfGroupingExpr(const AEValueExpr& in_expr) const
    {
        if (0 == m_queryScope->GetQuerySpecInfo().GetGroupingCount())
        {
            return AEValueExprPtr();
        }
        SharedPtr<AEQueryScope> owner;
        AESemantics::FindUniqueQueryScope(owner, const_cast<AEValueExpr*>(&in_expr), false);
        if (owner != m_queryScope)
        {
            return AEValueExprPtr();
        }
        return m_queryScope->ProxyGroupingExpr(in_expr);
    }

    void AEValueExprComposer::RejectUngroupedOuterColumns(AEValueExpr& in_subquery) const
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
                ThrowNonGrouping(AEUtils::GetQColString(node->GetAsValueExpr()));
            }
        }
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
            composed->AddValue(composer.Compose(AEValueExprPtr(in_list.GetElement(i))));
        }
        return composed;
    }

    AEValueExprPtr AEValueExprComposer::Compose(const AEValueExprPtr& in_expr)
    {
        KELVO_ASSERT(!in_expr.IsNull());
        struct Pending
        {
            AEValueExpr* m_node;
            bool m_operandsComposed;
        };
        std::vector<Pending> pending{{in_expr.Get(), false}};
        std::vector<AEValueExprPtr> values;
        while (!pending.empty())
        {
            const Pending current = pending.back();
            pending.pop_back();
            AEValueExpr& node = *current.m_node;
            const AENodeType type = node.GetNodeType();
            if (current.m_operandsComposed)
            {
                // Rebuild around the rewritten operands; a node none of whose operands changed
                // stays as it is.
                const std::uint32_t count = node.GetChildCount();
                KELVO_ASSERT(values.size() >= count);
                std::vector<AEValueExprPtr> operands(values.end() - count, values.end());
                values.resize(values.size() - count);
                bool changed = false;
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    changed = changed || (operands[i].Get() != node.GetChild(i));
                }
                if (!changed)
                {
                    values.emplace_back(&node);
                }
                else if (AE_NT_VX_NEGATE == type)
                {
                    values.emplace_back(new AENegate(std::move(operands[0])));
                }
                else if (AE_NT_VX_RENAME == type)
                {
                    values.emplace_back(new AERename(std::move(operands[0]), node.GetName()));
                }
                else
                {
                    values.push_back(MakeArithmeticNode(
                        type, static_cast<AEBinaryValueExpr&>(node).GetCoercionHandler(), std::move(operands[0]), std::move(operands[1])));
                }
                continue;
            }
            if (((AE_NT_VX_COLUMN == type) || IsRebuilt(type)) && (AE_NT_VX_RENAME != type))
            {
                AEValueExprPtr grouped = ProxyOfGroupingExpr(node);
                if (!grouped.IsNull())
                {
                    // A value equal to a grouping expression reads that output whole.
                    values.push_back(std::move(grouped));
                    continue;
                }
            }
            switch (type)
            {
                case AE_NT_VX_LITERAL:
                case AE_NT_VX_INTERVAL_LITERAL:
                case AE_NT_VX_NULL:
                case AE_NT_VX_PARAMETER:
                case AE_NT_VX_PROXY_COLUMN:
                    values.emplace_back(&node);
                    break;
                case AE_NT_VX_VALUE_SUBQUERY:
                    RejectUngroupedOuterColumns(node);
                    values.emplace_back(&node);
                    break;
                case AE_NT_VX_COLUMN:
                    if (!node.GetAsColumn()->IsOuterReference())
                    {
                        // Neither grouped nor inside an aggregate: no single value per group.
                        ThrowNonGrouping(AEUtils::GetQColString(&node));
                    }
                    values.emplace_back(&node);
                    break;
                case AE_NT_VX_AGGR_FN:
                case AE_NT_VX_CUSTOM_AGGR_FN:
                {
                    SharedPtr<AEQueryScope> owner;
                    AESemantics::FindUniqueQueryScope(owner, &node, false);
                    if (!owner.IsNull() && (owner != m_queryScope))
                    {
                        KELVO_THROW(SELogicErrorException(SEMakeSourceParams(COMPOSER_UNIT, __LINE__)));
                    }
                    values.emplace_back(m_queryScope->AddAggrFunction(AEValueExprPtr(&node)));
                    break;
                }
                case AE_NT_VX_COUNTSTAR:
                    values.emplace_back(m_queryScope->AddAggrFunction(AEValueExprPtr(&node)));
                    break;
                default:
                    if (!IsRebuilt(type))
                    {
                        ThrowNonGrouping(node.GetLogString());
                    }
                    pending.push_back({&node, true});
                    // Operands are rewritten left to right.
                    for (std::uint32_t i = node.GetChildCount(); i > 0; --i)
                    {
                        pending.push_back({node.GetChild(i - 1)->GetAsValueExpr(), false});
                    }
                    break;
            }
        }
        KELVO_ASSERT(1 == values.size());
        return std::move(values.back());
    }
}
