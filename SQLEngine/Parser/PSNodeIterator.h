#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// Walks the children of one node, first to last.
    class PSNodeIterator
    {
    public:
        /// SEInvalidArgumentException for a null node.
        explicit PSNodeIterator(const PSParseNode* in_node);

        bool HasMore() const;

        /// The next child; SEInvalidOperationException ("GetNext") past the last.
        PSParseNode* GetNext();

    private:
        std::uint32_t m_index = 0;
        const PSParseNode* m_node;
    };
}
