// The hash map of hash aggregation on its own: growth of the table, equal hashes, spilled
// runs merged back (with intermediate runs), and the memory limits of its row buffer.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../DSI/MemoryTestSupport.h"
#include "../ETree/Aggregate/AggregateTestSupport.h"
#include "DSI/MemoryManager.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/IAggStateAllocator.h"
#include "SQLEngine/Executor/TemporaryTable/ETAggStateAllocator.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMapEntryMerger.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedHashMapMerger.h"
#include "SortTestSupport.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using Kelvo::SQLEngine::AggregateTesting::ErrorKeyOf;

namespace
{
    /// A map of (key, COUNT state) entries over a memory manager of the given MiB.
    class CountMap
    {
    public:
        explicit CountMap(std::uint32_t in_memoryMiB) :
            m_memory(SortTesting::Budget(in_memoryMiB)),
            m_manager(nullptr)
        {
            const std::uint32_t alignments[] = {1, 8};
            m_form = rowform_create(2, alignments);
            m_map = std::make_unique<ETHashMapFixedLengAggState>(
                m_form, 8, std::make_unique<ETHashMapEntryMerger>(std::vector<ETHashAggregateFn::AggrFnStateManager*>{&m_manager}, &m_allocator),
                &m_allocator, &m_context, m_memory);
        }

        ~CountMap()
        {
            m_map.reset();
            rowform_destroy(m_form);
        }

        /// Adds in_count to the key's count.
        void Add(const std::string& in_key, std::uint64_t in_count = 1)
        {
            std::vector<ValRef> values = {ValRef{reinterpret_cast<const std::uint8_t*>(&in_count), 8}};
            std::vector<ValRef> row;
            m_map->InsertOrMerge(reinterpret_cast<const std::uint8_t*>(in_key.data()), in_key.size(), &values, row);
        }

        /// Inserts the key under a hash of the test's choosing.
        void AddWithHash(const std::string& in_key, std::uint32_t in_hash, std::uint64_t in_count = 1)
        {
            const auto* key = reinterpret_cast<const std::uint8_t*>(in_key.data());
            std::uint32_t slot = 0;
            ASSERT_FALSE(m_map->Find(key, in_key.size(), in_hash, slot));
            std::vector<ValRef> values = {ValRef{reinterpret_cast<const std::uint8_t*>(&in_count), 8}};
            std::vector<ValRef> row;
            m_map->Insert(key, in_key.size(), &values, in_hash, slot, row);
        }

        std::optional<std::uint64_t> CountOf(const std::string& in_key)
        {
            std::vector<ValRef> row;
            if (!m_map->GetPayloads(reinterpret_cast<const std::uint8_t*>(in_key.data()), in_key.size(), row))
            {
                return std::nullopt;
            }
            std::uint64_t count = 0;
            std::memcpy(&count, row[1].data, 8);
            return count;
        }

        /// Every group in the order the map gives them.
        std::vector<std::pair<std::string, std::uint64_t>> Groups()
        {
            std::vector<std::pair<std::string, std::uint64_t>> groups;
            std::vector<ValRef> row;
            ETAggStateAllocator* allocator = nullptr;
            while (m_map->MoveToNextRow())
            {
                m_map->GetRow(row, allocator);
                std::uint64_t count = 0;
                std::memcpy(&count, row[1].data, 8);
                groups.emplace_back(std::string(reinterpret_cast<const char*>(row[0].data), static_cast<std::size_t>(row[0].leng)), count);
            }
            return groups;
        }

        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_context;
        CountAggrFnStateManager m_manager;
        ETAggStateAllocator m_allocator;
        rowform* m_form = nullptr;
        std::unique_ptr<ETHashMap> m_map;
    };

    std::string KeyOf(std::uint32_t in_number)
    {
        return std::string(reinterpret_cast<const char*>(&in_number), sizeof(in_number));
    }

    TEST(ETHashMapTest, GrowsWhenThreeQuartersFull)
    {
        struct Case
        {
            std::uint32_t entries;
            std::size_t bucketsAfterOneMore;
        };
        for (const Case c : {Case{6143, 8191}, Case{6144, 16381}})
        {
            SCOPED_TRACE(c.entries);
            CountMap map(512);
            for (std::uint32_t i = 0; i < c.entries; ++i)
            {
                map.Add(KeyOf(i));
            }
            EXPECT_EQ(8191u, map.m_map->GetBucketCount());
            map.Add(KeyOf(c.entries));
            EXPECT_EQ(c.bucketsAfterOneMore, map.m_map->GetBucketCount());
            for (std::uint32_t i = 0; i <= c.entries; ++i)
            {
                ASSERT_EQ(1u, map.CountOf(KeyOf(i)).value_or(0)) << i;
            }
            map.Add(KeyOf(7), 4);
            EXPECT_EQ(5u, map.CountOf(KeyOf(7)));
            EXPECT_EQ(c.entries + 1, map.m_map->GetCount());
        }
    }

