#pragma once

#include <vector>

#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    class PSNodeArena;

    /// An interior node: a grammar kind and its children in the grammar's order. The
    /// children are not owned (the root owns every node), and the same node may be a child
    /// of several parents.
    ///
    /// Most interior nodes have one to four children (a column reference has four, a VALUES
    /// row often as many): those are held in the node itself, and only a longer list (an IN
    /// list, a select list) allocates, doubling as it grows.
    class PSNonTerminalParseNode final : public PSParseNode
    {
    public:
        /// SEInvalidArgumentException for a kind outside 0 to 176. Inline: the grammar makes
        /// one per interior node.
        explicit PSNonTerminalParseNode(std::int32_t in_ntType) :
            m_ntType(CheckKind(in_ntType)),
            m_children(m_inlineChildren),
            m_childCount(0),
            m_capacity(INLINE_CHILD_COUNT)
        {
            SetNothingToRelease();
            SetInterior();
        }

        ~PSNonTerminalParseNode() override;

        /// A node of the kind made in the arena at in_room (room Allocate or TakeRoomForNodes
        /// gave, of at least its NodeBytes) with its first children, none null: up to four in
        /// its own room, more (at most 64) in an array of the arena, as TryAssign with the
        /// arena gives them; std::bad_alloc when that array found no memory. Out of line: the
        /// interior nodes of a statement, of a dozen kinds, are then made by one copy of these
        /// steps, not one inlined at each action.
        [[gnu::noinline]] static PSNonTerminalParseNode* MakeAt(
            PSNodeArena& io_arena, char* in_room, std::int32_t in_ntType, PSParseNode* const* in_children, std::uint32_t in_count);

        PSDataType GetDataType() const override
        {
            return PS_DT_PARENT;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;

        /// SEInvalidArgumentException for a null child.
        void AddChild(PSParseNode* in_child) override;

        /// SEInvalidArgumentException for a null argument; null nodes among its children
        /// are skipped.
        void AddChildren(PSParseNode* in_node) override;

        std::uint32_t GetChildCount() const override
        {
            return m_childCount;
        }
        PSParseNode* GetChild(std::uint32_t in_index) const override;
        void SetChild(std::uint32_t in_index, PSParseNode* in_child) override;

        /// std::out_of_range past the end.
        PSParseNode* TakeChild(std::uint32_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        std::int32_t GetNonTerminalType() const override
        {
            return m_ntType;
        }

        const Support::kelvo_wstring& ToString() const override;

        PSNonTerminalParseNode* GetAsNonTerminalParseNode() override
        {
            return this;
        }

        /// Adds a child the caller knows is not null, without a virtual call. False when a
        /// longer list found no memory; the node is unchanged then.
        bool TryAppend(PSParseNode* in_child) noexcept
        {
            if (m_childCount < m_capacity)
            {
                m_children[m_childCount++] = in_child;
                return true;
            }
            return TryAppendGrowing(in_child, nullptr);
        }

        /// TryAppend for a node of the arena's tree, what the grammar does for nearly every
        /// node: a short list grows into arrays of the arena (no allocation of its own, nothing
        /// to free), a long one onto the heap.
        bool TryAppend(PSParseNode* in_child, PSNodeArena& io_arena) noexcept
        {
            if (m_childCount < m_capacity)
            {
                m_children[m_childCount++] = in_child;
                return true;
            }
            return TryAppendGrowing(in_child, &io_arena);
        }

        /// Gives a node without children its first ones, known not to be null, when they fit
        /// in the room it has (no allocation); false, the node unchanged, otherwise.
        bool TryAssign(PSParseNode* const* in_children, std::uint32_t in_count) noexcept
        {
            if ((0 != m_childCount) || (in_count > m_capacity))
            {
                return false;
            }
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                m_children[i] = in_children[i];
            }
            m_childCount = in_count;
            return true;
        }

        /// TryAssign for a node of the arena's tree whose first children may not fit in its
        /// own room (a SELECT's seven): they take an array of the arena, of the size the
        /// node would grow to one by one, so that they are copied once; false, the node
        /// unchanged, when it has children already or no memory was found.
        bool TryAssign(PSParseNode* const* in_children, std::uint32_t in_count, PSNodeArena& io_arena) noexcept;

        /// The children, GetChildCount() of them, read without a virtual call or a check.
        PSParseNode* const* GetChildren() const noexcept
        {
            return m_children;
        }

        /// Clones every child too. The copy owns the clones of its children (and they own
        /// theirs), so deleting the copy deletes the whole copied subtree and nothing of the
        /// original.
        std::unique_ptr<PSParseNode> Clone() const override;

    private:
        static constexpr std::uint32_t INLINE_CHILD_COUNT = 4;

        [[noreturn]] static void ThrowInvalidKind();

        /// MakeAt of more than four children, out of line: the node's own room takes the
        /// most frequent ones without the steps of an array.
        [[gnu::noinline]] static PSNonTerminalParseNode* MakeWithArrayAt(
            PSNodeArena& io_arena, char* in_room, std::int32_t in_ntType, PSParseNode* const* in_children, std::uint32_t in_count);

        static std::int32_t CheckKind(std::int32_t in_ntType)
        {
            if ((in_ntType < 0) || (in_ntType >= PS_NT_COUNT_OF_KINDS))
            {
                ThrowInvalidKind();
            }
            return in_ntType;
        }

        /// The longest list whose array the arena holds: past it, the arrays of a list that
        /// doubles as it grows would leave too much behind in the arena.
        static constexpr std::uint32_t ARENA_CHILD_COUNT = 64;

        /// Makes room for at least in_capacity children, keeping the present ones, in the
        /// arena when one is given and the list is short; the node is unchanged when the
        /// allocation fails.
        void Reserve(std::uint32_t in_capacity, PSNodeArena* io_arena = nullptr);

        bool TryAppendGrowing(PSParseNode* in_child, PSNodeArena* io_arena) noexcept;

        /// True while m_children is an array the node allocated (and frees).
        bool m_ownsChildren = false;

        /// After the flag, so that both fill the room the base leaves after its own: the node
        /// then holds four children in the size it had with three.
        std::int32_t m_ntType;
        /// m_inlineChildren while the children fit there, else an array of m_capacity.
        PSParseNode** m_children;
        std::uint32_t m_childCount;
        std::uint32_t m_capacity;
        PSParseNode* m_inlineChildren[INLINE_CHILD_COUNT];

        /// The clones of the children, in a copy made by Clone only; null in a parsed tree.
        std::unique_ptr<std::vector<std::unique_ptr<PSParseNode>>> m_ownedClones;
    };
}
