#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    /// Nodes made one by one on the heap, in the order they were made.
    using PSParseNodeList = std::deque<std::unique_ptr<PSParseNode>>;

    /// The result of one parse: the statement's top node and every node the parse created,
    /// which the root owns. Nodes held by two parents, or taken out of their parent, are
    /// deleted once, with the root.
    class PSRootParseNode
    {
    public:
        /// Takes over the arena of a parse (it is left empty). The top node must be one of its
        /// nodes (assertion). Inline, as MakeInArena is: every statement's tree is made so.
        PSRootParseNode(PSParseNode& in_rootNode, PSNodeArena&& in_arena) :
            m_rootNode(&in_rootNode),
            m_arena(std::move(in_arena))
        {
            // A parse's arena holds only the nodes of that parse: a top node made in an arena is
            // taken to be this one's.
            KELVO_ASSERT(PSNodeArena::IsArenaNode(in_rootNode));
        }

        /// The same from nodes made by hand: takes the collection over (it is left empty).
        PSRootParseNode(PSParseNode& in_rootNode, PSParseNodeList& in_parseNodeCollection);

        /// The same from nodes made by hand into a vector.
        PSRootParseNode(PSParseNode& in_rootNode, std::vector<std::unique_ptr<PSParseNode>>& in_parseNodeCollection);

        PSRootParseNode(const PSRootParseNode&) = delete;
        PSRootParseNode& operator=(const PSRootParseNode&) = delete;

        /// Inline: a statement's root is torn down by its operator delete, with the arena's
        /// blocks.
        ~PSRootParseNode() = default;

        /// The root of a parse's arena (taken over as the constructor does), made in the room
        /// the arena's newest block has left when there is some: a statement's tree then
        /// costs no allocation of its own. Else on the heap; std::bad_alloc when memory ran out.
        static std::unique_ptr<PSRootParseNode> MakeInArena(PSParseNode& in_rootNode, PSNodeArena&& in_arena)
        {
            static_assert(0 == sizeof(PSRootParseNode) % alignof(void*), "the arena's room stays aligned after a root");
            void* const room = in_arena.TakeRoomForNodes(sizeof(PSRootParseNode));
            if (nullptr == room)
            {
                return MakeOnHeap(in_rootNode, std::move(in_arena));
            }
            // Nothing below throws: the room taken is the arena's either way.
            auto* const root = ::new (room) PSRootParseNode(in_rootNode, std::move(in_arena));
            root->m_isInOwnArena = true;
            return std::unique_ptr<PSRootParseNode>(root);
        }

        /// A root on the heap, as the global operator makes one (the pair of the operator
        /// below).
        static void* operator new(std::size_t in_size);

        /// Destroys a root, whichever way it was made: one in its arena's room goes with the
        /// arena's blocks, after everything else it holds.
        void operator delete(PSRootParseNode* in_root, std::destroying_delete_t) noexcept;

        PSParseNode* GetRootNode() const
        {
            return m_rootNode;
        }

        /// How many nodes the root owns.
        std::size_t GetNodeCount() const
        {
            return m_arena.GetNodeCount() + m_heapNodes.size();
        }

        /// The stack the stages after the parser need to walk what is built from this tree
        /// (at most: measured at the parse), in bytes; 0 until the parser sets it.
        std::size_t GetLaterStackBytes() const
        {
            return m_laterStackBytes;
        }

        void SetLaterStackBytes(std::size_t in_bytes)
        {
            m_laterStackBytes = in_bytes;
        }

        /// Bytes the tree's arena took from the allocator (nodes made by hand not counted).
        std::size_t GetArenaBytes() const
        {
            return m_arena.GetReservedBytes();
        }

    private:
        /// The teardown of any root but the usual statement's (see operator delete). Out of
        /// line: the usual one then runs through few lines.
        [[gnu::noinline, gnu::cold]] static void DeleteRoot(PSRootParseNode* in_root) noexcept;

        /// MakeInArena's root when the arena's newest block has no room left for it.
        static std::unique_ptr<PSRootParseNode> MakeOnHeap(PSParseNode& in_rootNode, PSNodeArena&& in_arena);

        PSParseNode* m_rootNode;
        PSNodeArena m_arena;
        std::vector<std::unique_ptr<PSParseNode>> m_heapNodes;
        std::size_t m_laterStackBytes = 0;
        /// Whether the root lies in one of its arena's blocks (MakeInArena).
        bool m_isInOwnArena = false;
    };
}
