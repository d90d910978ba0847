/*
 * Helpers for rewrites that stay inside one query block. Some find the block's root or fetch an
 * operand as a table. The two column rewrites serve to put one relation in the place of another:
 * they collect the matching nodes of the block, leaving out the old relation's own subtree, then
 * redirect those that refer to that relation. Relations are compared by address, so the old one
 * must still be in the tree when these run.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"

#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* OPTIMIZER_UTILS_UNIT = "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils";

        /// The nodes of kind in_type in the query block of in_oldRelation, outside its own
        /// subtree, collected before any of them is changed.
        std::vector<AENode*> CollectInBlockOutside(AERelationalExpr* in_oldRelation, AENodeType in_type)
        {
            // The search starts at the parent because the old relation may itself be a sub-query.
            // AEFindQueryRoot would then return that very node, and the enclosing block, where its
            // columns are read, would be missed. Without a parent the walk begins at the relation
            // itself, which is skipped.
            AENode* start = (nullptr == in_oldRelation->GetParent()) ? in_oldRelation : in_oldRelation->GetParent();
            std::vector<AENode*> found;
            AETreeWalker walker(AEFindQueryRoot(start));
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (node == in_oldRelation)
                {
                    // Columns inside the old relation are part of its own definition and keep what
                    // they refer to. No other subtree is skipped here, nested sub-queries
                    // included.
                    walker.SkipCurSubTree();
                    continue;
                }
                if (node->GetNodeType() == in_type)
                {
                    found.push_back(node);
                }
            }
            return found;
        }
    }

    bool IsSubQuery(const AENode* in_node)
    {
        KELVO_ASSERT(in_node);
        const AENodeType type = in_node->GetNodeType();
        return (AE_NT_RX_SUBQUERY == type) || (AE_NT_VX_VALUE_SUBQUERY == type);
    }

    AENode* AEFindQueryRoot(AENode* in_node)
    {
        KELVO_ASSERT(in_node);
        AENode* node = in_node;
        // The test includes in_node itself, so a sub-query is its own root. For a column under a
        // selection under an AESubQuery that a join reads, the climb ends at the AESubQuery and
        // never reaches the join.
        while ((nullptr != node->GetParent()) && !IsSubQuery(node))
        {
            node = node->GetParent();
        }
        return node;
    }

    AETable* AEGetAsTable(AERelationalExpr* in_node)
    {
        KELVO_ASSERT(in_node);
        // This test is what makes the static_cast below valid.
        if (AE_NT_RX_TABLE != in_node->GetNodeType())
        {
            PS_THROW_INVALID_ARG(OPTIMIZER_UTILS_UNIT);
        }
        return static_cast<AETable*>(in_node);
    }

    AETable* AEGetLeftOperandAsTable(AERelationalExpr* in_node)
    {
        KELVO_ASSERT(in_node);
        // The operand must be the table itself; a selection over a table is refused with the same
        // exception.
        return AEGetAsTable(in_node->GetAsBinaryRelationalExpr()->GetLeftOperand());
    }

    AETable* AEGetRightOperandAsTable(AERelationalExpr* in_node)
    {
        KELVO_ASSERT(in_node);
        return AEGetAsTable(in_node->GetAsBinaryRelationalExpr()->GetRightOperand());
    }

    Support::SharedPtr<DSIExtResultSet> AEGetLeftOperandTable(AERelationalExpr* in_node)
    {
        return AEGetLeftOperandAsTable(in_node)->GetTable();
    }

    Support::SharedPtr<DSIExtResultSet> AEGetRightOperandTable(AERelationalExpr* in_node)
    {
        return AEGetRightOperandAsTable(in_node)->GetTable();
    }

    void AEReplaceProxyColumns(AERelationalExpr* in_oldRelation, AENamedRelationalExpr* in_newRelation)
    {
        KELVO_ASSERT(in_oldRelation);
        KELVO_ASSERT(in_newRelation);
        // Replacing a proxy column deletes it, which could pull the node from under a walker still
        // standing on it. The loop therefore runs over a finished list.
        for (AENode* node : CollectInBlockOutside(in_oldRelation, AE_NT_VX_PROXY_COLUMN))
        {
            AEProxyColumn* proxy = node->GetAsValueExpr()->GetAsProxyColumn();
            if (proxy->GetRelationalExpr() != in_oldRelation)
            {
                continue;
            }
            // The proxy column is released with the pointer ReplaceValueExpr hands back.
            AETreeManipulator::ReplaceValueExpr(proxy, AEValueExprPtr(new AEColumn(in_newRelation, proxy->GetColumnNum())));
        }
    }

    void AEUpdateColumns(AENamedRelationalExpr* in_oldRelation, AENamedRelationalExpr* in_newRelation)
    {
        KELVO_ASSERT(in_oldRelation);
        KELVO_ASSERT(in_newRelation);
        for (AENode* node : CollectInBlockOutside(in_oldRelation, AE_NT_VX_COLUMN))
        {
            AEColumn* column = node->GetAsValueExpr()->GetAsColumn();
            if (column->GetNamedRelationalExpr() == in_oldRelation)
            {
                // The column is changed in place, so pointers to it stay valid, unlike those to a
                // replaced proxy. Its number is kept: column 2 of the old relation becomes column
                // 2 of the new one.
                column->SetNamedRelationalExpr(in_newRelation);
            }
        }
    }
}
