/*
 * Runs the external merge sort over small paged tables of keyed rows and checks that what comes
 * out is the same rows in key order. The fixture's tests fill a swap manager row by row, hand it
 * to the sort, which may replace it through the caller's pointer, and read it back cell by cell.
 * The row id travels beside the key as a second column, so a lost, repeated or mismatched row
 * shows even among equal keys. Other tests raise a cancel flag in mid-sort, drive the swap
 * assistant directly, and sort doubles that include NaN, infinities and both zeros.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "SQLEngine/Executor/TemporaryTable/ETMergeSort.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "SortTestSupport.h"
#include "Support/DiagState.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::SortTesting;

namespace
{
    /// A row of the model: key (NULL allowed) and the id that tells duplicates apart.
    struct Row
    {
        std::optional<std::int64_t> key;
        std::int32_t id;
    };

    /// Orders BIGINT keys and raises the cancel flag after a number of comparisons.
    class CancellingComparator : public ETCellComparator
    {
    public:
        // The flag is held by reference and must outlive this object. A value of 1 for in_after
        // raises it on the very first comparison.
        CancellingComparator(std::atomic<bool>& io_flag, std::uint64_t in_after) : m_flag(io_flag), m_after(in_after)
        {
        }

        std::int32_t Compare(const void* in_left, std::uint32_t in_leftLength, const void* in_right, std::uint32_t in_rightLength) override
        {
            // The test is for equality, so the flag is stored once, at comparison number m_after.
            // The comparison itself still gives its true result, which means that only the flag
            // can stop the sort, not an inconsistent order.
            if (++m_count == m_after)
            {
                m_flag = true;
            }
            return m_cells.Compare(in_left, in_leftLength, in_right, in_rightLength);
        }

        // Public so that a failing test can report how many comparisons were really made.
        std::uint64_t m_count = 0;

    private:
        std::atomic<bool>& m_flag;
        std::uint64_t m_after;
        ETCellComparatorT<std::int64_t> m_cells;
    };

    class ETMergeSortTest : public ::testing::Test
    {
    protected:
        // Members are built in the order of their declaration, not of this list: m_keys reads
        // *m_columns and m_comparator keeps the address of m_keys, so m_columns, m_keys and
        // m_comparator must stay declared in that order.
        ETMergeSortTest() :
            m_memory(Budget(1)),
            m_columns(MakeColumns({{SQL_BIGINT}, {SQL_INTEGER}})),
            m_keys(KeyInfos(*m_columns, {{0, true}}), nullptr, SQL_NC_LOW),
            m_comparator(&m_keys)
        {
        }

        ~ETMergeSortTest() override
        {
            // The destructor's body runs before any member is destroyed, so the memory manager and
            // the context are both still alive here. The managers are locals of the test bodies
            // and are gone by then.
            m_memory.CleanupMemoryRecords(m_context.GetQueryID());
        }

        // Writes the rows in the order given, key in column 0 and id in column 1, and gives the
        // manager to the caller. It is built on raw pointers to the fixture's context and columns,
        // so it must not outlive the fixture.
        std::unique_ptr<DSI::SwapManager> Fill(const std::vector<Row>& in_rows, std::uint64_t in_blockSize, bool in_compressed = false)
        {
            auto manager = MakeSwapManager(&m_context, m_memory, m_columns.get(), in_blockSize, in_compressed);
            for (const Row& row : in_rows)
            {
                AppendRow(*manager, {row.key ? Cell::Of(*row.key) : Cell::Null(), Cell::Of(row.id)});
            }
            return manager;
        }

        // The same seed gives the same rows on each run. Ids count up from 0 in row order, which
        // ExpectSortedPermutation and the cancel test rely on; about one key in ten is NULL.
        static std::vector<Row> RandomRows(std::size_t in_count, std::uint32_t in_seed)
        {
            std::mt19937 random(in_seed);
            std::vector<Row> rows;
            for (std::size_t i = 0; i < in_count; ++i)
            {
                Row row{std::nullopt, static_cast<std::int32_t>(i)};
                if (0 != random() % 10)
                {
                    // The cast comes before the subtraction because the generator's numbers are
                    // unsigned: a draw of 1003 gives 3 and then -497, not a wrapped value. Keys
                    // lie between -500 and 499.
                    row.key = static_cast<std::int64_t>(random() % 1000) - 500; // many duplicates
                }
                rows.push_back(row);
            }
            return rows;
        }

        std::vector<Row> ReadAll(DSI::SwapManager& io_manager)
        {
            std::vector<Row> rows;
            DSI::RowBlock* block = nullptr;
            for (std::uint64_t row = 0; row < io_manager.GetRowCount(); ++row)
            {
                // The id is dereferenced without a check because Fill writes one in each row.
                // Braces evaluate from left to right, so column 0 of a row is read before column
                // 1.
                rows.push_back(Row{ReadCell<std::int64_t>(io_manager, block, row, 0), *ReadCell<std::int32_t>(io_manager, block, row, 1)});
            }
            io_manager.ReleaseRowBlock(nullptr);
            return rows;
        }

        /// The sorted rows hold the input's rows in key order (NULLs first), equal keys in any order.
        static void ExpectSortedPermutation(std::vector<Row> in_input, const std::vector<Row>& in_sorted)
        {
            // The sizes must agree before anything is indexed. A failed ASSERT leaves only this
            // helper, and the calling test goes on after it.
            ASSERT_EQ(in_input.size(), in_sorted.size());
            for (std::size_t i = 1; i < in_sorted.size(); ++i)
            {
                // Asks that no key is less than the one before it, so equal neighbours pass: NULL,
                // 1, 1, 3, 4, 5 is accepted.
                ASSERT_FALSE(in_sorted[i].key < in_sorted[i - 1].key) << "row " << i; // nullopt orders first
            }
            std::vector<std::int32_t> inputIds;
            std::vector<std::int32_t> sortedIds;
            // Remembers which key each id came with, to catch a sort that orders the keys but
            // leaves the other column behind.
            std::map<std::int32_t, std::optional<std::int64_t>> keyOfId;
            for (const Row& row : in_input)
            {
                inputIds.push_back(row.id);
                keyOfId[row.id] = row.key;
            }
            for (const Row& row : in_sorted)
            {
                sortedIds.push_back(row.id);
                // An id that was not in the input gets a NULL entry from operator[] and could pass
                // here with a NULL key; the comparison of the id lists below still catches it.
                ASSERT_EQ(keyOfId[row.id], row.key) << "id " << row.id;
            }
            std::sort(sortedIds.begin(), sortedIds.end());
            // Only the sorted ids were put in order, so the input must already list its ids in
            // ascending order. A missing or repeated id makes the lists differ.
            EXPECT_EQ(inputIds, sortedIds);
        }

        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_context;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        ETKeySet m_keys;
        ETRowComparator m_comparator;
    };

    TEST_F(ETMergeSortTest, EmptyTableIsLeftAlone)
    {
        auto manager = Fill({}, 4096);
        // Kept for comparing addresses only. Sort takes the owning pointer by reference and may
        // put another manager in it, so this one must not be dereferenced afterwards.
        DSI::SwapManager* const original = manager.get();
        ETMergeSort sort(8, &m_comparator);
        sort.Sort(manager, nullptr);
        EXPECT_EQ(original, manager.get());
        EXPECT_EQ(0u, manager->GetRowCount());
        EXPECT_EQ(0u, sort.GetPassCount());
    }

    TEST_F(ETMergeSortTest, OneBlockIsSortedIntoANewManager)
    {
        const std::vector<Row> rows = {{5, 0}, {1, 1}, {std::nullopt, 2}, {4, 3}, {1, 4}, {3, 5}};
        auto manager = Fill(rows, 64 * 1024);
        ASSERT_EQ(1u, manager->GetBlockCount());
        DSI::SwapManager* const original = manager.get();
        ETMergeSort sort(8, &m_comparator);
        sort.Sort(manager, nullptr);
        EXPECT_NE(original, manager.get());
        // Reads as 3 <= count: the new manager must own at least three blocks although six rows
        // fit in one.
        EXPECT_LE(3u, manager->GetOwnedBlockCount());
        ExpectSortedPermutation(rows, ReadAll(*manager));
    }

    TEST_F(ETMergeSortTest, NineBlocksAtFanInEightTakeTwoPasses)
    {
        // An empty manager tells how many rows a 4096-byte block holds for these columns, so the
        // row count below follows the block layout instead of a fixed number.
        auto probe = MakeSwapManager(&m_context, m_memory, m_columns.get(), 4096);
        const std::uint32_t rowsPerBlock = probe->GetBlockProperties().GetRowsPerBlock();
        probe.reset();
        // Eight full blocks and a single row in a ninth. That is one block more than a fan-in of
        // eight can join at once, so one pass cannot be enough.
        const std::vector<Row> rows = RandomRows(8 * rowsPerBlock + 1, 9);
        auto manager = Fill(rows, 4096);
        ASSERT_EQ(9u, manager->GetBlockCount());
        ETMergeSort sort(8, &m_comparator);
        sort.Sort(manager, nullptr);
        EXPECT_EQ(2u, sort.GetPassCount());
        ExpectSortedPermutation(rows, ReadAll(*manager));
    }

    TEST_F(ETMergeSortTest, SpillingSortUnderOneMebibyte)
    {
        // Uncompressed blocks are rearranged into sorted order as they are first read and may
        // be read back from swap in either order; compressed ones are read through a row map.
        const std::vector<Row> rows = RandomRows(200000, 7);
        // Both rounds sort the same rows. Key and id alone take 12 bytes, so 200000 rows need 2.4
        // million bytes, more than twice the budget, and the swap device asserted below has to
        // come into use.
        for (const bool compressed : {false, true})
        {
            SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
            auto manager = Fill(rows, 16 * 1024, compressed);
            ETMergeSort sort(4, &m_comparator);
            sort.Sort(manager, nullptr);
            EXPECT_TRUE(manager->HasSwapDevice());
            EXPECT_LE(2u, sort.GetPassCount());
            ExpectSortedPermutation(rows, ReadAll(*manager));
        }
    }

    TEST_F(ETMergeSortTest, DescendingKeysWithNullsLast)
    {
        // The id is a second, ascending key, so no two rows tie and the result can be compared
        // position by position instead of as a permutation.
        ETKeySet descending(KeyInfos(*m_columns, {{0, false}, {1, true}}), nullptr, SQL_NC_LOW);
        ETRowComparator comparator(&descending);
        std::vector<Row> rows = RandomRows(20000, 3);
        auto manager = Fill(rows, 4096);
        ETMergeSort sort(3, &comparator);
        sort.Sort(manager, nullptr);
        std::vector<Row> expected = rows;
        // An empty optional is less than any value, so with the operands swapped for descending
        // order the NULL keys fall to the end, where the sort has to put them too.
        std::sort(expected.begin(), expected.end(),
                  [](const Row& a, const Row& b) { return (a.key != b.key) ? (b.key < a.key) : (a.id < b.id); });
        const std::vector<Row> sorted = ReadAll(*manager);
        ASSERT_EQ(expected.size(), sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i)
        {
            ASSERT_EQ(expected[i].key, sorted[i].key) << i;
            ASSERT_EQ(expected[i].id, sorted[i].id) << i;
        }
    }

    TEST_F(ETMergeSortTest, CancelDuringMergeRaisesAndReturnsEveryRow)
    {
        // After the point, at the start of a pass or group, inside chunk making and inside a merge.
        for (const std::uint64_t after : {std::uint64_t(1), std::uint64_t(30000), std::uint64_t(150000)})
        {
            // The flag, the cell comparator, the key set and the row comparator each refer to the
            // one before, so this order of declaration also destroys them safely in reverse.
            std::atomic<bool> canceled{false};
            CancellingComparator cells(canceled, after);
            ETKeySet keys(&cells, 0);
            ETRowComparator comparator(&keys);
            const std::vector<Row> rows = RandomRows(20000, 5);
            auto manager = Fill(rows, 4096);
            ETMergeSort sort(3, &comparator);
            try
            {
                // Were the threshold above the number of comparisons the sort makes, the flag
                // would stay down and the FAIL below would report the real count.
                sort.Sort(manager, &canceled);
                FAIL() << "a cancelled sort succeeded after " << after << " comparisons (" << cells.m_count << " made)";
            }
            catch (const Support::ErrorException& e)
            {
                EXPECT_EQ(Support::DIAG_OPER_CANCELED, e.GetDiagState());
                EXPECT_EQ(Support::kelvo_wstring(u"OperationCanceled"), e.GetMessageKeyOrText());
            }
            // A cancelled sort must leave the caller with a manager that holds all the rows, in
            // whatever order. So the ids are sorted here and must then read 0, 1, 2 and so on
            // without a gap.
            ASSERT_NE(nullptr, manager);
            std::vector<Row> back = ReadAll(*manager);
            std::vector<std::int32_t> ids;
            for (const Row& row : back)
            {
                ids.push_back(row.id);
            }
            std::sort(ids.begin(), ids.end());
            ASSERT_EQ(rows.size(), ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i)
            {
                ASSERT_EQ(static_cast<std::int32_t>(i), ids[i]);
            }
        }
    }

    TEST(ETMSSwapAssistantTest, LimitAndReleaseOrder)
    {
        // A limit of 1 is refused while 0 and 2 are accepted. The assistant made below with 0
        // takes three blocks.
        EXPECT_THROW(ETMSSwapAssistant(1), Support::InvalidArgumentException);
        EXPECT_NO_THROW(ETMSSwapAssistant(0));
        EXPECT_NO_THROW(ETMSSwapAssistant(2));

        auto columns = MakeColumns({{SQL_INTEGER}});
        DSI::RowBlockProperties properties(columns.get(), nullptr, 256, 4096, false);
        DSI::RowBlock blocks[3] = {DSI::RowBlock(&properties), DSI::RowBlock(&properties), DSI::RowBlock(&properties)};
        ETMSSwapAssistant assistant(0);
        // The blocks cover rows 0-9, 10-19 and 20-29, side by side without overlap.
        for (std::uint64_t i = 0; i < 3; ++i)
        {
            blocks[i].PrepareWrite();
            blocks[i].SetRowRange(i * 10, 10);
            assistant.AddBlock(&blocks[i]);
        }
        // Rows 5-14 cut into both the first and the second block, so adding this one must throw;
        // the later counts show that it was not kept.
        DSI::RowBlock overlapping(&properties);
        overlapping.PrepareWrite();
        overlapping.SetRowRange(5, 10);
        EXPECT_THROW(assistant.AddBlock(&overlapping), Support::InvalidOperationException);
        EXPECT_EQ(nullptr, assistant.ReleaseBlock()); // nothing swappable yet
        assistant.OnFinishRetrieving(&blocks[0]);
        assistant.OnFinishRetrieving(&blocks[2]);
        EXPECT_EQ(&blocks[2], assistant.ReleaseBlock()); // the block finished last first
        EXPECT_EQ(&blocks[0], assistant.ReleaseBlock()); // then the lowest start row
        EXPECT_EQ(1u, assistant.GetResidentBlockCount());
        // Row 15 lies in the one block still resident, rows 10-19. Row 25 belonged to the third
        // block, which has been released, so the lookup gives null.
        EXPECT_EQ(&blocks[1], assistant.RetrieveBlock(15));
        EXPECT_EQ(nullptr, assistant.RetrieveBlock(25));
        auto iterator = assistant.CreateBlockIterator();
        ASSERT_TRUE(iterator->HasNext());
        EXPECT_EQ(&blocks[1], iterator->Next());
        EXPECT_FALSE(iterator->HasNext());
        EXPECT_THROW(iterator->Next(), Support::InvalidOperationException);
    }
}

namespace FloatSortTesting
{
    TEST(ETMergeSortFloatTest, FloatingKeysSortInTheTotalOrder)
    {
        DSI::MemoryManager memory(Budget(1));
        DSI::TestSupport::TestMemoryContext context;
        auto columns = MakeColumns({{SQL_DOUBLE}});
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::vector<std::optional<double>> input = {nan, 1.0, -inf, inf, -0.0, 0.0, std::nullopt, -1.0, nan, 2.5e300};
        for (const bool ascending : {true, false})
        {
            ETKeySet keys(KeyInfos(*columns, {{0, ascending}}), nullptr, SQL_NC_LOW);
            ETRowComparator comparator(&keys);
            {
                auto manager = MakeSwapManager(&context, memory, columns.get(), 4096);
                for (const auto& value : input)
                {
                    AppendRow(*manager, {value ? Cell::Of(*value) : Cell::Null()});
                }
                ETMergeSort sort(8, &comparator);
                sort.Sort(manager, nullptr);
                // Ranks of the expected ascending order: NULL, -inf, -1, 0 (either sign), 1, 2.5e300, +inf, NaN.
                auto rank = [](const std::optional<double>& in_value) {
                    if (!in_value) return 0;
                    // NaN must be tested first: it equals nothing, so it would fall through to the
                    // last return and count as +inf.
                    if (std::isnan(*in_value)) return 8;
                    if (*in_value == -std::numeric_limits<double>::infinity()) return 1;
                    if (*in_value == -1.0) return 2;
                    // Negative zero equals zero, so both get rank 3 and may come out in either
                    // order.
                    if (*in_value == 0.0) return 3;
                    if (*in_value == 1.0) return 4;
                    if (*in_value == 2.5e300) return 5;
                    return 7;
                };
                // Ranks are compared instead of the doubles, since NaN is not equal to itself and
                // a correct result would fail.
                std::vector<int> ranks;
                DSI::RowBlock* block = nullptr;
                for (std::uint64_t row = 0; row < manager->GetRowCount(); ++row)
                {
                    ranks.push_back(rank(ReadCell<double>(*manager, block, row, 0)));
                }
                const std::vector<int> ascendingRanks = {0, 1, 2, 3, 3, 4, 5, 7, 8, 8};
                const std::vector<int> descendingRanks = {8, 8, 7, 5, 4, 3, 3, 2, 1, 0}; // NC_LOW: NULL last when descending
                EXPECT_EQ(ascending ? ascendingRanks : descendingRanks, ranks);
            }
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
    }
}
