#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SQLizer/SQLizerNodeMap.h"

namespace
{
    using Kelvo::SQLEngine::AENode;
    using Kelvo::SQLizer::SQLizerNodeIndex;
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

    TEST(SQLizerNodeIndexTest, FindsEveryKeyOfEachFillAcrossTheScanLimitAndClears)
    {
        // One index filled again and again, as a kept level's list is: long fills make its
        // map and short ones leave it alone, and no key of an earlier fill is found.
        constexpr std::size_t LIMIT = SQLizerNodeIndex::SCAN_LIMIT;
        const std::size_t fills[] = {LIMIT, LIMIT + 1, 5, 200, 0, LIMIT + 1, 40, 1};
        SQLizerNodeIndex index;
        std::vector<const AENode*> keys;
        const auto keyAt = [&keys](std::size_t in_position) { return keys[in_position]; };
        std::uintptr_t first = 0;
        for (const std::size_t fill : fills)
        {
            index.Clear();
            keys.clear();
            const std::uintptr_t earlier = first;
            first += 1000;
            for (std::size_t i = 0; i < fill; ++i)
            {
                keys.push_back(NodeAt(first + i));
                index.Added(keys.size(), keyAt);
            }
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < fill; ++i)
            {
                mismatches += (i != index.Find(NodeAt(first + i), keys.size(), keyAt)) ? 1 : 0;
                mismatches += (SQLizerNodeIndex::NOT_FOUND != index.Find(NodeAt(earlier + i), keys.size(), keyAt)) ? 1 : 0;
            }
            EXPECT_EQ(0u, mismatches) << "fill of " << fill;
            EXPECT_EQ(SQLizerNodeIndex::NOT_FOUND, index.Find(NodeAt(first + fill), keys.size(), keyAt)) << "fill of " << fill;
        }
    }
}
