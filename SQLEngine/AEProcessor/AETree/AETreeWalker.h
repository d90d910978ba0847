#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENodeIterator.h"

namespace Kelvo::SQLEngine
{
    class AENode;

    /// Walks a subtree in pre-order without recursion, the root first, skipping empty child
    /// slots; the depth of a tree is bounded by memory, not by the call stack.
    class AETreeWalker
    {
    public:
        /// SEInvalidArgumentException for a null root.
        explicit AETreeWalker(AENode* in_root);

        bool HasMore() const
        {
            return nullptr != m_next;
        }

        /// The next node; SEInvalidOperationException ("GetNext") once the walk is over.
        AENode* GetNext();

        /// The depth of the node the next GetNext returns (the root is at 0);
        /// SEInvalidOperationException ("GetNextLevel") once the walk is over.
        std::uint32_t GetNextLevel() const;

        /// The walk does not descend below the node GetNext returned last;
        /// SEInvalidOperationException ("SkipCurSubTree") before the first GetNext.
        void SkipCurSubTree();

    private:
        void FindNext();

        std::deque<AENodeIterator> m_stack;
        AENode* m_current = nullptr;
        AENode* m_next;
    };

    /// Every node under in_root in pre-order, and also the subtrees a node holds outside its
    /// children (the skip and row count of TOP), which execution links and copied references
    /// reach too; no recursion.
    std::vector<AENode*> AECollectNodesWithHeldExprs(AENode* in_root);
}
