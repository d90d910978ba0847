/*
 * Walks a subtree by keeping one node ready ahead of the caller and a stack of child iterators for
 * the ancestors that may have children left.
 */
#include "SQLEngine/Parser/PSTreeWalker.h"

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* TREE_WALKER_UNIT = "PSTreeWalker";
    }

    PSTreeWalker::PSTreeWalker(PSParseNode* in_startNode) : m_next(in_startNode)
    {
        if (nullptr == in_startNode)
        {
            PS_THROW_INVALID_ARG(TREE_WALKER_UNIT);
        }
    }

    PSParseNode* PSTreeWalker::GetNext()
    {
        if (nullptr == m_next)
        {
            PS_THROW_INVALID_OPR("GetNext", TREE_WALKER_UNIT);
        }
        PSParseNode* result = m_next;
        if (0 != result->GetChildCount())
        {
            m_stack.emplace_back(result);
        }
        // Say B (with child D) and C lie under A: returning D pops B's spent iterator and A's
        // yields C. An empty stack leaves null, which ends the walk.
        m_next = nullptr;
        while (!m_stack.empty())
        {
            PSNodeIterator& top = m_stack.back();
            if (top.HasMore())
            {
                m_next = top.GetNext();
                break;
            }
            m_stack.pop_back();
        }
        return result;
    }
}
