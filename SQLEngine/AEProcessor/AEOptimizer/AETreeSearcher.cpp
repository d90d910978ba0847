/*
 * Walks a subtree node by node with AETreeWalker to collect its relational expressions or to look
 * for a column that reads a given one. Both searches keep their state in locals and hand back or
 * compare plain node pointers, so ownership stays with the tree.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"

#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    std::set<AERelationalExpr*> AETreeSearcher::GetAllRelationsInSubtree(AENode* in_root)
    {
        KELVO_ASSERT(in_root);
        std::set<AERelationalExpr*> relations;
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (node->IsRelationalExpr())
            {
                relations.insert(node->GetAsRelationalExpr());
            }
        }
        return relations;
    }

    bool AETreeSearcher::IsRelationReferencedInSubTree(const AERelationalExpr* in_relationalExpr, AENode* in_subtree)
    {
        KELVO_ASSERT(in_relationalExpr);
        KELVO_ASSERT(in_subtree);
        AETreeWalker walker(in_subtree);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            const AENodeType type = node->GetNodeType();
            // The node type is tested first, so the casts run only on a column. Relations are
            // compared by address: a column bound to another node for the same table does not
            // match. The first match ends the walk.
            if ((AE_NT_VX_COLUMN == type) && (node->GetAsValueExpr()->GetAsColumn()->GetNamedRelationalExpr() == in_relationalExpr))
            {
                return true;
            }
            if ((AE_NT_VX_PROXY_COLUMN == type) && (node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr() == in_relationalExpr))
            {
                return true;
            }
        }
        return false;
    }
}
