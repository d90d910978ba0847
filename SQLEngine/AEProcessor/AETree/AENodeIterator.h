#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    class AENode;

    /// Walks the children of one node, first to last; the child count is read once.
    class AENodeIterator
    {
    public:
        /// SEInvalidArgumentException for a null node.
        explicit AENodeIterator(AENode* in_node);

        bool HasMore() const
        {
            return m_index < m_childCount;
        }

        /// The next child (null for an empty slot); SEInvalidOperationException ("GetNext")
        /// past the last.
        AENode* GetNext();

        const AENode* GetNode() const
        {
            return m_parent;
        }

    private:
        std::uint32_t m_childCount;
        std::uint32_t m_index = 0;
        AENode* m_parent;
    };
}
