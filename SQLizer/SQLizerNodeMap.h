#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AENode;
}

namespace Kelvo::SQLizer
{
    /// A value per tree node, found by the node's address: open addressing over one array,
    /// as the generator looks up every node of the tree at least once per text and a list of
    /// 100,000 values is a tree of as many nodes. Values are pointers; null means absent.
    /// Values are only found by key, never listed, so the order of addresses never shows.
    template <typename TValue>
    class SQLizerNodeMap
    {
    public:
        /// The node's value; null when it has none.
        TValue Find(const SQLEngine::AENode* in_node) const
        {
            if (m_slots.empty())
            {
                return nullptr;
            }
            for (std::size_t index = Hash(in_node) & m_mask;; index = (index + 1) & m_mask)
            {
                const Slot& slot = m_slots[index];
                if (slot.m_node == in_node)
                {
                    return slot.m_value;
                }
                if (nullptr == slot.m_node)
                {
                    return nullptr;
                }
            }
        }

        /// Gives the node the value, replacing the one it had; a null node is ignored.
        void Set(const SQLEngine::AENode* in_node, TValue in_value)
        {
            if (nullptr == in_node)
            {
                return;
            }
            // At most half full, so a probe ends soon at an empty slot.
            if (2 * (m_count + 1) > m_slots.size())
            {
                Grow();
            }
            std::size_t index = Hash(in_node) & m_mask;
            while ((nullptr != m_slots[index].m_node) && (m_slots[index].m_node != in_node))
            {
                index = (index + 1) & m_mask;
            }
            if (nullptr == m_slots[index].m_node)
            {
                m_slots[index].m_node = in_node;
                ++m_count;
            }
            m_slots[index].m_value = in_value;
        }

        /// Drops every value, keeping the room for the next tree of the same size.
        void Clear()
        {
            if (0 != m_count)
            {
                m_slots.assign(m_slots.size(), Slot{});
                m_count = 0;
            }
        }

    private:
        struct Slot
        {
            const SQLEngine::AENode* m_node = nullptr;
            TValue m_value = nullptr;
        };

        static std::size_t Hash(const SQLEngine::AENode* in_node)
        {
            // Nodes are aligned heap blocks: the low bits carry nothing, so the address is
            // mixed before the table's bits are taken.
            std::uint64_t value = reinterpret_cast<std::uintptr_t>(in_node);
            value ^= value >> 33;
            value *= 0xff51afd7ed558ccdULL;
            value ^= value >> 33;
            return static_cast<std::size_t>(value);
        }

        void Grow()
        {
            std::vector<Slot> old(m_slots.empty() ? 64 : 2 * m_slots.size());
            old.swap(m_slots);
            m_mask = m_slots.size() - 1;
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
        std::size_t m_mask = 0;
        std::size_t m_count = 0;
    };
}
