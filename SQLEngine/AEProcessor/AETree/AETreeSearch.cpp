/*
 * Answers questions about a subtree by running one walk and a different test for each question.
 * FindFirst owns the loop: it takes nodes from an AETreeWalker until a predicate accepts one, and
 * the public functions turn that node, or null, into their result. Each call builds its own
 * walker, so no state is left between searches. A null root is not an empty tree here: the
 * walker's constructor throws for it.
 */
#include "SQLEngine/AEProcessor/AETree/AETreeSearch.h"

#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The first node of the subtree the predicate accepts; null when none.
        template <typename TPredicate>
        AENode* FindFirst(AENode* in_root, TPredicate in_accepts)
        {
            AETreeWalker walker(in_root);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (in_accepts(node))
                {
                    return node;
                }
            }
            return nullptr;
        }
    }

    bool SubtreeContainsNodeType(AENodeType in_type, AENode* in_root)
    {
        return nullptr != FindFirst(in_root, [in_type](const AENode* in_node) { return in_node->GetNodeType() == in_type; });
    }

    AENode* FindNodeInSubtree(AENode* in_root, const AENode* in_node)
    {
        return FindFirst(in_root, [in_node](const AENode* in_candidate) { return in_candidate == in_node; });
    }

    bool SubtreeReferencesRelations(const AERelationSet& in_relations, AENode* in_root)
    {
        // The node type is tested before the casts, so other kinds never reach them. A column
        // whose relation is null matches only if the set itself holds null.
        const auto references = [&in_relations](AENode* in_node) {
            const AERelationalExpr* relation = nullptr;
            switch (in_node->GetNodeType())
            {
                case AE_NT_VX_COLUMN:
                    relation = in_node->GetAsValueExpr()->GetAsColumn()->GetNamedRelationalExpr();
                    break;
                case AE_NT_VX_PROXY_COLUMN:
                    relation = in_node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr();
                    break;
                default:
                    return false;
            }
            return in_relations.end() != in_relations.find(relation);
        };
        return nullptr != FindFirst(in_root, references);
    }

    // Walks the subtree once per side and joins the answers as bits. With a in the left set and b
    // in the right, a.x = b.y gives 1 | 2 = 3, a.x = 5 gives 1, and a constant gives 0. An empty
    // set never sets its bit.
    std::uint32_t AEClassifyReferences(const AERelationSet& in_left, const AERelationSet& in_right, AENode* in_root)
    {
        std::uint32_t classification = 0;
        if (SubtreeReferencesRelations(in_left, in_root))
        {
            classification |= AE_REFERENCES_LEFT;
        }
        if (SubtreeReferencesRelations(in_right, in_root))
        {
            classification |= AE_REFERENCES_RIGHT;
        }
        return classification;
    }
}
