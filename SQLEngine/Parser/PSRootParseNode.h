#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    /// The result of one parse: the statement's top node and every node the parse created,
    /// which the root owns. Nodes held by two parents, or taken out of their parent, are
    /// deleted once, with the root.
    class PSRootParseNode
    {
    public:
        /// Takes the collection over (it is left empty). The top node must be in it
        /// (assertion).
        PSRootParseNode(PSParseNode& in_rootNode, std::vector<std::unique_ptr<PSParseNode>>& in_parseNodeCollection);

        PSRootParseNode(const PSRootParseNode&) = delete;
        PSRootParseNode& operator=(const PSRootParseNode&) = delete;

        ~PSRootParseNode();

        PSParseNode* GetRootNode() const
        {
            return m_rootNode;
        }

        /// How many nodes the root owns.
        std::size_t GetNodeCount() const
        {
            return m_parseNodeCollection.size();
        }

    private:
        PSParseNode* m_rootNode;
        std::vector<std::unique_ptr<PSParseNode>> m_parseNodeCollection;
    };
}
