/*
 * Walks a whole statement, stops at each aggregate node and swaps qualifying COUNT entries of its
 * aggregation list for new count-star nodes. The test for what qualifies only reads the entry; the
 * loop does the replacing, so a list without such an entry is left as it was.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEValueExprSimplifier.h"

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// COUNT(literal) counts the rows, as COUNT(*) does. COUNT(DISTINCT literal) counts at
        /// most one value and stays.
        bool IsCountOfLiteral(const AEValueExpr* in_value)
        {
            if (AE_NT_VX_AGGR_FN != in_value->GetNodeType())
            {
                return false;
            }
            const AEAggrFunction* function = in_value->GetAsAggrFunction();
            // COUNT(5) passes all four tests, while SUM(5), COUNT(DISTINCT 5) and COUNT(col) each
            // fail one. The operand is checked for null before its node type is read.
            return (SE_FUNCT_COUNT == function->GetAggrFnId()) && (SE_SQ_ALL == function->GetSetQuantifier()) &&
                   (nullptr != function->GetOperand()) && (AE_NT_VX_LITERAL == function->GetOperand()->GetNodeType());
        }
    }

    void AEValueExprSimplifier::Optimize(AEStatement* in_statement)
    {
        KELVO_ASSERT(in_statement);
        AETreeWalker walker(in_statement);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_RX_AGGREGATE != node->GetNodeType())
            {
                continue;
            }
            // The static_cast relies on the node type check above. The list may be null, which the
            // loop condition tests before asking for its size.
            AEValueList* list = static_cast<AEAggregate*>(node->GetAsRelationalExpr())->GetAggregateList();
            for (std::size_t i = 0; (nullptr != list) && (i < list->GetSize()); ++i)
            {
                if (IsCountOfLiteral(list->GetElement(i)))
                {
                    // One entry replaces one entry at the same index, so the loop can go on with
                    // the next.
                    list->ReplaceNode(i, AEValueExprPtr(new AECountStarAggrFunction()));
                }
            }
        }
    }
}
