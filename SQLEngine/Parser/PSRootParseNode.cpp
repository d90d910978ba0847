#include "SQLEngine/Parser/PSRootParseNode.h"

#include <algorithm>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    PSRootParseNode::PSRootParseNode(
        PSParseNode& in_rootNode,
        std::vector<std::unique_ptr<PSParseNode>>& in_parseNodeCollection) :
        m_rootNode(&in_rootNode)
    {
        KELVO_ASSERT(
            in_parseNodeCollection.end() !=
            std::find_if(in_parseNodeCollection.begin(), in_parseNodeCollection.end(),
                         [&in_rootNode](const std::unique_ptr<PSParseNode>& in_node)
                         { return in_node.get() == &in_rootNode; }));
        m_parseNodeCollection.swap(in_parseNodeCollection);
    }

    PSRootParseNode::~PSRootParseNode() = default;
}
