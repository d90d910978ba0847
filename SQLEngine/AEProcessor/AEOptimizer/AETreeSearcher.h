#pragma once

#include <set>

namespace Kelvo::SQLEngine
{
    class AENode;
    class AERelationalExpr;

    /// Questions about the relations of a subtree.
    class AETreeSearcher
    {
    public:
        /// Every relational expression in the subtree, in_root included, ordered by address:
        /// a rewrite that must be repeatable iterates the tree, not this set.
        static std::set<AERelationalExpr*> GetAllRelationsInSubtree(AENode* in_root);

        /// Whether a column or proxy column in the subtree reads in_relationalExpr.
        static bool IsRelationReferencedInSubTree(const AERelationalExpr* in_relationalExpr, AENode* in_subtree);
    };
}
