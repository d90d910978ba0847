#include "SQLEngine/Parser/PSRootParseNode.h"

#include <algorithm>
#include <iterator>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        template <typename TNodes>
        bool IsHeld(const PSParseNode& in_rootNode, const TNodes& in_nodes)
        {
            return in_nodes.end() !=
                   std::find_if(in_nodes.begin(), in_nodes.end(),
                                [&in_rootNode](const std::unique_ptr<PSParseNode>& in_node)
                                { return in_node.get() == &in_rootNode; });
        }

        /// Every node of the collection, which is left empty; the top node must be one.
        template <typename TNodes>
        std::vector<std::unique_ptr<PSParseNode>> TakeAll(const PSParseNode& in_rootNode, TNodes& io_nodes)
        {
            KELVO_ASSERT(IsHeld(in_rootNode, io_nodes));
            std::vector<std::unique_ptr<PSParseNode>> nodes(
                std::make_move_iterator(io_nodes.begin()), std::make_move_iterator(io_nodes.end()));
            io_nodes.clear();
            return nodes;
        }
    }

    PSRootParseNode::PSRootParseNode(PSParseNode& in_rootNode, PSNodeArena&& in_arena) :
        m_rootNode(&in_rootNode),
        m_arena(std::move(in_arena))
    {
        // A parse's arena holds only the nodes of that parse: a top node made in an arena is
        // taken to be this one's.
        KELVO_ASSERT(PSNodeArena::IsArenaNode(in_rootNode));
    }

    PSRootParseNode::PSRootParseNode(PSParseNode& in_rootNode, PSParseNodeList& in_parseNodeCollection) :
        m_rootNode(&in_rootNode),
        m_heapNodes(TakeAll(in_rootNode, in_parseNodeCollection))
    {
    }

    PSRootParseNode::PSRootParseNode(
        PSParseNode& in_rootNode,
        std::vector<std::unique_ptr<PSParseNode>>& in_parseNodeCollection) :
        m_rootNode(&in_rootNode),
        m_heapNodes(TakeAll(in_rootNode, in_parseNodeCollection))
    {
    }

    PSRootParseNode::~PSRootParseNode() = default;
}
