/*
 * Checks CBJoinAlgorithm, which joins two inputs block by block through temporary tables in a
 * folder. One test walks the algorithm by hand and records which pairs of blocks it loads, before
 * and after a Reset. Another runs it inside ETConditionedJoin and compares the sorted rows with
 * those of NBJoinAlgorithm and of SQLite. The fixture supplies the column descriptions and the
 * folder, and measures how many rows fill a block, so that inputs can be sized in blocks.
 */
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../../../DSI/DSITestSupport.h"
#include "../../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/CBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"
#include "SQLEngine/Executor/TemporaryTable/ETTableInRowlist.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        /// A second-level cache size giving blocks of 4 KiB.
        constexpr std::int32_t L2_CACHE = 16384;

        // Keys cycle through 0 to 6 while the second column is unique: with a base of 100, row 7
        // is (0, 107).
        std::vector<IntRow> Numbered(std::size_t in_count, int in_base)
        {
            std::vector<IntRow> rows;
            for (std::size_t i = 0; i < in_count; ++i)
            {
                rows.push_back({OptionalInt(static_cast<int>(i % 7)), OptionalInt(in_base + static_cast<int>(i))});
            }
            return rows;
        }

        class CBJoinAlgorithmTest : public ::testing::Test
        {
        protected:
            CBJoinAlgorithmTest() :
                m_columns(DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}})),
                m_folderName(Support::kelvo_wstring::CreateFromUTF8(m_folder.Path().string()))
            {
            }

            /// Rows of one 4 KiB block of the row-list table.
            std::size_t RowsPerBlock()
            {
                // 10000 rows of two integers are far more than 4 KiB, so block 0 is full and its
                // row count is the capacity of a block. Measuring it keeps the tests free of
                // assumptions about the row layout.
                TypedRelation relation(*m_columns, Numbered(10000, 0));
                ETTableInRowlist table(&relation, m_columns.get(), L2_CACHE / 4, m_folderName);
                table.Open({});
                const std::int64_t rows = table.MoveToBlock(0);
                table.Close();
                return static_cast<std::size_t>(rows);
            }

            /// The block pairs the algorithm hands out, in order, every row of both blocks read.
            std::vector<std::pair<std::uint64_t, std::uint64_t>> Walk(CBJoinAlgorithm& io_algorithm)
            {
                std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
                JoinUnitPair units(nullptr, nullptr);
                while (io_algorithm.LoadNextJoinUnit(units))
                {
                    // The pair is typed as general join units; the cast relies on this algorithm
                    // handing out block units.
                    auto* left = static_cast<BlockJoinUnit*>(units.first);
                    auto* right = static_cast<BlockJoinUnit*>(units.second);
                    // The indexes are noted first, while both blocks are still held.
                    pairs.emplace_back(left->GetBlockIndex(), right->GetBlockIndex());
                    while (io_algorithm.MoveToNextMasterRow())
                    {
                        // The slave block is scanned again from its start for each master row, as
                        // a join would do.
                        io_algorithm.StartSlaveScan();
                        while (io_algorithm.MoveToNextSlaveRow())
                        {
                        }
                    }
                    // Both blocks are given back before the next pair is loaded.
                    left->Release();
                    right->Release();
                }
                return pairs;
            }

            // Declared before m_folderName, whose initialiser reads the path.
            KelvoTest::TempDir m_folder;
            std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
            Support::kelvo_wstring m_folderName;
        };

        TEST_F(CBJoinAlgorithmTest, EveryBlockPairIsVisitedOnceAndAgainAfterReset)
        {
            const std::size_t perBlock = RowsPerBlock();
            // Guards the sizes used below: with very small blocks the inputs would hardly test
            // anything.
            ASSERT_LT(10u, perBlock);
            struct Case
            {
                std::size_t m_leftBlocks;
                std::size_t m_rightBlocks;
            };
            // More blocks on the right, a single block on either side, and equal counts.
            for (const Case c : {Case{3, 5}, Case{1, 4}, Case{5, 1}, Case{2, 2}})
            {
                // A partial last block on each side.
                TypedRelation left(*m_columns, Numbered((c.m_leftBlocks - 1) * perBlock + 1, 0));
                // One row more than the full blocks before it opens the last block: for 5 blocks
                // that is 4 * perBlock + 1 rows.
                TypedRelation right(*m_columns, Numbered((c.m_rightBlocks - 1) * perBlock + 1, 100000));
                CBJoinAlgorithm algorithm(&left, &right, m_folderName, L2_CACHE);
                // A quarter of the cache size: 16384 / 4 = 4096.
                EXPECT_EQ(4096u, algorithm.GetBlockSize());
                algorithm.Open(0);
                std::set<std::pair<std::uint64_t, std::uint64_t>> expected;
                for (std::uint64_t i = 0; i < c.m_leftBlocks; ++i)
                {
                    for (std::uint64_t j = 0; j < c.m_rightBlocks; ++j)
                    {
                        expected.emplace(i, j);
                    }
                }
                // The second pass runs after Reset on the same open algorithm and must visit the
                // same pairs.
                for (int run = 0; run < 2; ++run)
                {
                    const auto pairs = Walk(algorithm);
                    // The count and the set work together: a pair visited twice shows up in the
                    // count, and a missing one in the set.
                    EXPECT_EQ(expected.size(), pairs.size()) << c.m_leftBlocks << "x" << c.m_rightBlocks << " run " << run;
                    const std::set<std::pair<std::uint64_t, std::uint64_t>> visited(pairs.begin(), pairs.end());
                    EXPECT_EQ(expected, visited);
                    algorithm.Reset();
                }
                algorithm.Close();
            }
        }

        TEST_F(CBJoinAlgorithmTest, RowsEqualTheNestedBlockJoinAndSqlite)
        {
            struct Case
            {
                JoinKind m_kind;
                std::size_t m_leftRows;
                std::size_t m_rightRows;
            };
            for (const Case c : {Case{JoinKind::INNER, 900, 700}, Case{JoinKind::CROSS, 300, 200}, Case{JoinKind::INNER, 0, 50},
                                 Case{JoinKind::CROSS, 50, 0}})
            {
                JoinInputs inputs = SeededInputs(31, c.m_leftRows, c.m_rightRows);
                // Clearing makes the side empty whatever SeededInputs returns for a count of zero.
                if (0 == c.m_leftRows)
                {
                    inputs.m_left.clear();
                }
                if (0 == c.m_rightRows)
                {
                    inputs.m_right.clear();
                }
                std::atomic<bool> canceled{false};
                // Builds fresh relations for each run because the join takes ownership of them.
                // The algorithm keeps plain pointers to the same two objects, so it must not be
                // used once the join is gone.
                const auto run = [&](bool in_block) {
                    auto* left = new TypedRelation(*m_columns, inputs.m_left);
                    auto* right = new TypedRelation(*m_columns, inputs.m_right);
                    std::unique_ptr<IJoinAlgorithm> algorithm;
                    if (in_block)
                    {
                        algorithm = std::make_unique<CBJoinAlgorithm>(left, right, m_folderName, L2_CACHE);
                    }
                    else
                    {
                        algorithm = std::make_unique<NBJoinAlgorithm>(left, right, JoinAlgorithmBase::INNER_JOIN, &canceled);
                    }
                    ETConditionedJoin join(nullptr, ETRelationalExprPtr(left), ETRelationalExprPtr(right), std::move(algorithm),
                                           &canceled);
                    // The condition needs the address of the join and so can only be set after
                    // construction. It compares cells 0 and 2 of the joined row, the keys of the
                    // left columns (0, 1) and the right columns (2, 3). A cross join keeps no
                    // condition, so 300 by 200 rows give 60000.
                    if (JoinKind::CROSS != c.m_kind)
                    {
                        join.SetJoinCondition(ETBooleanExprPtr(new CellsEqualThrough(&join, 0, 2)));
                    }
                    // Memory is handed out before Open, so the algorithm has it when it starts to
                    // work.
                    join.AssignMemory(1 << 16);
                    join.Open(ETRelationalExpr::Context{});
                    // The two algorithms pair rows in different orders, so only sorted lists can
                    // be compared.
                    std::vector<IntRow> rows = Sorted(Drain(join));
                    join.Close();
                    return rows;
                };
                const std::vector<IntRow> blockRows = run(true);
                EXPECT_EQ(Sorted(SqliteJoin(inputs, c.m_kind)), blockRows) << c.m_leftRows << "x" << c.m_rightRows;
                EXPECT_EQ(run(false), blockRows);
            }
        }

        TEST_F(CBJoinAlgorithmTest, WithoutTheFolderNoTableIsMade)
        {
            TypedRelation left(*m_columns, Numbered(3, 0));
            TypedRelation right(*m_columns, Numbered(3, 0));
            // The lambda does nothing but construct the algorithm, so the failure must come from
            // the constructor and not from a later Open.
            const KelvoTest::Failure failure =
                KelvoTest::CaptureFailure([&] { CBJoinAlgorithm algorithm(&left, &right, Support::kelvo_wstring(), L2_CACHE); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("FileMapCreationError", failure.m_keyOrText);
        }
    }
}
