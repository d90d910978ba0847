#pragma once

#include <deque>

#include "SQLEngine/Parser/PSNodeIterator.h"

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// Visits a subtree in pre-order, children left to right, the start node first. Null
    /// nodes are visited like any leaf.
    class PSTreeWalker
    {
    public:
        /// SEInvalidArgumentException for a null start node.
        explicit PSTreeWalker(PSParseNode* in_startNode);

        bool HasMore() const
        {
            return nullptr != m_next;
        }

        /// The next node; SEInvalidOperationException ("GetNext") after the last.
        PSParseNode* GetNext();

    private:
        std::deque<PSNodeIterator> m_stack;
        PSParseNode* m_next;
    };
}
