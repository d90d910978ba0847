/*
 * Joins generated relations with the hybrid hash algorithm and compares the rows with those of an
 * independent join, mostly SQLite's. HashJoinFixture wires two relations, the algorithm and an
 * ETConditionedJoin together. Each join test then follows the same order: assign memory, Open,
 * Move until no row is left, Close, with Reset on an open join to run it again. The memory given,
 * usually counted in blocks, is what steers a test towards joining in memory, writing partitions
 * to the file or falling back. Rows are compared sorted or as multisets, so no test depends on the
 * order in which the join returns them.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../../../DSI/DSITestSupport.h"
#include "../../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HybridHashJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "TextRelation.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        /// A hash join of two typed relations on key column 0, its partition files in a folder
        /// of its own, given in_memory bytes.
        struct HashJoinFixture
        {
            // Builds one key list per side, each holding a reference to column 0, and hands the
            // relations, key lists and algorithm on to m_join. The fixture deletes none of these
            // itself: m_left, m_right and m_algorithm stay behind as plain pointers for reading
            // counters, and must not be used once m_join is reset.
            HashJoinFixture(JoinKind in_kind, std::vector<IntRow> in_left, std::vector<IntRow> in_right) :
                m_columns(DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}})),
                m_left(new TypedRelation(*m_columns, std::move(in_left))),
                m_right(new TypedRelation(*m_columns, std::move(in_right)))
            {
                std::vector<ETValueExprPtr> leftKeys;
                leftKeys.emplace_back(new ETColumnRef(m_left, 0));
                std::vector<ETValueExprPtr> rightKeys;
                rightKeys.emplace_back(new ETColumnRef(m_right, 0));
                // Captured by value below, so the callback does not depend on this local, which
                // ends with the constructor although the algorithm keeps the callback.
                const std::string folder = m_folder.Path().string();
                auto algorithm = std::make_unique<HybridHashJoinAlgorithm>(
                    m_left, m_right, std::make_unique<ETValueList>(std::move(leftKeys)),
                    std::make_unique<ETValueList>(std::move(rightKeys)), AlgorithmJoinType(in_kind),
                    std::vector<Support::SqlTypeMetadata*>{IntegerType()}, std::vector<DSI::DSIColumnMetadata*>{&m_keyColumn},
                    nullptr, &m_comparisonContext, &m_canceled, [folder]() {
                        // Each call makes a new swap file in the fixture's own folder, which lets
                        // a test look at that folder to see whether a file was left behind.
                        return std::unique_ptr<Support::IFile>(
                            new Support::SwapFile(Support::kelvo_wstring::CreateFromUTF8(folder), nullptr));
                    });
                // Has to be taken before the move on the next statement, which leaves the
                // unique_ptr empty.
                m_algorithm = algorithm.get();
                m_join = std::make_unique<ETConditionedJoin>(nullptr, ETRelationalExprPtr(m_left), ETRelationalExprPtr(m_right),
                                                             std::move(algorithm), &m_canceled);
            }

            // Tests state memory in blocks and convert with the algorithm's own block size, so
            // that a limit such as 12 blocks keeps its meaning if the block size changes.
            std::uint64_t BlockSize() const
            {
                return m_algorithm->GetProperty().memoryBlockSize;
            }

            // Assigns the memory before Open and returns the rows sorted, duplicates kept. The
            // join is left open, so that the caller can Reset it or read the algorithm's counters;
            // the caller also has to Close it.
            std::vector<IntRow> Run(std::uint64_t in_blocks)
            {
                m_join->AssignMemory(in_blocks * BlockSize());
                m_join->Open(ETRelationalExpr::Context{});
                return Sorted(Drain(*m_join));
            }

            // The order of these members matters. m_columns comes before the relations built from
            // it, and m_join comes last, so it is destroyed first, while the folder, key column,
            // comparison context and cancel flag that the algorithm refers to still exist.
            KelvoTest::TempDir m_folder;
            std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
            DSI::DSIColumnMetadata m_keyColumn;
            DSIExtOperatorFunctorFactory m_comparisonContext;
            std::atomic<bool> m_canceled{false};
            TypedRelation* m_left;
            TypedRelation* m_right;
            HybridHashJoinAlgorithm* m_algorithm = nullptr;
            std::unique_ptr<ETConditionedJoin> m_join;
        };

        TEST(HybridHashJoinTest, HashBucketsGrowWithTheSquareRootOfTheBlocks)
        {
            // Each expected count is the smallest power of two above the square root of the
            // blocks. The root of 27 is about 5.2, which gives 8, and the root of 1026 is just
            // over 32, which gives 64 rather than 32.
            const std::pair<std::uint64_t, std::uint32_t> cases[] = {{12, 4}, {13, 4}, {27, 8}, {102, 16}, {1026, 64}, {4098, 128}};
            for (const auto& [blocks, buckets] : cases)
            {
                EXPECT_EQ(buckets, CalculateNumHashBuckets(blocks)) << blocks;
            }
        }

        TEST(HybridHashJoinTest, ElevenBlocksAreAMemoryShortage)
        {
            // One matching row on each side would fit anywhere, so the shortage comes from the
            // number of blocks alone. Eleven is one less than the smallest grant the other tests
            // run with.
            HashJoinFixture f(JoinKind::INNER, {{OptionalInt(1), OptionalInt(1)}}, {{OptionalInt(1), OptionalInt(2)}});
            f.m_join->AssignMemory(11 * f.BlockSize());
            f.m_join->Open(ETRelationalExpr::Context{});
            // Only the first Move is captured: Open is expected to succeed with too little memory,
            // and the error to surface when the first row is asked for.
            const KelvoTest::Failure failure =
                KelvoTest::CaptureFailure([&] { f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Support::DIAG_MEM_ALLOC_ERR, failure.m_state);
            EXPECT_EQ("DSIMemAllocErr", failure.m_keyOrText);
            f.m_join->Close();
        }

        /// Keys spread over a range, a few NULL, none above 1% of a side.
        std::vector<IntRow> Spread(std::size_t in_rows, int in_range, std::uint32_t in_seed, int in_idBase)
        {
            std::mt19937 random(in_seed);
            // Both bounds are included. The standard fixes the numbers of mt19937 but not how this
            // distribution maps them, so the same seed may give other rows with another standard
            // library; expected results therefore have to be computed, not written down as
            // constants.
            std::uniform_int_distribution<int> key(0, in_range);
            std::vector<IntRow> rows;
            for (std::size_t i = 0; i < in_rows; ++i)
            {
                const int k = key(random);
                // Multiples of 97, zero included, become NULL. With a range of 3000 these are 0,
                // 97 up to 2910, 31 of 3001 keys or about 1% of the rows; with a range of 2 only
                // key 0 is hit, which is about a third of the rows.
                rows.push_back({(0 == k % 97) ? OptionalInt() : OptionalInt(k), in_idBase + static_cast<int>(i)});
            }
            return rows;
        }

        struct HashCase
        {
            const char* m_name;
            JoinKind m_kind;
            std::uint64_t m_blocks;
        };

        class HybridHashOracleTest : public ::testing::TestWithParam<HashCase>
        {
        };

        TEST_P(HybridHashOracleTest, RowsEqualSqliteAndAReplayReadsNoInput)
        {
            const HashCase& c = GetParam();
            JoinInputs inputs{Spread(6000, 3000, 1, 0), Spread(5000, 3000, 2, 100000)};
            // Spread makes no negative keys, so these two rows are certain to have no partner,
            // whatever the random keys are. Each outer join kind thus has at least one row to fill
            // with NULLs on the side it preserves.
            inputs.m_left.push_back({OptionalInt(-7), -1});
            inputs.m_right.push_back({OptionalInt(-8), -2});
            const std::vector<IntRow> expected = Sorted(SqliteJoin(inputs, c.m_kind));
            HashJoinFixture f(c.m_kind, inputs.m_left, inputs.m_right);
            EXPECT_EQ(expected, f.Run(c.m_blocks));
            // The first Reset reads the inputs again and keeps every pass in the file.
            f.m_join->Reset();
            EXPECT_EQ(expected, Sorted(Drain(*f.m_join)));
            // Taken after the second run, because that run still moves through the inputs. The
            // third run must return the same rows with both counters unchanged, which shows that
            // it is served from the file.
            const std::uint64_t leftMoves = f.m_left->m_moves;
            const std::uint64_t rightMoves = f.m_right->m_moves;
            f.m_join->Reset();
            EXPECT_EQ(expected, Sorted(Drain(*f.m_join)));
            EXPECT_EQ(leftMoves, f.m_left->m_moves);
            EXPECT_EQ(rightMoves, f.m_right->m_moves);
            f.m_join->Close();
        }

        // The same rows are joined at 12 blocks, the least that works here, at 40, and at 4096,
        // where the build side fits. The names become part of the test names, so they must be
        // unique and hold only letters, digits and underscores.
        INSTANTIATE_TEST_SUITE_P(
            Joins, HybridHashOracleTest,
            ::testing::Values(HashCase{"InnerSpilling", JoinKind::INNER, 12}, HashCase{"LeftSpilling", JoinKind::LEFT, 12},
                              HashCase{"RightSpilling", JoinKind::RIGHT, 12}, HashCase{"FullSpilling", JoinKind::FULL, 12},
                              HashCase{"InnerSomeBlocks", JoinKind::INNER, 40}, HashCase{"FullSomeBlocks", JoinKind::FULL, 40},
                              HashCase{"InnerInMemory", JoinKind::INNER, 4096}, HashCase{"LeftInMemory", JoinKind::LEFT, 4096},
                              HashCase{"RightInMemory", JoinKind::RIGHT, 4096}, HashCase{"FullInMemory", JoinKind::FULL, 4096}),
            [](const ::testing::TestParamInfo<HashCase>& in_info) { return std::string(in_info.param.m_name); });

        TEST(HybridHashJoinTest, ABuildSideThatFitsIsJoinedInOnePassWithoutWritingAPartition)
        {
            // The same rows (duplicate keys, NULL keys, rows without partners) whether the
            // build side fits the blocks or is split into partitions written to the file.
            JoinInputs inputs{Spread(6000, 3000, 11, 0), Spread(5000, 3000, 12, 100000)};
            for (const JoinKind kind : {JoinKind::INNER, JoinKind::LEFT, JoinKind::FULL})
            {
                SCOPED_TRACE(static_cast<int>(kind));
                const std::vector<IntRow> expected = Sorted(SqliteJoin(inputs, kind));
                HashJoinFixture fits(kind, inputs.m_left, inputs.m_right);
                EXPECT_EQ(expected, fits.Run(4096));
                // Equal rows alone would not show which path was taken. Zero partition bytes and
                // zero fall backs prove the single pass in memory, and the non-zero byte count of
                // the second join proves that 12 blocks did spill.
                EXPECT_EQ(0u, fits.m_algorithm->GetPartitionFileBytes());
                EXPECT_EQ(0u, fits.m_algorithm->GetFallBackCount());
                fits.m_join->Close();
                HashJoinFixture spills(kind, inputs.m_left, inputs.m_right);
                EXPECT_EQ(expected, spills.Run(12));
                EXPECT_LT(0u, spills.m_algorithm->GetPartitionFileBytes());
                spills.m_join->Close();
            }
        }

        TEST(HybridHashJoinTest, OneKeyOnlyReachesTheFallBack)
        {
            // Every row has the same key (and a few NULLs): no split can help, and neither side
            // fits the twelve blocks.
            for (const JoinKind kind : {JoinKind::INNER, JoinKind::FULL})
            {
                std::vector<IntRow> left;
                std::vector<IntRow> right;
                for (int i = 0; i < 2600; ++i)
                {
                    left.push_back({(0 == i % 100) ? OptionalInt() : OptionalInt(5), i});
                }
                for (int i = 0; i < 2400; ++i)
                {
                    right.push_back({(0 == i % 100) ? OptionalInt() : OptionalInt(5), 10000 + i});
                }
                HashJoinFixture f(kind, left, right);
                // Run is not used here because it would collect the whole result, more than six
                // million rows for either kind. The loop below reads one row at a time and only
                // counts.
                f.m_join->AssignMemory(12 * f.BlockSize());
                f.m_join->Open(ETRelationalExpr::Context{});
                std::uint64_t pairs = 0;
                std::uint64_t outer = 0;
                ETDataRequest request(IntegerType(), false);
                while (f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
                {
                    // A joined row has the left side's columns first: 0 and 1 are the left key and
                    // number, 2 and 3 the right ones. One request serves both reads, so the left
                    // key is taken out before the second read overwrites it.
                    f.m_join->RetrieveData(0, request);
                    const OptionalInt leftKey = IntOf(request);
                    f.m_join->RetrieveData(2, request);
                    const OptionalInt rightKey = IntOf(request);
                    if (leftKey && rightKey)
                    {
                        ASSERT_EQ(5, *leftKey);
                        ASSERT_EQ(5, *rightKey);
                        ++pairs;
                    }
                    else
                    {
                        // Only rows of NULL keys come out alone.
                        ASSERT_FALSE(leftKey || rightKey);
                        ++outer;
                    }
                }
                f.m_join->Close();
                // Rows 0, 100 up to 2500 on the left and 0, 100 up to 2300 on the right have NULL
                // keys, 26 and 24 of them. That leaves 2574 and 2376 rows with key 5 and 6,115,824
                // pairs. NULL matches nothing, not even NULL, so a full join adds 50 single rows
                // and an inner join none.
                EXPECT_EQ(2574u * 2376u, pairs);
                EXPECT_EQ((JoinKind::FULL == kind) ? 26u + 24u : 0u, outer);
                EXPECT_LT(0u, f.m_algorithm->GetFallBackCount());
            }
        }

        TEST(HybridHashJoinTest, PreservedRowsWithoutPartnersComeOutOnceInEveryRun)
        {
            // A few left keys against many right keys: most right sub-partitions have no left
            // rows, and their rows are outer rows in the pass that reads them, not again later.
            for (const JoinKind kind : {JoinKind::RIGHT, JoinKind::FULL})
            {
                // The 40 left rows can only have the keys 1, 2 or NULL, while the right keys range
                // up to 1000, so nearly all right rows are unmatched. A row returned in two passes
                // would make the sorted result longer than SQLite's.
                JoinInputs inputs{Spread(40, 2, 3, 0), Spread(5000, 1000, 4, 100000)};
                const std::vector<IntRow> expected = Sorted(SqliteJoin(inputs, kind));
                HashJoinFixture f(kind, inputs.m_left, inputs.m_right);
                EXPECT_EQ(expected, f.Run(12));
                // Two resets are needed to cover both kinds of repeat: the first reads the inputs
                // again, the second replays what was kept in the file.
                for (int run = 0; run < 2; ++run)
                {
                    f.m_join->Reset();
                    EXPECT_EQ(expected, Sorted(Drain(*f.m_join))) << run;
                }
                f.m_join->Close();
            }
        }

        TEST(HybridHashJoinTest, CancelWhileSplittingIsReportedAndLeavesNoFile)
        {
            HashJoinFixture f(JoinKind::INNER, Spread(8000, 3000, 5, 0), Spread(100, 3000, 6, 100000));
            // The left relation gets the very flag that the algorithm and the join hold, to be
            // raised halfway through its 8000 rows. The cancellation thus arrives while the first
            // Move is still consuming input, before a row is returned.
            f.m_left->m_cancelFlag = &f.m_canceled;
            f.m_left->m_cancelAtMove = 4000;
            f.m_join->AssignMemory(12 * f.BlockSize());
            f.m_join->Open(ETRelationalExpr::Context{});
            const KelvoTest::Failure failure =
                KelvoTest::CaptureFailure([&] { f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Support::DIAG_OPER_CANCELED, failure.m_state);
            EXPECT_EQ("OperationCanceled", failure.m_keyOrText);
            f.m_join->Close();
            // Destroying the join also destroys the algorithm and the files it holds, so the
            // folder is checked only after this. The fixture's plain pointers are dangling from
            // here on.
            f.m_join.reset();
            EXPECT_TRUE(std::filesystem::is_empty(f.m_folder.Path()));
        }

        /// Keys over a wide range, with one key taking 1% of the side (and some NULLs).
        std::vector<IntRow> Skewed(std::size_t in_rows, std::uint32_t in_seed, int in_idBase)
        {
            std::vector<IntRow> rows = Spread(in_rows, static_cast<int>(in_rows), in_seed, in_idBase);
            // Overwrites the key of rows 0, 100, 200 and so on, NULL or not, and keeps their
            // numbers. With 50000 rows that is 500 rows of key 7 on a side, so this key alone
            // yields at least 250,000 pairs when both sides are skewed.
            for (std::size_t i = 0; i < in_rows; i += 100)
            {
                rows[i][0] = OptionalInt(7);
            }
            return rows;
        }

        TEST(HybridHashJoinTest, LargeSkewedJoinsUnderEveryLimitGiveSqlitesRows)
        {
            const JoinInputs inputs{Skewed(50000, 7, 0), Skewed(50000, 8, 1000000)};
            for (const JoinKind kind : {JoinKind::INNER, JoinKind::LEFT, JoinKind::RIGHT, JoinKind::FULL})
            {
                const std::vector<IntRow> expected = Sorted(SqliteJoin(inputs, kind));
                // These limits are bytes, not blocks: 1 MiB, 16 MiB and 1 GiB. SQLite's result is
                // computed once for each join kind, while each limit gets a new fixture and so
                // starts with no partitions from an earlier run.
                for (const std::uint64_t limit : {std::uint64_t(1) << 20, std::uint64_t(16) << 20, std::uint64_t(1) << 30})
                {
                    HashJoinFixture f(kind, inputs.m_left, inputs.m_right);
                    f.m_join->AssignMemory(limit);
                    f.m_join->Open(ETRelationalExpr::Context{});
                    EXPECT_EQ(expected, Sorted(Drain(*f.m_join))) << static_cast<int>(kind) << " under " << limit;
                    f.m_join->Close();
                }
            }
        }
        using JoinTesting::ReadWhole;

        TEST(HybridHashJoinTest, ValuesLongerThanTheirColumnsDeclareSpillWithinTheMemoryGiven)
        {
            // Text declared 16 bytes long holding 0 bytes to several blocks (a server's text is
            // declared shorter than it may be), with bytes 0x00 and 0xFF: the build side's
            // blocks hold no more than the memory given, whatever the values' lengths, and
            // every value comes back whole.
            using JoinTesting::TextRelation;
            using JoinTesting::TextRow;
            const auto columns = [] { return DSI::RowBlockTesting::MakeColumns({{SQL_VARCHAR, 8}, {SQL_VARCHAR, 16}}); };
            const std::uint64_t block = PartitionFile::DEFAULT_BLOCK_LENGTH;
            // The build side holds a few of the 12 blocks: the last length is larger than all.
            const std::size_t lengths[] = {0, 1, 300, block / 3, block - 100, 2 * block + 7, 5 * block, 20 * block};
            // The row number picks the length, modulo 8, and the filler letter, modulo 26. The
            // zero byte replaces the first digit and 0xFF the last character, so values can
            // coincide: rows 0 and 8 both give the side letter, 0x00 and 0xFF. The results are
            // kept in multisets for that reason.
            const auto value = [&](char in_side, int in_row) {
                std::string text = in_side + std::to_string(in_row) + ":" +
                                   std::string(lengths[static_cast<std::size_t>(in_row) % std::size(lengths)], static_cast<char>('a' + in_row % 26));
                text[1] = '\0';
                text.back() = '\xFF';
                return text;
            };
            const auto key = [](int in_row) { return "k" + std::to_string(in_row % 100); };
            std::vector<TextRow> leftRows;
            std::vector<TextRow> rightRows;
            for (int row = 0; row < 200; ++row)
            {
                leftRows.push_back({key(row), value('l', row)});
                // Shifting the right values by 3 makes partners differ in length. Left row 0, with
                // no filler, meets right rows 0 and 100, whose values use lengths 3 and 7 of the
                // list: a third of a block and twenty blocks.
                rightRows.push_back({key(row), value('r', row + 3)});
            }
            std::multiset<std::pair<std::string, std::string>> expected;
            for (const TextRow& l : leftRows)
            {
                for (const TextRow& r : rightRows)
                {
                    // Comparing optionals treats two empty ones as equal, unlike a join on NULL
                    // keys. This plain loop is a valid reference only because key never gives
                    // NULL. Each of the 100 keys occurs twice on a side, so it finds 400 pairs.
                    if (l[0] == r[0])
                    {
                        expected.emplace(*l[1], *r[1]);
                    }
                }
            }
            auto* left = new TextRelation(columns(), leftRows);
            auto* right = new TextRelation(columns(), rightRows);
            KelvoTest::TempDir folder;
            const std::string path = folder.Path().string();
            DSI::DSIColumnMetadata keyColumn;
            DSIExtOperatorFunctorFactory comparisonContext;
            std::atomic<bool> canceled{false};
            auto keyType = Metadata(SQL_VARCHAR);
            keyType->SetLength(8);
            std::vector<ETValueExprPtr> leftKeys;
            leftKeys.emplace_back(new ETColumnRef(left, 0));
            std::vector<ETValueExprPtr> rightKeys;
            rightKeys.emplace_back(new ETColumnRef(right, 0));
            auto algorithm = std::make_unique<HybridHashJoinAlgorithm>(
                left, right, std::make_unique<ETValueList>(std::move(leftKeys)), std::make_unique<ETValueList>(std::move(rightKeys)),
                AlgorithmJoinType(JoinKind::INNER), std::vector<Support::SqlTypeMetadata*>{keyType.get()},
                std::vector<DSI::DSIColumnMetadata*>{&keyColumn}, nullptr, &comparisonContext, &canceled, [path]() {
                    return std::unique_ptr<Support::IFile>(new Support::SwapFile(Support::kelvo_wstring::CreateFromUTF8(path), nullptr));
                });
            // Kept for the counters read at the end. It stays valid after Close, since the join
            // that owns the algorithm lives until the end of the test.
            HybridHashJoinAlgorithm* hash = algorithm.get();
            ETConditionedJoin join(nullptr, ETRelationalExprPtr(left), ETRelationalExprPtr(right), std::move(algorithm), &canceled);
            const std::uint64_t memory = 12 * hash->GetProperty().memoryBlockSize;
            join.AssignMemory(memory);
            join.Open(ETRelationalExpr::Context{});
            auto textType = Metadata(SQL_VARCHAR);
            textType->SetLength(70000);
            std::multiset<std::pair<std::string, std::string>> joined;
            while (join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
            {
                // Columns 1 and 3 are the left and the right text. Both are read whole and
                // compared as std::string, so the embedded zero byte does not cut them short.
                const std::optional<std::string> l = ReadWhole(join, 1, textType.get());
                const std::optional<std::string> r = ReadWhole(join, 3, textType.get());
                ASSERT_TRUE(l && r);
                joined.emplace(*l, *r);
            }
            join.Close();
            // The sizes are compared first to report a wrong number of rows. The contents go
            // through EXPECT_TRUE, which does not print the multisets and their very long values
            // on a mismatch.
            EXPECT_EQ(expected.size(), joined.size());
            EXPECT_TRUE(expected == joined);
            EXPECT_LT(0u, hash->GetPartitionFileBytes());
            EXPECT_LT(0u, hash->GetPeakSplitBlockBytes());
            // The peak must be above zero, or the limit would hold trivially, and at most the
            // memory assigned, although one value of twenty blocks is already larger than the
            // whole grant of twelve.
            EXPECT_GE(memory, hash->GetPeakSplitBlockBytes());
        }
    }
}
