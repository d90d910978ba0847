#pragma once

#include <cstddef>

namespace Kelvo::SQLEngine
{
    class ETNode;

    /// Steps through the children of one node by index. It does not own the node.
    class ETNodeIterator
    {
    public:
        /// SEInvalidArgumentException for a null node.
        explicit ETNodeIterator(ETNode* in_node);

        bool HasMore() const;

        /// The next child; SEInvalidOperationException ("GetNext") past the last one.
        ETNode* GetNext();

    private:
        std::size_t m_index = 0;
        ETNode* m_node;
    };
}
