/*
 * Hands out a node's children in index order. The count read in the constructor fixes the end of
 * the walk, so HasMore never asks the node again; a child added later is not reached.
 */
#include "SQLEngine/AEProcessor/AETree/AENodeIterator.h"

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* NODE_ITERATOR_UNIT = "AENodeIterator";

        AENode* CheckedNode(AENode* in_node)
        {
            if (nullptr == in_node)
            {
                PS_THROW_INVALID_ARG(NODE_ITERATOR_UNIT);
            }
            return in_node;
        }
    }

    // CheckedNode runs in the initializer of m_childCount, the first member declared, so a null
    // node is refused before GetChildCount is called on it.
    AENodeIterator::AENodeIterator(AENode* in_node)
        : m_childCount(CheckedNode(in_node)->GetChildCount()), m_parent(in_node)
    {
    }

    AENode* AENodeIterator::GetNext()
    {
        if (!HasMore())
        {
            PS_THROW_INVALID_OPR("GetNext", NODE_ITERATOR_UNIT);
        }
        AENode* result = m_parent->GetChild(m_index);
        ++m_index;
        KELVO_ASSERT((nullptr == result) || (result->GetParent() == m_parent));
        return result;
    }
}
