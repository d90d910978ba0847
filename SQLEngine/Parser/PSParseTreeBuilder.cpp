#include "SQLEngine/Parser/PSParseTreeBuilder.h"

#include <algorithm>

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    PSParseTreeBuilder::~PSParseTreeBuilder() = default;

    std::unique_ptr<PSParseNode> PSParseTreeBuilder::Release(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            return nullptr;
        }
        if (PSNodeArena::IsArenaNode(*in_node))
        {
            // Deleting it leaves it to the arena.
            return std::unique_ptr<PSParseNode>(in_node);
        }
        const auto found = std::find_if(
            m_heapNodes.rbegin(), m_heapNodes.rend(),
            [in_node](const std::unique_ptr<PSParseNode>& in_held) { return in_held.get() == in_node; });
        if (m_heapNodes.rend() == found)
        {
            return nullptr;
        }
        return std::move(*found);
    }

    void PSParseTreeBuilder::Add(std::unique_ptr<PSParseNode> in_toAdd)
    {
        KELVO_ASSERT(in_toAdd);
        m_heapNodes.push_back(std::move(in_toAdd));
    }

    std::unique_ptr<PSRootParseNode> PSParseTreeBuilder::Build()
    {
        Parse();
        if (nullptr == m_rootNode)
        {
            return nullptr;
        }
        auto root = std::make_unique<PSRootParseNode>(*m_rootNode, std::move(m_arena), std::move(m_heapNodes));
        m_rootNode = nullptr;
        return root;
    }

    PSNestedParseTreeBuilder::PSNestedParseTreeBuilder(
        PSAbstractParseTreeBuilder& in_parentBuilder,
        DSI::IConnection* in_connection,
        PSLimitChecker& in_limitChecker,
        const Support::kelvo_wstring& in_sqlText) :
        PSAbstractParseTreeBuilder(in_connection, in_limitChecker, in_sqlText),
        m_parentBuilder(in_parentBuilder)
    {
    }

    std::unique_ptr<PSParseNode> PSNestedParseTreeBuilder::Release(PSParseNode* in_node)
    {
        return m_parentBuilder.Release(in_node);
    }

    void PSNestedParseTreeBuilder::Add(std::unique_ptr<PSParseNode> in_toAdd)
    {
        m_parentBuilder.Add(std::move(in_toAdd));
    }
}
