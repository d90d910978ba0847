/*
 * Walks one node's direct children by index, without descending further, and defines
 * ETNode::GetChildIterator, which starts such a walk.
 */
#include "SQLEngine/Executor/ETree/ETNodeIterator.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNode.h"

namespace Kelvo::SQLEngine
{
    ETNodeIterator::ETNodeIterator(ETNode* in_node) : m_node(in_node)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
    }

    bool ETNodeIterator::HasMore() const
    {
        return m_index < m_node->GetChildCount();
    }

    ETNode* ETNodeIterator::GetNext()
    {
        if (!HasMore())
        {
            SETHROW_INVALID_OPR("GetNext");
        }
        // The index advances before GetChild runs, so a child whose fetch throws is skipped by the
        // next call.
        return m_node->GetChild(m_index++);
    }

    ETNodeIterator ETNode::GetChildIterator()
    {
        return ETNodeIterator(this);
    }
}
