#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SQLizer/SQLizerNodeMap.h"

namespace
{
    using Kelvo::SQLEngine::AENode;
    using Kelvo::SQLizer::SQLizerNodeMap;

    // The map never reads through its keys, so plain addresses stand for nodes; node-sized
    // steps give the aligned addresses a real tree has.
    const AENode* NodeAt(std::uintptr_t in_index)
    {
        return reinterpret_cast<const AENode*>(0x10000 + 96 * in_index);
    }

    const int* ValueOf(std::uintptr_t in_index)
    {
        return reinterpret_cast<const int*>(0x800000 + 8 * in_index);
    }

    TEST(SQLizerNodeMapTest, FindsEveryValueThroughGrowthOverwriteAndClear)
    {
        SQLizerNodeMap<const int*> map;
        EXPECT_EQ(nullptr, map.Find(NodeAt(1)));
        // Enough nodes to grow the table several times from its first size.
        constexpr std::uintptr_t COUNT = 5000;
        for (std::uintptr_t i = 0; i < COUNT; ++i)
        {
            map.Set(NodeAt(i), ValueOf(i));
        }
        map.Set(NodeAt(7), ValueOf(COUNT + 7));
        std::size_t mismatches = 0;
        for (std::uintptr_t i = 0; i < COUNT; ++i)
        {
            mismatches += (map.Find(NodeAt(i)) != ((7 == i) ? ValueOf(COUNT + 7) : ValueOf(i))) ? 1 : 0;
        }
        EXPECT_EQ(0u, mismatches);
        EXPECT_EQ(nullptr, map.Find(NodeAt(COUNT)));
        EXPECT_EQ(nullptr, map.Find(nullptr));

        map.Clear();
        for (std::uintptr_t i = 0; i < COUNT; ++i)
        {
            mismatches += (nullptr != map.Find(NodeAt(i))) ? 1 : 0;
        }
        EXPECT_EQ(0u, mismatches);
        map.Set(NodeAt(3), ValueOf(3));
        EXPECT_EQ(ValueOf(3), map.Find(NodeAt(3)));
        EXPECT_EQ(nullptr, map.Find(NodeAt(4)));
    }
}
