#pragma once

#include <cstdint>
#include <set>

#include "SQLEngine/AEProcessor/AETree/AENodeType.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class AERelationalExpr;

    /// Relations compared by identity.
    using AERelationSet = std::set<const AERelationalExpr*>;

    /// Bits of AEClassifyReferences.
    inline constexpr std::uint32_t AE_REFERENCES_LEFT = 1;
    inline constexpr std::uint32_t AE_REFERENCES_RIGHT = 2;

    // Searches of a subtree in pre-order, the root included, stopping at the first hit. They
    // walk without recursion, so the depth of a tree costs no stack.

    /// Whether some node of the subtree has the kind.
    bool SubtreeContainsNodeType(AENodeType in_type, AENode* in_root);

    /// in_node when it is the root or lies below it; null otherwise.
    AENode* FindNodeInSubtree(AENode* in_root, const AENode* in_node);

    /// Whether a column of the subtree belongs to one of the relations (a column by its named
    /// relation, a proxy column by the relation it refers to).
    bool SubtreeReferencesRelations(const AERelationSet& in_relations, AENode* in_root);

    /// Where an expression over a join belongs: AE_REFERENCES_LEFT when it references the left
    /// side's relations, AE_REFERENCES_RIGHT the right side's, both or neither.
    std::uint32_t AEClassifyReferences(const AERelationSet& in_left, const AERelationSet& in_right, AENode* in_root);
}