    TEST(ETHashMapTest, EqualHashesStayTwoGroupsInKeyOrder)
    {
        CountMap map(512);
        for (const char* key : {"b", "ab", "a", "c"})
        {
            map.AddWithHash(key, 42, 1);
        }
        map.AddWithHash("z", 41, 1);
        std::uint32_t slot = 0;
        EXPECT_TRUE(map.m_map->Find(reinterpret_cast<const std::uint8_t*>("ab"), 2, 42, slot));
        EXPECT_FALSE(map.m_map->Find(reinterpret_cast<const std::uint8_t*>("ab"), 2, 41, slot));
        map.m_map->Spill();
        map.AddWithHash("ab", 42, 10);
        const std::vector<std::pair<std::string, std::uint64_t>> expected = {{"z", 1}, {"a", 1}, {"ab", 11}, {"b", 1}, {"c", 1}};
        EXPECT_EQ(expected, map.Groups());
    }

    /// The run order of keys under one hash is unsigned byte order, whatever the length and
    /// wherever the first difference lies (within a word, past it, in a high byte).
    TEST(ETHashMapTest, EqualHashesOrderKeysAsUnsignedBytes)
    {
        struct Case
        {
            std::string m_left;
            std::string m_right;
            int m_expected;
        };
        const std::string word = "abcdefgh";
        const std::string longKey(40, 'k');
        const std::vector<Case> cases = {
            {"", "", 0},
            {"", "a", -1},
            {"a", "b", -1},
            {"\x7f", "\x80", -1},
            {"\xff", "\x01", 1},
            {"b\x01", "a\xff", 1},
            {word + "a", word + "b", -1},
            {word, word + std::string(1, '\0'), -1},
            {"\x01" + word.substr(1), "\x02" + word.substr(1), -1},
            {word.substr(0, 7) + "\x80", word.substr(0, 7) + "\x7f", 1},
            {"a234567z", "b234567a", -1},
            {"\x80" + word.substr(1), "\x7f" + word.substr(1), 1},
            {word + word + "\xfe", word + word + "\xff", -1},
            {word + word, word + word, 0},
            {longKey + "a", longKey + "b", -1},
            {longKey + "\xff", longKey, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::PrintToString(c.m_left) + " vs " + testing::PrintToString(c.m_right));
            const ValRef left{reinterpret_cast<const std::uint8_t*>(c.m_left.data()), static_cast<std::intptr_t>(c.m_left.size())};
            const ValRef right{reinterpret_cast<const std::uint8_t*>(c.m_right.data()), static_cast<std::intptr_t>(c.m_right.size())};
            EXPECT_EQ(c.m_expected, CompareHashMapEntries(7, left, 7, right));
            EXPECT_EQ(-c.m_expected, CompareHashMapEntries(7, right, 7, left));
            // The hash decides before any byte.
            EXPECT_EQ(-1, CompareHashMapEntries(6, left, 7, right));
        }
    }

