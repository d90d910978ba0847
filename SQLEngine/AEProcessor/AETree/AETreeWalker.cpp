/*
 * Steps through a tree with an explicit stack of child iterators in place of recursion. The walker
 * stays one node ahead: m_next is already found when GetNext hands out m_current, which is why
 * HasMore is a plain null test. The stack holds the iterators of the ancestors of m_next, so its
 * size is also the depth of that node. AECollectNodesWithHeldExprs builds on the walker and starts
 * a further walk for each expression a TOP node holds.
 */
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* TREE_WALKER_UNIT = "AETreeWalker";
    }

    AETreeWalker::AETreeWalker(AENode* in_root) : m_next(in_root)
    {
        if (nullptr == in_root)
        {
            PS_THROW_INVALID_ARG(TREE_WALKER_UNIT);
        }
    }

    AENode* AETreeWalker::GetNext()
    {
        if (nullptr == m_next)
        {
            PS_THROW_INVALID_OPR("GetNext", TREE_WALKER_UNIT);
        }
        m_current = m_next;
        // Pushed before FindNext runs, so the node's own children come before its siblings. A leaf
        // gets no iterator.
        if (0 < m_current->GetChildCount())
        {
            m_stack.emplace_back(m_current);
        }
        FindNext();
        return m_current;
    }

    std::uint32_t AETreeWalker::GetNextLevel() const
    {
        if (nullptr == m_next)
        {
            PS_THROW_INVALID_OPR("GetNextLevel", TREE_WALKER_UNIT);
        }
        return static_cast<std::uint32_t>(m_stack.size());
    }

    void AETreeWalker::SkipCurSubTree()
    {
        if (nullptr == m_current)
        {
            PS_THROW_INVALID_OPR("SkipCurSubTree", TREE_WALKER_UNIT);
        }
        // The current node is on top only while one of its children is next. For a leaf, or a node
        // whose child slots are all empty, there is nothing to skip, and a second call in a row
        // changes nothing either.
        if (!m_stack.empty() && (m_stack.back().GetNode() == m_current))
        {
            m_stack.pop_back();
            if ((nullptr != m_next) && (m_next->GetParent() == m_current))
            {
                FindNext();
            }
        }
    }

    void AETreeWalker::FindNext()
    {
        m_next = nullptr;
        // An exhausted iterator is popped only when the next node is sought, so a last child still
        // counts its parent in GetNextLevel. Null children are passed over, and an empty stack
        // leaves m_next null, which ends the walk.
        while (!m_stack.empty())
        {
            AENodeIterator& top = m_stack.back();
            if (!top.HasMore())
            {
                m_stack.pop_back();
                continue;
            }
            AENode* child = top.GetNext();
            if (nullptr != child)
            {
                m_next = child;
                return;
            }
        }
    }

    std::vector<AENode*> AECollectNodesWithHeldExprs(AENode* in_root)
    {
        std::vector<AENode*> nodes;
        // Roots still to be walked. Held expressions wait here until the current walk ends, so
        // their nodes follow the whole tree in the result, and a TOP inside a held expression is
        // found in turn.
        std::vector<AENode*> roots{in_root};
        while (!roots.empty())
        {
            AENode* root = roots.back();
            roots.pop_back();
            AETreeWalker walker(root);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                nodes.push_back(node);
                if (AE_NT_RX_TOP == node->GetNodeType())
                {
                    const AETop* top = node->GetAsRelationalExpr()->GetAsTop();
                    for (AEValueExpr* held : {top->GetSkipExpr(), top->GetRowCountExpr()})
                    {
                        if (nullptr != held)
                        {
                            roots.push_back(held);
                        }
                    }
                }
            }
        }
        return nodes;
    }
}
