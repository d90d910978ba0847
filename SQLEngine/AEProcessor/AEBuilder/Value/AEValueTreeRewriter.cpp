#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueTreeRewriter.h"

#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* REWRITER_UNIT = "AEValueTreeRewriter.cpp";

        /// The node rebuilt over its rewritten operands; the node itself when none changed.
        AEValueExprPtr Rebuild(AEValueExpr& in_node, std::vector<AEValueExprPtr> in_operands)
        {
            bool changed = false;
            for (std::uint32_t i = 0; i < in_operands.size(); ++i)
            {
                changed = changed || (in_operands[i].Get() != in_node.GetChild(i));
            }
            if (!changed)
            {
                return AEValueExprPtr(&in_node);
            }
            switch (in_node.GetNodeType())
            {
                case AE_NT_VX_NEGATE:
                    return AEValueExprPtr(new AENegate(std::move(in_operands[0])));
                case AE_NT_VX_RENAME:
                    return AEValueExprPtr(new AERename(std::move(in_operands[0]), in_node.GetName()));
                default:
                {
                    AEValueExprPtr rebuilt = MakeArithmeticNode(
                        in_node.GetNodeType(),
                        static_cast<AEBinaryValueExpr&>(in_node).GetCoercionHandler(),
                        std::move(in_operands[0]),
                        std::move(in_operands[1]));
                    if (AE_NT_VX_ADD == in_node.GetNodeType())
                    {
                        static_cast<AEAdd*>(rebuilt.Get())->SetConcatenation(
                            static_cast<AEAdd&>(in_node).IsConcatenation());
                    }
                    return rebuilt;
                }
            }
        }
    }

    void ThrowNonGroupingCol(const Support::kelvo_wstring& in_text)
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_GROUPING_COL), AEMakeTextParams({in_text}));
    }

    bool IsRebuildableValueKind(AENodeType in_type)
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

    AEValueExprPtr RewriteValueTree(const AEValueExprPtr& in_root, const AERewriteDecision& in_decide)
    {
        KELVO_ASSERT(!in_root.IsNull());
        struct Pending
        {
            AEValueExpr* m_node;
            bool m_operandsRewritten;
        };
        std::vector<Pending> pending{{in_root.Get(), false}};
        std::vector<AEValueExprPtr> values;
        while (!pending.empty())
        {
            const Pending current = pending.back();
            pending.pop_back();
            AEValueExpr& node = *current.m_node;
            if (current.m_operandsRewritten)
            {
                const std::uint32_t count = node.GetChildCount();
                KELVO_ASSERT(values.size() >= count);
                std::vector<AEValueExprPtr> operands(values.end() - count, values.end());
                values.resize(values.size() - count);
                values.push_back(Rebuild(node, std::move(operands)));
                continue;
            }
            AEValueExprPtr replacement;
            switch (in_decide(node, replacement))
            {
                case AERewriteAction::KEEP:
                    values.emplace_back(&node);
                    break;
                case AERewriteAction::REPLACE:
                    KELVO_ASSERT(!replacement.IsNull());
                    values.push_back(std::move(replacement));
                    break;
                case AERewriteAction::DESCEND:
                    if (!IsRebuildableValueKind(node.GetNodeType()))
                    {
                        PS_THROW_INVALID_OPR("RewriteValueTree", REWRITER_UNIT);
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
