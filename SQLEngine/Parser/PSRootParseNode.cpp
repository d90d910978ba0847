#include "SQLEngine/Parser/PSRootParseNode.h"

#include <algorithm>
#include <iterator>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        template <typename TNodes>
        void AssertHeld(const PSParseNode& in_rootNode, const TNodes& in_nodes)
        {
            KELVO_ASSERT(
                in_nodes.end() !=
                std::find_if(in_nodes.begin(), in_nodes.end(),
                             [&in_rootNode](const std::unique_ptr<PSParseNode>& in_node)
                             { return in_node.get() == &in_rootNode; }));
        }
    }

    PSRootParseNode::PSRootParseNode(PSParseNode& in_rootNode, PSParseNodeList& in_parseNodeCollection) :
        m_rootNode(&in_rootNode)
    {
        AssertHeld(in_rootNode, in_parseNodeCollection);
        m_parseNodeCollection.swap(in_parseNodeCollection);
    }

    PSRootParseNode::PSRootParseNode(
        PSParseNode& in_rootNode,
        std::vector<std::unique_ptr<PSParseNode>>& in_parseNodeCollection) :
        m_rootNode(&in_rootNode)
    {
        AssertHeld(in_rootNode, in_parseNodeCollection);
        m_parseNodeCollection.assign(
            std::make_move_iterator(in_parseNodeCollection.begin()), std::make_move_iterator(in_parseNodeCollection.end()));
        in_parseNodeCollection.clear();
    }

    PSRootParseNode::~PSRootParseNode() = default;
}
