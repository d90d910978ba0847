#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "SQLEngine/Parser/PSParseNode.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    /// Blocks of the parser from this size on are mapped from the system by the parser itself.
    /// Were they the C heap's, their release at the end of a large statement would teach the
    /// heap to serve blocks of that size from its own memory from then on, which it cannot give
    /// back: the later stages of the statement would then grow the process by what it keeps.
    inline constexpr std::size_t PS_MAPPED_BYTES = 128 * 1024;

    /// in_size bytes of zeroed pages mapped from the system; null when none were granted.
    void* PSMapPages(std::size_t in_size) noexcept;

    /// Gives back pages PSMapPages mapped, of the size they were asked with.
    void PSUnmapPages(void* in_pages, std::size_t in_size) noexcept;

    /// The memory of one parse tree: its nodes and the texts they point to, carved out of a
    /// few growing blocks, so that a statement's hundreds of nodes cost no allocation each and
    /// go in one teardown that frees no node by itself. Nodes are destroyed (never freed one
    /// by one) when the arena goes, without recursion however deep the tree.
    ///
    /// Only the nodes that hold something to release are visited then: each block keeps a
    /// chain of those. A node that starts with nothing to release (most interior nodes, the
    /// null and flag nodes, a name still in its lexed bytes, a short literal) stays off the
    /// chain, its slot pointing to its block instead, and joins the chain through that block
    /// once it takes a text or a list of its own.
    ///
    /// A node made here is marked as such: deleting it through a pointer (a unique_ptr handed
    /// out by a builder's Release) does nothing, since the arena still destroys it.
    class PSNodeArena
    {
    public:
        PSNodeArena() noexcept = default;

        /// Takes every node and block of the other arena, which is left empty. Inline, as the
        /// teardown of an empty arena is: a statement's tree moves its arena twice.
        PSNodeArena(PSNodeArena&& in_other) noexcept :
            m_block(std::exchange(in_other.m_block, nullptr)),
            m_next(std::exchange(in_other.m_next, nullptr)),
            m_end(std::exchange(in_other.m_end, nullptr)),
            m_nodeCount(std::exchange(in_other.m_nodeCount, 0)),
            m_reservedBytes(std::exchange(in_other.m_reservedBytes, 0)),
            m_null(std::exchange(in_other.m_null, nullptr))
        {
        }

        PSNodeArena& operator=(PSNodeArena&&) = delete;
        PSNodeArena(const PSNodeArena&) = delete;
        PSNodeArena& operator=(const PSNodeArena&) = delete;

        ~PSNodeArena()
        {
            Clear();
        }

        /// Gives an arena without a block (assertion) its first block from those the thread
        /// keeps, when it keeps one (nothing otherwise: the first allocation then takes a
        /// block as usual). The common SELECT's reader starts so, and none of its allocations
        /// then takes the road of a new block.
        void StartInKeptBlock() noexcept;

        /// Destroys every node and frees every block; the arena is empty and usable again.
        /// Inline for an arena that has no block (a tree's builder after the root took its
        /// nodes, a statement's token texts that all went into the tree): nothing to do then.
        void Clear() noexcept
        {
            if (nullptr != m_block)
            {
                ClearBlocks();
            }
        }

        /// Puts a node of an arena that had nothing to release on its block's chain, so the
        /// teardown destroys it; once per node, when it first takes something to release.
        static void KeepForTeardown(PSParseNode& io_node) noexcept;

        /// The arena's null node, made on the first call: a null node holds nothing and no
        /// operation changes it, so every omitted element of the arena's tree can be the
        /// same node. std::bad_alloc when memory ran out.
        PSParseNode& SharedNull()
        {
            return (nullptr != m_null) ? *m_null : MakeSharedNull();
        }

        /// Whether the node was made in an arena (any arena).
        static bool IsArenaNode(const PSParseNode& in_node)
        {
            return in_node.m_inArena;
        }

        /// A node of the class made in the arena; std::bad_alloc when memory ran out, and what
        /// the node's constructor throws (the memory it took then stays unused until the
        /// arena goes).
        template <typename TNode, typename... TArgs>
        TNode* Make(TArgs&&... in_args)
        {
            char* memory = static_cast<char*>(Allocate(NodeBytes<TNode>()));
            return MakeAt<TNode>(memory, std::forward<TArgs>(in_args)...);
        }

        /// The bytes a node of the class takes in the arena, its slot with it.
        template <typename TNode>
        static constexpr std::size_t NodeBytes()
        {
            return RoundUp(sizeof(Slot) + sizeof(TNode));
        }

        /// Room for nodes of in_bytes together (the sum of their NodeBytes), made by MakeAt
        /// one after another: a run of nodes then takes one test of the block's room. Null
        /// when the newest block has not that much room left (the nodes are then to be made
        /// one by one, and the block is left as Make leaves it).
        char* TakeRoomForNodes(std::size_t in_bytes) noexcept
        {
            if (static_cast<std::size_t>(m_end - m_next) < in_bytes)
            {
                return nullptr;
            }
            char* const room = m_next;
            m_next += in_bytes;
            return room;
        }

        /// A node of the class made at io_memory (room Allocate or TakeRoomForNodes gave, of
        /// at least its NodeBytes), which is moved past it; what the node's constructor throws.
        template <typename TNode, typename... TArgs>
        TNode* MakeAt(char*& io_memory, TArgs&&... in_args)
        {
            static_assert(alignof(TNode) <= NODE_ALIGNMENT, "a node needs no more than a pointer's alignment");
            TNode* const node = ::new (io_memory + sizeof(Slot)) TNode(std::forward<TArgs>(in_args)...);
            // The teardown finds each node right after its slot: a node class deriving from
            // more than the node base would break that.
            KELVO_ASSERT(static_cast<void*>(static_cast<PSParseNode*>(node)) == static_cast<void*>(node));
            Link(reinterpret_cast<Slot*>(io_memory), node);
            io_memory += NodeBytes<TNode>();
            return node;
        }

        /// A NUL-terminated copy of the bytes that lives as long as the arena; std::bad_alloc
        /// when memory ran out.
        std::string_view CopyText(std::string_view in_text)
        {
            return std::string_view(CopyChars(in_text), in_text.size());
        }

        /// CopyText's copy, writable. The scanner copies most words with this: it stays
        /// inline.
        char* CopyChars(std::string_view in_text)
        {
            char* const copy = static_cast<char*>(Allocate(in_text.size() + 1));
            std::memcpy(copy, in_text.data(), in_text.size());
            copy[in_text.size()] = '\0';
            return copy;
        }

        /// CopyChars for a text that at least eight bytes can be read from (a token of the
        /// scanner's buffer, which ends in padding): a shorter one's bytes move as one word,
        /// without a call to copy memory (the bytes past its NUL are the copy's rounding).
        char* CopyCharsOfPaddedText(std::string_view in_text)
        {
            if (in_text.size() >= PADDED_WORD_BYTES)
            {
                return CopyChars(in_text);
            }
            return PutPaddedWord(static_cast<char*>(Allocate(PADDED_WORD_BYTES)), in_text);
        }

        /// CopyCharsOfPaddedText of a text of fewer than sixteen bytes (from whose start sixteen
        /// may be read when it has eight or more), when the newest block has the room: the copy
        /// then makes no call, and takes the room CopyCharsOfPaddedText takes. Null (nothing
        /// taken) when the block has not the room.
        char* TryCopyShortPaddedText(std::string_view in_text) noexcept
        {
            KELVO_ASSERT(in_text.size() < 2 * PADDED_WORD_BYTES);
            const bool isLong = (in_text.size() >= PADDED_WORD_BYTES);
            char* const room = TakeRoomForNodes(isLong ? (2 * PADDED_WORD_BYTES) : PADDED_WORD_BYTES);
            if (nullptr == room)
            {
                return nullptr;
            }
            if (isLong)
            {
                std::memcpy(room + PADDED_WORD_BYTES, in_text.data() + PADDED_WORD_BYTES, PADDED_WORD_BYTES);
            }
            return PutPaddedWord(room, in_text);
        }

        /// TryCopyShortPaddedText of a text of fewer than eight bytes after which none may be
        /// read (a NUL-terminated copy in the room CopyChars takes for it), byte by byte.
        char* TryCopyShortText(std::string_view in_text) noexcept
        {
            KELVO_ASSERT(in_text.size() < PADDED_WORD_BYTES);
            char* const room = TakeRoomForNodes(PADDED_WORD_BYTES);
            if (nullptr == room)
            {
                return nullptr;
            }
            for (std::size_t i = 0; i < in_text.size(); ++i)
            {
                room[i] = in_text[i];
            }
            room[in_text.size()] = '\0';
            return room;
        }

        /// Whether the bytes lie in what the arena's newest block handed out (false for any
        /// other memory, and for an older block's): such bytes live as long as the arena.
        bool IsInNewestBlock(const char* in_bytes) const noexcept
        {
            const auto* const start = reinterpret_cast<const char*>(m_block);
            return (nullptr != m_block) && (std::less_equal<const char*>()(start, in_bytes)) &&
                   (std::less<const char*>()(in_bytes, m_next));
        }

        /// in_size zero bytes that live as long as the arena; std::bad_alloc when memory ran out.
        char* AllocateZeroed(std::size_t in_size);

        /// in_size bytes (not cleared), aligned for pointers, that live as long as the arena;
        /// std::bad_alloc when memory ran out.
        void* AllocateBytes(std::size_t in_size)
        {
            return Allocate(in_size);
        }

        /// How many nodes the arena holds.
        std::size_t GetNodeCount() const
        {
            return m_nodeCount;
        }

        /// Bytes of the blocks the arena took from the allocator.
        std::size_t GetReservedBytes() const
        {
            return m_reservedBytes;
        }

        /// The bytes of an arena's first block, the blocks a thread keeps between parses.
        static constexpr std::size_t FIRST_BLOCK_SIZE = 16 * 1024;

    private:
        /// A root made in its arena keeps the arena's one block itself in its teardown.
        friend class PSRootParseNode;

        static constexpr std::size_t NODE_ALIGNMENT = alignof(void*);

        /// The bytes a short text of a padded buffer moves as at once.
        static constexpr std::size_t PADDED_WORD_BYTES = sizeof(std::uint64_t);
        static_assert(PADDED_WORD_BYTES % NODE_ALIGNMENT == 0, "a short text's copy takes whole units of the arena");

        /// The text's first PADDED_WORD_BYTES bytes (a short text's and those after it) at
        /// io_copy, its NUL after the text.
        static char* PutPaddedWord(char* io_copy, std::string_view in_text) noexcept
        {
            std::memcpy(io_copy, in_text.data(), PADDED_WORD_BYTES);
            io_copy[in_text.size()] = '\0';
            return io_copy;
        }

        struct Block;

        /// The word before each node: on its block's chain, the slot of the node linked
        /// before it; off the chain, its block.
        union Slot
        {
            Slot* m_previous;
            Block* m_block;
        };

        /// The header of a block. Blocks never move, so a node off the chain finds its
        /// block's chain however the arena was moved since.
        struct Block
        {
            Block* m_previous;
            std::size_t m_size;
            /// The last node of the block that holds something to release; null for none.
            Slot* m_lastSlot;
        };

        static constexpr std::size_t RoundUp(std::size_t in_size)
        {
            return (in_size + NODE_ALIGNMENT - 1) & ~(NODE_ALIGNMENT - 1);
        }

        /// in_size bytes aligned for any node: from the present block while it has room (what
        /// nearly every node and text of a statement takes), else from a new one.
        void* Allocate(std::size_t in_size)
        {
            const std::size_t size = RoundUp((0 == in_size) ? 1 : in_size);
            if (static_cast<std::size_t>(m_end - m_next) >= size)
            {
                void* const memory = m_next;
                m_next += size;
                return memory;
            }
            return AllocateInNewBlock(size);
        }

        PSParseNode& MakeSharedNull();

        /// Clear for an arena with blocks.
        void ClearBlocks() noexcept;

        /// Bytes of a size already rounded up, from a new block.
        void* AllocateInNewBlock(std::size_t in_size);

        /// Makes the block of in_size bytes the newest, its room all free.
        void UseBlock(Block* io_block, std::size_t in_size) noexcept;

        /// Called with the memory the node was just made in. The newest block is taken as the
        /// node's own; any block of this arena would do, since the teardown walks every chain.
        void Link(Slot* io_slot, PSParseNode* io_node) noexcept
        {
            io_node->m_inArena = true;
            if (io_node->m_nothingToRelease)
            {
                io_slot->m_block = m_block;
            }
            else
            {
                io_slot->m_previous = m_block->m_lastSlot;
                m_block->m_lastSlot = io_slot;
            }
            ++m_nodeCount;
        }

        Block* m_block = nullptr;
        char* m_next = nullptr;
        char* m_end = nullptr;
        std::size_t m_nodeCount = 0;
        std::size_t m_reservedBytes = 0;
        PSParseNode* m_null = nullptr;
    };
}
