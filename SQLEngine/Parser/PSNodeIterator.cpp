/*
 * Hands out a node's children by index, keeping just the node's pointer and the next index, so the
 * node must outlive the iterator.
 */
#include "SQLEngine/Parser/PSNodeIterator.h"

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* NODE_ITERATOR_UNIT = "PSNodeIterator";
    }

    PSNodeIterator::PSNodeIterator(const PSParseNode* in_node) : m_node(in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(NODE_ITERATOR_UNIT);
        }
    }

    bool PSNodeIterator::HasMore() const
    {
        // The count is asked anew on each call, so children appended during the walk are visited
        // too.
        return m_index < m_node->GetChildCount();
    }

    PSParseNode* PSNodeIterator::GetNext()
    {
        if (!HasMore())
        {
            PS_THROW_INVALID_OPR("GetNext", NODE_ITERATOR_UNIT);
        }
        return m_node->GetChild(m_index++);
    }
}
