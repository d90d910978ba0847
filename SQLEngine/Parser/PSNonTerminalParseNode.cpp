/*
 * Keeps an interior node's child pointers in one of three places: inside the node, in an array of
 * the arena, or in an array the node owns. Reserve moves the list from one to the next as it
 * grows, and m_ownsChildren records whether the destructor has an array to release. MakeAt and
 * MakeWithArrayAt build a node with its children in one go, while the Try methods report a lack of
 * memory as false and the Add methods throw. The list holds plain pointers and does not own the
 * children; only a clone does, through m_ownedClones.
 */
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSSharedTexts.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* NON_TERMINAL_UNIT = "PSNonTerminalParseNode";

        /// A node of a kind outside the kinds' range: the constructor's refusal, made out of
        /// line so that the usual node's steps hold no cleanup for a constructor that throws.
        [[gnu::noinline, gnu::cold]] PSNonTerminalParseNode* MakeOfBadKindAt(PSNodeArena& io_arena, char* in_room, std::int32_t in_ntType)
        {
            return io_arena.MakeAt<PSNonTerminalParseNode>(in_room, in_ntType);
        }

        std::size_t ChildrenBytes(std::uint32_t in_capacity)
        {
            return static_cast<std::size_t>(in_capacity) * sizeof(PSParseNode*);
        }

        /// std::bad_alloc when memory ran out.
        PSParseNode** AllocateChildren(std::uint32_t in_capacity)
        {
            const std::size_t bytes = ChildrenBytes(in_capacity);
            // A large list's array is mapped like the arena's large blocks, for the same reason.
            if (bytes < PS_MAPPED_BYTES)
            {
                return new PSParseNode*[in_capacity];
            }
            void* const mapped = PSMapPages(bytes);
            if (nullptr == mapped)
            {
                KELVO_THROW(std::bad_alloc());
            }
            return static_cast<PSParseNode**>(mapped);
        }

        // The byte count decides the way of release again, so in_capacity must be the capacity the
        // array was allocated with, not the number of children in use. With 8-byte pointers, 16383
        // entries are 131064 bytes and go to delete[], while 16384 are 131072 and are unmapped.
        void FreeChildren(PSParseNode** in_children, std::uint32_t in_capacity) noexcept
        {
            const std::size_t bytes = ChildrenBytes(in_capacity);
            if (bytes < PS_MAPPED_BYTES)
            {
                delete[] in_children;
            }
            else
            {
                PSUnmapPages(in_children, bytes);
            }
        }

    }

    // A large VALUES or IN list is mostly these nodes: their size is the tree's memory.
    static_assert(sizeof(PSNonTerminalParseNode) <= 80, "an interior node fits in 80 bytes");

    void PSNonTerminalParseNode::ThrowInvalidKind()
    {
        PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
    }

    PSNonTerminalParseNode::~PSNonTerminalParseNode()
    {
        // Children inside the node or in an arena array need no release here: the first go with
        // the node, the second with the arena.
        if (m_ownsChildren)
        {
            FreeChildren(m_children, m_capacity);
        }
    }

    void PSNonTerminalParseNode::Reserve(std::uint32_t in_capacity, PSNodeArena* io_arena)
    {
        if (in_capacity <= m_capacity)
        {
            return;
        }
        // At least doubles, so that appending one by one copies little: a capacity of 8 asked for
        // 9 becomes 16, and asked for 40 becomes 40. Above half of UINT32_MAX doubling would wrap
        // round to a smaller number, so the capacity goes straight to the maximum.
        const std::uint32_t capacity = std::max(in_capacity, (m_capacity > (UINT32_MAX / 2)) ? UINT32_MAX : (m_capacity * 2));
        // The grown capacity is tested here, not the requested one, so a list can leave the arena
        // before its child count passes ARENA_CHILD_COUNT.
        const bool isInArena = (nullptr != io_arena) && (capacity <= ARENA_CHILD_COUNT);
        // An array of the arena lives as long as the tree: the one it replaces stays there.
        PSParseNode** const grown = isInArena ? static_cast<PSParseNode**>(io_arena->AllocateBytes(ChildrenBytes(capacity)))
                                              : AllocateChildren(capacity);
        if (0 != m_childCount)
        {
            std::copy(m_children, m_children + m_childCount, grown);
        }
        // The old array goes only after its pointers are copied, and with the old m_capacity,
        // which is why the fields change below. An allocation that throws above leaves the node as
        // it was.
        if (m_ownsChildren)
        {
            FreeChildren(m_children, m_capacity);
        }
        m_ownsChildren = !isInArena;
        m_children = grown;
        m_capacity = capacity;
        // The arena's teardown visits only nodes known to hold something to release; without this
        // call the owned array of an arena node would leak.
        if (m_ownsChildren)
        {
            TakesSomethingToRelease();
        }
    }

    PSNonTerminalParseNode* PSNonTerminalParseNode::MakeAt(
        PSNodeArena& io_arena, char* in_room, std::int32_t in_ntType, PSParseNode* const* in_children, std::uint32_t in_count)
    {
        if (in_count > INLINE_CHILD_COUNT)
        {
            return MakeWithArrayAt(io_arena, in_room, in_ntType, in_children, in_count);
        }
        // The constructor's own test, made first: past it the constructor cannot throw.
        if ((in_ntType < 0) || (in_ntType >= PS_NT_COUNT_OF_KINDS)) [[unlikely]]
        {
            return MakeOfBadKindAt(io_arena, in_room, in_ntType);
        }
        // in_room is a copy of the caller's pointer, so the advance MakeAt makes past the node is
        // not seen by the caller.
        PSNonTerminalParseNode* const node = io_arena.MakeAt<PSNonTerminalParseNode>(in_room, in_ntType);
        // The few children written without a loop: a statement makes most of its nodes here.
        PSParseNode** const children = node->m_inlineChildren;
        // Each case falls into the one below: a count of 3 writes entries 2, 1 and 0. A count
        // above 4 would copy nothing and still be stored, so INLINE_CHILD_COUNT must not exceed
        // the cases here.
        switch (in_count)
        {
            case 4:
                children[3] = in_children[3];
                [[fallthrough]];
            case 3:
                children[2] = in_children[2];
                [[fallthrough]];
            case 2:
                children[1] = in_children[1];
                [[fallthrough]];
            case 1:
                children[0] = in_children[0];
                [[fallthrough]];
            default:
                break;
        }
        node->m_childCount = in_count;
        return node;
    }

    PSNonTerminalParseNode* PSNonTerminalParseNode::MakeWithArrayAt(
        PSNodeArena& io_arena, char* in_room, std::int32_t in_ntType, PSParseNode* const* in_children, std::uint32_t in_count)
    {
        KELVO_ASSERT((in_count > INLINE_CHILD_COUNT) && (in_count <= ARENA_CHILD_COUNT));
        PSNonTerminalParseNode* const node = io_arena.MakeAt<PSNonTerminalParseNode>(in_room, in_ntType);
        // An array of the arena, of the size Reserve gives a node of that many.
        const std::uint32_t capacity = std::max(in_count, 2 * INLINE_CHILD_COUNT);
        // May open a new block, which leaves the node valid since blocks never move.
        // m_ownsChildren is not set, as the array belongs to the arena.
        node->m_children = static_cast<PSParseNode**>(io_arena.AllocateBytes(ChildrenBytes(capacity)));
        node->m_capacity = capacity;
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            node->m_children[i] = in_children[i];
        }
        node->m_childCount = in_count;
        return node;
    }

    // Fills a node that has no children yet. False means that it already had some or that memory
    // ran out, and its children are then unchanged. The pointers are stored without a test for
    // null, which AddChild does make.
    bool PSNonTerminalParseNode::TryAssign(PSParseNode* const* in_children, std::uint32_t in_count, PSNodeArena& io_arena) noexcept
    {
        if (0 != m_childCount)
        {
            return false;
        }
        try
        {
            Reserve(in_count, &io_arena);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        // A few children (a SELECT's seven): copied one by one, not through a call to copy memory.
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            m_children[i] = in_children[i];
        }
        m_childCount = in_count;
        return true;
    }

    bool PSNonTerminalParseNode::TryAppendGrowing(PSParseNode* in_child, PSNodeArena* io_arena) noexcept
    {
        // Without this test the count plus one would wrap to 0, Reserve would find that small
        // enough, and the write below would land past the array.
        if (UINT32_MAX == m_childCount)
        {
            return false;
        }
        try
        {
            Reserve(m_childCount + 1, io_arena);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        m_children[m_childCount++] = in_child;
        return true;
    }

    void PSNonTerminalParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitNonTerminalParseNode(this);
    }

    void PSNonTerminalParseNode::AddChild(PSParseNode* in_child)
    {
        if ((nullptr == in_child) || (UINT32_MAX == m_childCount))
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        Reserve(m_childCount + 1);
        m_children[m_childCount++] = in_child;
    }

    void PSNonTerminalParseNode::AddChildren(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        const std::uint32_t count = in_node->GetChildCount();
        // Written as a subtraction because the sum of the two counts could wrap and pass the test.
        if (count > (UINT32_MAX - m_childCount))
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        // Room for the most that can be added. Null children and those of type PS_DT_NULL are
        // skipped below, so a node with 5 children, 2 of them such, adds 3 and leaves 2 entries
        // spare.
        Reserve(m_childCount + count);
        // Written past the present children and counted at the end, so a failure leaves this
        // node's children unchanged.
        std::uint32_t added = m_childCount;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            PSParseNode* child = in_node->GetChild(i);
            if ((nullptr != child) && (PS_DT_NULL != child->GetDataType()))
            {
                m_children[added++] = child;
            }
        }
        m_childCount = added;
    }

    PSParseNode* PSNonTerminalParseNode::GetChild(std::uint32_t in_index) const
    {
        if (in_index >= m_childCount)
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        return m_children[in_index];
    }

    void PSNonTerminalParseNode::SetChild(std::uint32_t in_index, PSParseNode* in_child)
    {
        if (in_index >= m_childCount)
        {
            PS_THROW_INVALID_ARG(NON_TERMINAL_UNIT);
        }
        m_children[in_index] = in_child;
    }

    PSParseNode* PSNonTerminalParseNode::TakeChild(std::uint32_t in_index)
    {
        if (in_index >= m_childCount)
        {
            KELVO_THROW(std::out_of_range("TakeChild: child index out of range"));
        }
        PSParseNode* taken = m_children[in_index];
        // Closes the gap and keeps the order: taking index 1 of a, b, c returns b and leaves a, c.
        // Later children move down by one, so a PSNodeIterator that has just handed out b would
        // pass over c.
        std::copy(m_children + in_index + 1, m_children + m_childCount, m_children + in_index);
        --m_childCount;
        return taken;
    }

    kelvo_wstring PSNonTerminalParseNode::GetLogString() const
    {
        return PSGetNonTerminalLogName(m_ntType);
    }

    const kelvo_wstring& PSNonTerminalParseNode::ToString() const
    {
        // The kind alone picks the text; the children add nothing to it.
        return PSGetNonTerminalSqlText(m_ntType);
    }

    std::unique_ptr<PSParseNode> PSNonTerminalParseNode::Clone() const
    {
        auto clone = std::make_unique<PSNonTerminalParseNode>(m_ntType);
        clone->m_value = m_value;
        clone->Reserve(m_childCount);
        clone->m_ownedClones = std::make_unique<std::vector<std::unique_ptr<PSParseNode>>>();
        // With room for each child reserved here, push_back below cannot fail for lack of memory
        // after AddChild has stored the plain pointer.
        clone->m_ownedClones->reserve(m_childCount);
        for (std::uint32_t i = 0; i < m_childCount; ++i)
        {
            const PSParseNode* child = m_children[i];
            std::unique_ptr<PSParseNode> childClone = (nullptr == child) ? nullptr : child->Clone();
            clone->AddChild(childClone.get());
            // Moving the unique_ptr hands over ownership but not the object, so the pointer
            // AddChild stored stays valid for as long as the clone lives.
            clone->m_ownedClones->push_back(std::move(childClone));
        }
        return clone;
    }
}
