#include "SQLEngine/Executor/Materializer/HHInfoCreator.h"

#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    HHInfoCreator::HHInfoCreator(const HHScreeningContext& in_screen, std::vector<AEValueExpr*>& out_leftKeys,
                                 std::vector<AEValueExpr*>& out_rightKeys, std::vector<AEComparison*>& out_comparisons) :
        m_screen(in_screen),
        m_leftKeys(out_leftKeys),
        m_rightKeys(out_rightKeys),
        m_comparisons(out_comparisons)
    {
    }

    void HHInfoCreator::CreateHHInfo(AENode* in_leftOperand, AENode* in_rightOperand, AEBooleanExpr* in_joinCondition,
                                     const HHScreeningContext& in_screen, std::vector<AEValueExpr*>& out_leftKeys,
                                     std::vector<AEValueExpr*>& out_rightKeys, std::vector<AEComparison*>& out_comparisons)
    {
        HHInfoCreator creator(in_screen, out_leftKeys, out_rightKeys, out_comparisons);
        LocateTableExpressions(in_leftOperand, creator.m_leftRelations);
        LocateTableExpressions(in_rightOperand, creator.m_rightRelations);
        out_leftKeys.clear();
        out_rightKeys.clear();
        out_comparisons.clear();
        creator.ProcessJoinCondition(in_joinCondition);
    }

    void HHInfoCreator::LocateTableExpressions(AENode* in_operand, std::set<const AERelationalExpr*>& out_relations)
    {
        KELVO_ASSERT_MSG(in_operand, "in_operand");
        AETreeWalker walker(in_operand);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            switch (node->GetNodeType())
            {
                case AE_NT_RX_CROSSJOIN:
                case AE_NT_RX_JOIN:
                case AE_NT_RX_SUBQUERY:
                case AE_NT_RX_TABLE:
                    out_relations.insert(node->GetAsRelationalExpr());
                    break;
                default:
                    break;
            }
        }
    }

    void HHInfoCreator::ProcessJoinCondition(AEBooleanExpr* in_condition)
    {
        std::vector<AEBooleanExpr*> pending{in_condition};
        while (!pending.empty())
        {
            AEBooleanExpr* node = pending.back();
            pending.pop_back();
            if (nullptr == node)
            {
                continue;
            }
            const std::int32_t type = node->GetNodeType();
            if (AE_NT_BX_AND == type)
            {
                AEAnd* asAnd = node->GetAsAnd();
                KELVO_ASSERT_MSG(asAnd->GetLeftOperand() && asAnd->GetRightOperand(),
                                 "asAnd.GetLeftOperand() && asAnd.GetRightOperand()");
                pending.push_back(asAnd->GetLeftOperand());
                pending.push_back(asAnd->GetRightOperand());
            }
            else if (AE_NT_BX_COMPARISON == type)
            {
                ProcessComparison(*node->GetAsComparison());
            }
            else if ((type < 0) || (type > 10))
            {
                SETHROW_INVALID_OPR("ProcessJoinCondition");
            }
            // The other predicates (OR, NOT, IN, LIKE ...) never yield keys.
        }
    }

    std::uint32_t HHInfoCreator::ReferenceMask(AEValueExpr& in_value) const
    {
        const Support::SqlTypeMetadata* metadata = in_value.GetMetadata();
        if ((nullptr == metadata) || metadata->IsLOBType())
        {
            return 0;
        }
        if (!m_screen || !m_screen(in_value))
        {
            return 0;
        }
        std::uint32_t mask = 0;
        for (const auto& [relations, bit] : {std::make_pair(&m_leftRelations, REFERENCES_LEFT),
                                              std::make_pair(&m_rightRelations, REFERENCES_RIGHT)})
        {
            AETreeWalker walker(&in_value);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                const AERelationalExpr* relation = nullptr;
                if (AE_NT_VX_COLUMN == node->GetNodeType())
                {
                    relation = node->GetAsValueExpr()->GetAsColumn()->GetNamedRelationalExpr();
                }
                else if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    relation = node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr();
                }
                if ((nullptr != relation) && (0 != relations->count(relation)))
                {
                    mask |= bit;
                    break;
                }
            }
        }
        return mask;
    }

    void HHInfoCreator::ProcessComparison(AEComparison& in_comparison)
    {
        if (SE_COMP_EQ != in_comparison.GetComparisonType())
        {
            return;
        }
        AEValueList* leftList = in_comparison.GetLeftOperand();
        AEValueList* rightList = in_comparison.GetRightOperand();
        if ((0 == leftList->GetChildCount()) || (0 == rightList->GetChildCount()))
        {
            return;
        }
        AEValueExpr* leftValue = leftList->GetChild(0)->GetAsValueExpr();
        AEValueExpr* rightValue = rightList->GetChild(0)->GetAsValueExpr();
        const std::uint32_t leftSideRefs = ReferenceMask(*leftValue);
        const std::uint32_t rightSideRefs = ReferenceMask(*rightValue);
        if ((0 == leftSideRefs) || (0 == rightSideRefs) || (0 != (leftSideRefs & rightSideRefs)))
        {
            return;
        }
        if (0 != (rightSideRefs & REFERENCES_RIGHT))
        {
            m_leftKeys.push_back(leftValue);
            m_rightKeys.push_back(rightValue);
        }
        else
        {
            KELVO_ASSERT_MSG(leftSideRefs & REFERENCES_RIGHT, "leftSideRefs & REFERENCES_RIGHT");
            m_leftKeys.push_back(rightValue);
            m_rightKeys.push_back(leftValue);
        }
        m_comparisons.push_back(&in_comparison);
    }
}
