#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AENode;
}

namespace Kelvo::SQLizer
{
    /// A value per tree node, found by the node's address: open addressing over one array,
    /// as the generator looks up every node of the tree at least once per text and a list of
    /// 100,000 values is a tree of as many nodes. Values are pointers or numbers; null (zero)
    /// means absent. Values are only found by key, never listed, so the order of addresses
    /// never shows.
    template <typename TValue>
    class SQLizerNodeMap
    {
    public:
        /// in_firstSlots (a power of two) is the table's size at its first value: a map that
        /// mostly holds a few values starts small, below the blocks the allocator serves
        /// from its general pool.
        explicit SQLizerNodeMap(std::size_t in_firstSlots = 64) : m_firstSlots(in_firstSlots)
        {
        }

        /// The node's value; null when it has none. Inlined, as Set is: the scope walk and the
        /// writer ask a map once or more per node, where a call costs as much as the probe.
        [[gnu::always_inline]] TValue Find(const SQLEngine::AENode* in_node) const
        {
            if (m_slots.empty())
            {
                return TValue{};
            }
            for (std::size_t index = SlotOf(in_node);; index = (index + 1) & m_mask)
            {
                const Slot& slot = m_slots[index];
                if (slot.m_node == in_node)
                {
                    return slot.m_value;
                }
                if (nullptr == slot.m_node)
                {
                    return TValue{};
                }
            }
        }

        /// Gives the node the value, replacing the one it had; a null node is ignored. True
        /// when the node had no value before.
        [[gnu::always_inline]] bool Set(const SQLEngine::AENode* in_node, TValue in_value)
        {
            if (nullptr == in_node)
            {
                return false;
            }
            // At most three quarters full: a probe still ends soon at an empty slot (the
            // addresses are spread evenly over the slots), and a tree's table is often half
            // the size a half full one would be: half the cache lines, each emptied and
            // filled again for every statement.
            if (m_count >= m_limit)
            {
                Grow();
            }
            std::size_t index = SlotOf(in_node);
            while ((nullptr != m_slots[index].m_node) && (m_slots[index].m_node != in_node))
            {
                index = (index + 1) & m_mask;
            }
            const bool added = nullptr == m_slots[index].m_node;
            if (added)
            {
                m_slots[index].m_node = in_node;
                ++m_count;
            }
            m_slots[index].m_value = in_value;
            return added;
        }

        /// The slots the table has room for.
        std::size_t GetSlotCount() const
        {
            return m_slots.size();
        }

        /// Drops every value, keeping the room for the next tree of the same size.
        void Clear()
        {
            if (0 != m_count)
            {
                // Zero bytes are an empty slot: one fill of the table, not a store per member.
                static_assert(std::is_trivially_copyable_v<Slot>, "a slot is cleared as bytes");
                std::memset(static_cast<void*>(m_slots.data()), 0, m_slots.size() * sizeof(Slot));
                m_count = 0;
            }
        }

    private:
        struct Slot
        {
            const SQLEngine::AENode* m_node = nullptr;
            TValue m_value{};
        };

        /// The slot a probe for the node starts at (the table has slots).
        std::size_t SlotOf(const SQLEngine::AENode* in_node) const
        {
            // Nodes are aligned heap blocks, mostly at even steps: the low bits carry nothing.
            // The address times the golden ratio's fraction has the steps' pattern spread
            // over its high bits, which are the slot's (one product and one shift per probe).
            const std::uint64_t value = reinterpret_cast<std::uintptr_t>(in_node) * 0x9e3779b97f4a7c15ULL;
            return static_cast<std::size_t>(value >> m_shift);
        }

        [[gnu::noinline]] void Grow()
        {
            std::vector<Slot> old(m_slots.empty() ? m_firstSlots : 2 * m_slots.size());
            old.swap(m_slots);
            m_mask = m_slots.size() - 1;
            m_limit = m_slots.size() - m_slots.size() / 4;
            m_shift = 64;
            for (std::size_t size = m_slots.size(); size > 1; size /= 2)
            {
                --m_shift;
            }
            m_count = 0;
            for (const Slot& slot : old)
            {
                if (nullptr != slot.m_node)
                {
                    Set(slot.m_node, slot.m_value);
                }
            }
        }

        std::vector<Slot> m_slots;
        std::size_t m_firstSlots;
        std::size_t m_mask = 0;
        /// The count at which the table grows: three quarters of its slots.
        std::size_t m_limit = 0;
        /// 64 less the bits of a slot's number.
        unsigned m_shift = 64;
        std::size_t m_count = 0;
    };

    /// Finds a node's position in a short list by a scan and in a long one through a map
    /// built once the list passes SCAN_LIMIT: most lists of a statement (a level's
    /// relations, names, select items) hold a few nodes, and a map per list would cost
    /// more than the scans; a list as long as the statement still finds a node at once.
    class SQLizerNodeIndex
    {
    public:
        static constexpr std::size_t SCAN_LIMIT = 32;
        static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

        /// The position of the node among the keys in_keyAt gives for positions
        /// 0 .. in_count - 1; NOT_FOUND when it is not there. Keys are node addresses of any
        /// node class (never read through).
        template <typename TKeyAt>
        std::size_t Find(const void* in_node, std::size_t in_count, const TKeyAt& in_keyAt) const
        {
            if (in_count <= SCAN_LIMIT)
            {
                for (std::size_t i = 0; i < in_count; ++i)
                {
                    if (static_cast<const void*>(in_keyAt(i)) == in_node)
                    {
                        return i;
                    }
                }
                return NOT_FOUND;
            }
            if (!m_positions)
            {
                return NOT_FOUND;
            }
            const std::size_t position = m_positions->Find(AsKey(in_node));
            return (0 == position) ? NOT_FOUND : position - 1;
        }

        /// Forgets every key, keeping the room.
        void Clear()
        {
            if (m_positions)
            {
                m_positions->Clear();
            }
        }

        /// Notes that the list now holds in_count keys, the last one new.
        template <typename TKeyAt>
        [[gnu::always_inline]] void Added(std::size_t in_count, const TKeyAt& in_keyAt)
        {
            // A short list (most are) has nothing to note, and is told so in line; a long one
            // fills its map out of line.
            if (in_count > SCAN_LIMIT)
            {
                AddedPast(in_count, in_keyAt);
            }
        }

    private:
        template <typename TKeyAt>
        [[gnu::noinline]] void AddedPast(std::size_t in_count, const TKeyAt& in_keyAt)
        {
            if (!m_positions)
            {
                m_positions = std::make_unique<SQLizerNodeMap<std::size_t>>(128);
            }
            if (SCAN_LIMIT + 1 == in_count)
            {
                for (std::size_t i = 0; i < SCAN_LIMIT; ++i)
                {
                    m_positions->Set(AsKey(in_keyAt(i)), i + 1);
                }
            }
            m_positions->Set(AsKey(in_keyAt(in_count - 1)), in_count);
        }

        static const SQLEngine::AENode* AsKey(const void* in_node)
        {
            return static_cast<const SQLEngine::AENode*>(in_node);
        }

        /// Positions plus one, so that zero is absent; none until the list first passes
        /// SCAN_LIMIT. Held apart: most lists never fill it, and a map in place would put a
        /// cache line of members nothing reads between a level's lists, which are touched
        /// for every statement.
        std::unique_ptr<SQLizerNodeMap<std::size_t>> m_positions;
    };
}