    /// A run holds its entries in (hash, key) order however the table placed them: spread
    /// hashes, hashes that wrap past the table's end to its front, and many keys under one
    /// hash inserted in falling order.
    TEST(ETHashMapTest, ARunIsInHashThenKeyOrderWhateverTheTableHeld)
    {
        struct Case
        {
            const char* m_name;
            std::uint32_t (*m_hashOf)(std::uint32_t);
        };
        const std::vector<Case> cases = {
            {"spread", [](std::uint32_t in_i) { return in_i * 2654435761u; }},
            {"wrapping", [](std::uint32_t in_i) { return (0 == in_i % 2) ? 0xFFFFFFFFu - (in_i % 7) : in_i % 5; }},
            {"one hash", [](std::uint32_t) { return 0xFFFFFFFFu; }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            CountMap map(512);
            std::vector<std::pair<std::uint32_t, std::string>> expected;
            for (std::uint32_t i = 0; i < 600; ++i)
            {
                // Falling keys, so that equal hashes arrive in reverse order.
                const std::string key = "key " + std::to_string(100000 - i);
                map.AddWithHash(key, c.m_hashOf(i), i + 1);
                expected.emplace_back(c.m_hashOf(i), key);
            }
            map.m_map->Spill();
            std::sort(expected.begin(), expected.end());
            const auto groups = map.Groups();
            ASSERT_EQ(expected.size(), groups.size());
            for (std::size_t i = 0; i < groups.size(); ++i)
            {
                ASSERT_EQ(expected[i].second, groups[i].first) << "at " << i;
            }
        }
    }

    /// Merging runs orders keys under one hash by their bytes whatever their lengths: zero
    /// bytes against shorter keys, keys just below, at and past 16 bytes, high bytes; each
    /// group comes out once with the counts of every run it was in.
    TEST(ETHashMapTest, MergedRunsOrderKeysOfAnyLengthUnderOneHash)
    {
        const std::string zero(1, '\0');
        const std::vector<std::string> keys = {
            zero, "a", "a" + zero, "a" + zero + zero, std::string(15, 'k'), std::string(16, 'k'), std::string(17, 'k'),
            std::string(16, 'k') + zero, std::string(16, 'k') + "\x01", std::string(15, 'k') + "\xff", "\xff", "\xff\xff",
            std::string(8, 'x'), std::string(8, 'x') + zero, std::string(24, 'z') + "a", std::string(24, 'z') + "b",
        };
        CountMap map(512);
        std::map<std::pair<std::uint32_t, std::string>, std::uint64_t> expected;
        for (std::uint32_t run = 0; run < 5; ++run)
        {
            for (std::size_t i = 0; i < keys.size(); ++i)
            {
                if (0 == (i + run) % 3)
                {
                    continue;
                }
                const std::uint32_t hash = (0 == i % 4) ? 76u : 77u;
                map.AddWithHash(keys[i], hash, run + 1);
                expected[{hash, keys[i]}] += run + 1;
            }
            map.m_map->Spill();
        }
        const auto groups = map.Groups();
        ASSERT_EQ(expected.size(), groups.size());
        std::size_t at = 0;
        for (const auto& [hashAndKey, count] : expected)
        {
            EXPECT_EQ(hashAndKey.second, groups[at].first) << "at " << at;
            EXPECT_EQ(count, groups[at].second) << "at " << at;
            ++at;
        }
    }

    TEST(ETHashMapTest, ManyRunsMergeThroughAnIntermediateRun)
    {
        CountMap map(512);
        for (std::uint32_t run = 0; run < 200; ++run)
        {
            map.Add("every run");
            map.Add("run " + std::to_string(run));
            map.Add("run " + std::to_string((run + 1) % 200));
            map.m_map->Spill();
        }
        EXPECT_EQ(200u, map.m_map->GetRunCount());
        const auto groups = map.Groups();
        const ETSortedHashMapMerger* merger = map.m_map->GetMerger();
        ASSERT_NE(nullptr, merger);
        EXPECT_EQ(1u, merger->GetIntermediateRunCount());
        EXPECT_EQ(73u, merger->GetStreamedRunCount());
        EXPECT_EQ(2097152u / 73u, merger->GetBufferSize());
        std::map<std::string, std::uint64_t> counts(groups.begin(), groups.end());
        ASSERT_EQ(groups.size(), counts.size()) << "a group came out twice";
        EXPECT_EQ(201u, counts.size());
        EXPECT_EQ(200u, counts["every run"]);
        for (std::uint32_t run = 0; run < 200; ++run)
        {
            EXPECT_EQ(2u, counts["run " + std::to_string(run)]);
        }
    }

    TEST(ETHashMapTest, ResetAfterASpillRunsAgain)
    {
        CountMap map(512);
        map.m_map->Flush();
        EXPECT_EQ(0u, map.m_map->GetRunCount());
        EXPECT_TRUE(map.Groups().empty());
        for (int pass = 0; pass < 3; ++pass)
        {
            SCOPED_TRACE(pass);
            map.m_map->Reset();
            ASSERT_GT(map.m_map->GetRowBufferCapacity(), 0u);
            map.Add("x");
            map.m_map->Spill();
            map.Add("x");
            map.Add("y");
            std::vector<ValRef> row;
            ETAggStateAllocator* allocator = nullptr;
            EXPECT_THROW(map.m_map->GetRow(row, allocator), SEInvalidOperationException);
            const std::vector<std::pair<std::string, std::uint64_t>> groups = map.Groups();
            EXPECT_THROW(map.m_map->GetRow(row, allocator), SEInvalidOperationException);
            EXPECT_EQ(2u, groups.size());
            EXPECT_EQ(0u, map.m_map->GetRowBufferCapacity());
        }
    }

    TEST(ETHashMapTest, AnEntryLargerThanTheBufferMayGrowIsRefused)
    {
        CountMap map(1);
        map.Add("small");
        const std::string huge(1536 * 1024, 'k');
        EXPECT_EQ("HashAggInsufficientMemory", ErrorKeyOf([&] { map.Add(huge); }));
        map.Add("small");
        const auto groups = map.Groups();
        EXPECT_EQ((std::vector<std::pair<std::string, std::uint64_t>>{{"small", 2}}), groups);
    }

    /// Grants what it is asked for up to a cap and remembers the requests.
    class CappedListener : public AggStateMemoryListener
    {
    public:
        std::uint64_t ExtendLimit(std::uint64_t in_shortfall) override
        {
            m_shortfalls.push_back(in_shortfall);
            return m_grant;
        }

        std::uint64_t m_grant = 0;
        std::vector<std::uint64_t> m_shortfalls;
    };

    TEST(ETAggStateAllocatorTest, HandlesNameBlocksUntilFreedOrReset)
    {
        CappedListener listener;
        listener.m_grant = 150;
        ETAggStateAllocator allocator;
        allocator.Reset(&listener, 100);
        const std::uint64_t first = allocator.Create(60);
        const std::uint64_t second = allocator.Create(60);
        EXPECT_NE(0u, first);
        EXPECT_NE(first, second);
        // Past the soft limit the listener is asked, and the block is given either way.
        EXPECT_EQ(std::vector<std::uint64_t>{20}, listener.m_shortfalls);
        EXPECT_EQ(150u, allocator.GetLimit());
        EXPECT_EQ(120u, allocator.GetUsed());
        std::memset(allocator.GetAllocation(first), 0xAB, 60);
        allocator.Resize(first, 10);
        EXPECT_EQ(10u, allocator.GetAllocationSize(first));
        EXPECT_EQ(70u, allocator.GetUsed());

        allocator.Free(second);
        for (const std::uint64_t bad : {second, std::uint64_t(0), std::uint64_t(987654321)})
        {
            EXPECT_EQ("InvalidAllocationHandle", ErrorKeyOf([&] { allocator.Free(bad); })) << bad;
            EXPECT_EQ("InvalidAllocationHandle", ErrorKeyOf([&] { allocator.GetAllocation(bad); })) << bad;
        }
        allocator.Reset(&listener, 100);
        EXPECT_EQ(0u, allocator.GetBlockCount());
        EXPECT_EQ("InvalidAllocationHandle", ErrorKeyOf([&] { allocator.GetAllocationSize(first); }));
        EXPECT_NE(first, allocator.Create(1));
    }

    TEST(ETSortedHashMapMergerTest, ACorruptRunIsAnErrorNotARead)
    {
        struct Case
        {
            const char* name;
            std::vector<std::uint8_t> tail;
            bool rowLongerThanItsEntry;
        };
        const std::vector<Case> cases = {
            {"entry size past the run end", {0x40, 0x42, 0x0F, 0x00, 1, 2, 3, 4}, false},
            {"entry size below four", {2, 0, 0, 0, 1, 2}, false},
            {"run ends inside a header", {9, 0}, false},
            {"row longer than its entry", {}, true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            CountMap map(512);
            std::unique_ptr<Support::IFile> file = DSI::FileFactory::Create(
                nullptr, map.m_memory, false, Support::kelvo_wstring::CreateFromUTF8(Support::KelvoSettingReader::GetSwapFilePath()));
            file->SetErrorMode(Support::ERRORMODE_THROW);
            const std::uint64_t count = 3;
            const std::vector<ValRef> values = {ValRef{reinterpret_cast<const std::uint8_t*>("key"), 3},
                                                ValRef{reinterpret_cast<const std::uint8_t*>(&count), 8}};
            const std::uint64_t size = rowform_size(map.m_form, values.data());
            std::vector<std::uint64_t> row((size + 7) / 8);
            rowform_put(map.m_form, values.data(), ValRef{reinterpret_cast<std::uint8_t*>(row.data()), static_cast<std::intptr_t>(size)});
            ETHashMapRunWriter writer(*file);
            writer.WriteEntry(7, reinterpret_cast<const std::uint8_t*>(row.data()), static_cast<std::uint32_t>(c.rowLongerThanItsEntry ? size - 2 : size));
            ETHashMapRun run = writer.Finish();
            if (!c.tail.empty())
            {
                file->Write(c.tail.data(), static_cast<std::int64_t>(c.tail.size()));
            }
            run.m_end += static_cast<std::int64_t>(c.tail.size());
            ETHashMapEntryMerger entries({&map.m_manager}, &map.m_allocator);
            EXPECT_EQ("HashmapFileCorrupted", ErrorKeyOf([&] {
                          ETSortedHashMapMergerFixedLengAggState merger(
                              ETHashMapMergeSource{map.m_form, 8, 16, {run}, &entries, file.get(), 1 << 20, &map.m_allocator});
                          while (merger.MoveToNextRow())
                          {
                          }
                      }));
        }
    }
}
