#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    /// The nodes of one parse, in the order they were made. Held in fixed blocks rather than
    /// one array: a statement of a million nodes never reallocates and copies its whole list,
    /// and a short one asks the allocator for no large block.
    using PSParseNodeList = std::deque<std::unique_ptr<PSParseNode>>;

    /// The result of one parse: the statement's top node and every node the parse created,
    /// which the root owns. Nodes held by two parents, or taken out of their parent, are
    /// deleted once, with the root.
    class PSRootParseNode
    {
    public:
        /// Takes the collection over (it is left empty). The top node must be in it
        /// (assertion).
        PSRootParseNode(PSParseNode& in_rootNode, PSParseNodeList& in_parseNodeCollection);

        /// The same from nodes made by hand into a vector.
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
        PSParseNodeList m_parseNodeCollection;
    };
}
