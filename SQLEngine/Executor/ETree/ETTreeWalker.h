#pragma once

#include <cstddef>
#include <deque>

#include "SQLEngine/Executor/ETree/ETNodeIterator.h"

namespace Kelvo::SQLEngine
{
    class ETNode;

    /// Walks a subtree in pre-order, children left to right, without recursion: the depth of a
    /// tree costs heap, not stack. It owns neither the tree nor its nodes.
    class ETTreeWalker
    {
    public:
        /// SEInvalidArgumentException for a null root.
        explicit ETTreeWalker(ETNode* in_root);

        bool HasMore() const
        {
            return nullptr != m_next;
        }

        /// The depth of the node the next GetNext returns (the root is 0);
        /// SEInvalidOperationException ("GetNextLevel") once the walk is over.
        std::size_t GetNextLevel() const;

        /// SEInvalidOperationException ("GetNext") once the walk is over.
        ETNode* GetNext();

    private:
        std::deque<ETNodeIterator> m_stack;
        ETNode* m_next;
    };
}
