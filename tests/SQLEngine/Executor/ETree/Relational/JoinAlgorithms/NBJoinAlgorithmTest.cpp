/*
 * Runs the nested-block join and its fallback variant over small relations and compares the rows
 * with those SQLite gives for the same inputs. The slave side is loaded in blocks as large as the
 * granted memory allows, and the master side is read against each block, so the tests vary the
 * grant to get one block or several. A join is given its memory, opened, moved until no row is
 * left, and then reset or closed. Further tests cover empty sides, outer rows across blocks, long
 * values, NULL keys, cancelling, and how granted memory is divided.
 */
#include <algorithm>
#include <string>
#include <atomic>
#include <optional>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBFallBackJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "TextRelation.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        /// What a full outer join's master side asks for its matched-row bits.
        constexpr std::uint64_t MATCH_TRACKER_BYTES = 4096;

        /// A nested-block join over two typed relations, the key columns compared (none for
        /// a cross join), given in_memory bytes before it opens.
        struct NBJoinFixture
        {
            // Builds the join around two relations of two integer columns. The join takes
            // ownership of the relations and the algorithm; the raw pointers kept here are for
            // looking at them and end with m_join.
            NBJoinFixture(JoinKind in_kind, std::vector<IntRow> in_left, std::vector<IntRow> in_right,
                          bool in_dataNeeded = true) :
                m_columns(DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}})),
                m_left(new TypedRelation(*m_columns, std::move(in_left), in_dataNeeded)),
                m_right(new TypedRelation(*m_columns, std::move(in_right), in_dataNeeded)),
                m_isFull(JoinKind::FULL == in_kind)
            {
                auto algorithm = std::make_unique<NBJoinAlgorithm>(m_left, m_right, AlgorithmJoinType(in_kind), &m_canceled);
                // Taken before the algorithm moves into the join, after which the local pointer is
                // null.
                m_algorithm = algorithm.get();
                m_join = std::make_unique<ETConditionedJoin>(nullptr, ETRelationalExprPtr(m_left),
                                                             ETRelationalExprPtr(m_right), std::move(algorithm), &m_canceled);
                if (JoinKind::CROSS != in_kind)
                {
                    // The join's row has the left columns first, so cell 0 is the left key and
                    // cell 2 the right one. The condition reads its cells through the join, which
                    // is why it can be set only once the join exists.
                    m_join->SetJoinCondition(ETBooleanExprPtr(new CellsEqualThrough(m_join.get(), 0, 2)));
                }
            }

            /// Drains the join given in_memory bytes for its slave blocks (and what the master
            /// side asks besides).
            std::vector<IntRow> Run(std::uint64_t in_memory)
            {
                // Memory has to be assigned before Open. A full join gets 4096 bytes more, so that
                // in_memory is left for the slave blocks as with the other kinds.
                m_join->AssignMemory(in_memory + (m_isFull ? MATCH_TRACKER_BYTES : 0));
                m_join->Open(ETRelationalExpr::Context{});
                // The row order depends on where the blocks end, so rows are compared sorted.
                std::vector<IntRow> rows = Sorted(Drain(*m_join));
                return rows;
            }

            std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
            // The algorithm and the join keep its address, so it is declared ahead of m_join and
            // outlives it.
            std::atomic<bool> m_canceled{false};
            TypedRelation* m_left;
            TypedRelation* m_right;
            bool m_isFull;
            NBJoinAlgorithm* m_algorithm = nullptr;
            std::unique_ptr<ETConditionedJoin> m_join;
        };

        /// Enough for every test table in one block.
        constexpr std::uint64_t ONE_BLOCK = 1 << 20;
        /// A few dozen rows per block.
        constexpr std::uint64_t SMALL_BLOCK = 1024;

        // Adds nothing to the base class; it exists to give the parameterised test a suite name of
        // its own.
        class NBJoinOracleTest : public ::testing::TestWithParam<OracleCase>
        {
        };

        // Runs the same inputs with a large and with a small grant. The block boundaries must not
        // show in the result, so both must give the rows SQLite gives.
        TEST_P(NBJoinOracleTest, SeveralBlocksGiveTheRowsOfOneBlockAndOfSqlite)
        {
            const OracleCase& c = GetParam();
            JoinInputs inputs = SeededInputs(c.m_seed, c.m_leftRows, c.m_rightRows);
            // Empty sides stay empty (the inputs add a row of their own to each side).
            if (0 == c.m_leftRows)
            {
                inputs.m_left.clear();
            }
            if (0 == c.m_rightRows)
            {
                inputs.m_right.clear();
            }
            const std::vector<IntRow> expected = Sorted(SqliteJoin(inputs, c.m_kind));

            NBJoinFixture whole(c.m_kind, inputs.m_left, inputs.m_right);
            EXPECT_EQ(expected, whole.Run(ONE_BLOCK));
            // At most one block, because an empty slave side may need none.
            EXPECT_GE(1u, whole.m_algorithm->GetBlocksLoaded());

            NBJoinFixture blocks(c.m_kind, inputs.m_left, inputs.m_right);
            EXPECT_EQ(expected, blocks.Run(SMALL_BLOCK));
            if (c.m_leftRows > 100 && c.m_rightRows > 100)
            {
                // At least three blocks, so that there is one that is neither first nor last. The
                // cases with an empty side cannot promise this and are left out.
                EXPECT_LT(2u, blocks.m_algorithm->GetBlocksLoaded());
            }

            // Reset runs the join again from its first block.
            blocks.m_join->Reset();
            EXPECT_EQ(expected, Sorted(Drain(*blocks.m_join)));
            blocks.m_join->Close();
            // Asked while m_join still exists, as it owns both relations.
            EXPECT_FALSE(blocks.m_left->IsOpen());
            EXPECT_FALSE(blocks.m_right->IsOpen());
        }

        // The numbers are the seed, the left rows and the right rows. The names become part of the
        // test names, so they must be unique and made of letters and digits.
        INSTANTIATE_TEST_SUITE_P(
            Joins, NBJoinOracleTest,
            ::testing::Values(OracleCase{"Cross", JoinKind::CROSS, 1, 150, 120}, OracleCase{"Inner", JoinKind::INNER, 2, 300, 250},
                              OracleCase{"Left", JoinKind::LEFT, 3, 300, 250}, OracleCase{"Right", JoinKind::RIGHT, 4, 250, 300},
                              OracleCase{"Full", JoinKind::FULL, 5, 300, 250}, OracleCase{"InnerEmptyLeft", JoinKind::INNER, 6, 0, 40},
                              OracleCase{"LeftEmptyRight", JoinKind::LEFT, 7, 40, 0}, OracleCase{"LeftEmptyLeft", JoinKind::LEFT, 8, 0, 40},
                              OracleCase{"RightEmptyLeft", JoinKind::RIGHT, 9, 0, 40}, OracleCase{"RightEmptyRight", JoinKind::RIGHT, 10, 40, 0},
                              OracleCase{"FullEmptyLeft", JoinKind::FULL, 11, 0, 40}, OracleCase{"FullEmptyRight", JoinKind::FULL, 12, 40, 0},
                              OracleCase{"FullBothEmpty", JoinKind::FULL, 13, 0, 0}),
            [](const ::testing::TestParamInfo<OracleCase>& in_info) { return std::string(in_info.param.m_name); });

        // With no slave row there is nothing to pair and, for these join kinds, no outer row to
        // return. A full join is not among the cases, because its unmatched master rows must still
        // come out.
        TEST(NBJoinAlgorithmTest, AnEmptySlaveSideLeavesTheOtherSideUnread)
        {
            struct Case
            {
                JoinKind m_kind;
                // Says which side gets no rows; the other side gets two.
                bool m_leftEmpty;
            };
            // The slave side (left, right for a right outer join) is empty.
            for (const Case c : {Case{JoinKind::INNER, true}, Case{JoinKind::LEFT, true}, Case{JoinKind::RIGHT, false}})
            {
                std::vector<IntRow> some = {{OptionalInt(1), OptionalInt(1)}, {OptionalInt(2), OptionalInt(2)}};
                NBJoinFixture f(c.m_kind, c.m_leftEmpty ? std::vector<IntRow>{} : some,
                                c.m_leftEmpty ? some : std::vector<IntRow>{});
                EXPECT_TRUE(f.Run(ONE_BLOCK).empty());
                // Zero moves means the master side was not even asked for its first row.
                EXPECT_EQ(0u, (c.m_leftEmpty ? f.m_right : f.m_left)->m_moves);
            }
        }

        // Whether a master row is unmatched is known only after the last slave block, so its
        // matched bit has to last from block to block. If it were forgotten, key 1, matched in the
        // first block, would come out again as an outer row.
        TEST(NBJoinAlgorithmTest, AMasterRowMatchedInAnEarlierBlockIsNoOuterRowLater)
        {
            // Left (slave) keys 1..200 spread over many blocks; right keys 1, 199 and 500: the
            // first matches only in the first block, the second only in the last, the third
            // nowhere and comes out once.
            std::vector<IntRow> left;
            for (int i = 1; i <= 200; ++i)
            {
                left.push_back({OptionalInt(i), OptionalInt(i)});
            }
            // The negative second values identify the right rows in the result. The fourth row has
            // a NULL key, which equals nothing, so it comes out once as an outer row.
            const std::vector<IntRow> right = {{OptionalInt(1), OptionalInt(-1)}, {OptionalInt(199), OptionalInt(-2)},
                                               {OptionalInt(500), OptionalInt(-3)}, {OptionalInt(), OptionalInt(-4)}};
            NBJoinFixture f(JoinKind::FULL, left, right);
            const std::vector<IntRow> rows = f.Run(SMALL_BLOCK);
            EXPECT_LT(2u, f.m_algorithm->GetBlocksLoaded());
            const auto countRight = [&](int in_id) {
                // Cell 3 of the joined row is the right side's second column.
                return std::count_if(rows.begin(), rows.end(), [&](const IntRow& in_row) { return in_row[3] == in_id; });
            };
            EXPECT_EQ(1, countRight(-1));
            EXPECT_EQ(1, countRight(-2));
            EXPECT_EQ(1, countRight(-3));
            EXPECT_EQ(1, countRight(-4));
            // Each of the 200 left rows comes out once, two of them paired and 198 without a
            // partner, and the right rows with key 500 and with NULL add two more.
            EXPECT_EQ(200u + 2u, rows.size());
        }

        // When no column is needed, stored rows may carry no data, yet each must still be counted.
        // The loop counts moves and reads no cell; 37 * 11 makes 407.
        TEST(NBJoinAlgorithmTest, NoNeededColumnStillGivesEveryRow)
        {
            const std::vector<IntRow> left(37, IntRow{OptionalInt(1), OptionalInt(2)});
            const std::vector<IntRow> right(11, IntRow{OptionalInt(3), OptionalInt(4)});
            NBJoinFixture f(JoinKind::CROSS, left, right, false);
            f.m_join->AssignMemory(SMALL_BLOCK);
            f.m_join->Open(ETRelationalExpr::Context{});
            std::size_t count = 0;
            while (f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
            {
                ++count;
            }
            EXPECT_EQ(37u * 11u, count);
        }

        // Neither assigning the memory nor opening reports the shortage. It surfaces with the
        // first move, when a block is to be filled and not even one row fits.
        TEST(NBJoinAlgorithmTest, AGrantTooSmallForOneRowIsAMemoryShortage)
        {
            for (const std::uint64_t grant : {std::uint64_t(0), std::uint64_t(16)})
            {
                NBJoinFixture f(JoinKind::INNER, {{OptionalInt(1), OptionalInt(1)}}, {{OptionalInt(1), OptionalInt(2)}});
                f.m_join->AssignMemory(grant);
                f.m_join->Open(ETRelationalExpr::Context{});
                const KelvoTest::Failure failure =
                    KelvoTest::CaptureFailure([&] { f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}); });
                ASSERT_TRUE(failure.m_thrown) << grant;
                EXPECT_EQ(Support::DIAG_MEM_ALLOC_ERR, failure.m_state) << grant;
                EXPECT_EQ("DSIMemAllocErr", failure.m_keyOrText) << grant;
            }
        }

        TEST(NBJoinAlgorithmTest, CancelStopsTheNextBlockLoad)
        {
            std::vector<IntRow> left;
            for (int i = 0; i < 200; ++i)
            {
                left.push_back({OptionalInt(i), OptionalInt(i)});
            }
            // The single right row matches left key 1, which is in the first block. The join still
            // has to load the remaining blocks to look for further matches.
            NBJoinFixture f(JoinKind::INNER, left, {{OptionalInt(1), OptionalInt(1)}});
            f.m_join->AssignMemory(SMALL_BLOCK);
            f.m_join->Open(ETRelationalExpr::Context{});
            // This move loads the first block, so the cancel below falls between two block loads.
            ASSERT_TRUE(f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}));
            f.m_canceled = true;
            // The rows of the loaded block may still come; the next block load fails.
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] {
                while (f.m_join->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
                {
                }
            });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Support::DIAG_OPER_CANCELED, failure.m_state);
            // Closing must still work after a move has failed.
            f.m_join->Close();
        }

        TEST(NBJoinAlgorithmTest, ReopeningDoesNotClaimTheMasterMemoryAgain)
        {
            // A correlated inner side is opened and closed once per outer row; each time the
            // memory manager offers what the join asks. The master's tracker takes its bytes
            // once.
            NBJoinFixture f(JoinKind::FULL, {{OptionalInt(1), OptionalInt(1)}}, {{OptionalInt(1), OptionalInt(2)}});
            // The unit gets only the addresses of this flag and of the relation below, so both are
            // declared before it.
            std::atomic<bool> canceled{false};
            TypedRelation master(*f.m_columns, {{OptionalInt(1), OptionalInt(1)}});
            RelationWrapperJoinUnit unit(&master, true, &canceled);
            struct Offer
            {
                std::uint64_t m_bytes;
                std::uint64_t m_taken;
            };
            std::uint64_t total = 0;
            // The unit asks for 4096 bytes in all: it takes 1000, then the missing 3096 out of
            // 5000, and nothing from then on.
            for (const Offer offer : {Offer{1000, 1000}, Offer{5000, 3096}, Offer{5000, 0}, Offer{10, 0}})
            {
                const std::uint64_t taken = unit.TakeMemory(offer.m_bytes);
                EXPECT_EQ(offer.m_taken, taken) << offer.m_bytes;
                total += taken;
            }
            EXPECT_EQ(unit.GetMemoryRequest(), total);

            // Reopened a thousand times, the join asks and gets the same, and the master
            // unit's share goes to the slave block once the master has it.
            const std::uint64_t request = f.m_join->GetMemRequirement();
            std::vector<IntRow> first;
            for (int reopen = 0; reopen < 1000; ++reopen)
            {
                ASSERT_EQ(request, f.m_join->GetMemRequirement()) << reopen;
                f.m_join->AssignMemory(request);
                f.m_join->Open(ETRelationalExpr::Context{});
                std::vector<IntRow> rows = Drain(*f.m_join);
                if (0 == reopen)
                {
                    // Kept unsorted, so reopening must give the same rows in the same order.
                    first = rows;
                }
                ASSERT_EQ(first, rows) << reopen;
                f.m_join->Close();
            }
            // Counts the bytes handed on over all the opens. The sum matches only if no part of
            // any grant was left lying, even though the master takes its share just once.
            EXPECT_EQ(1000u * request, f.m_algorithm->GetBytesAssigned());
        }

        // A suite of its own, since the fallback is set up differently from NBJoinFixture.
        class NBFallBackOracleTest : public ::testing::TestWithParam<OracleCase>
        {
        };

        /// The fallback over two relations' data sources, no residual condition: the key
        /// equality alone decides, so a candidate whose keys differ would show as an extra row.
        TEST_P(NBFallBackOracleTest, OnlyPairsWithEqualKeysAreReturned)
        {
            const OracleCase& c = GetParam();
            const JoinInputs inputs = SeededInputs(c.m_seed, c.m_leftRows, c.m_rightRows);
            const auto columns = DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}});
            std::atomic<bool> canceled{false};
            // The join further down becomes the owner of both relations; the data sources only
            // point at them.
            auto* left = new TypedRelation(*columns, inputs.m_left);
            auto* right = new TypedRelation(*columns, inputs.m_right);
            const std::vector<std::int16_t> columnMap{0, 1, 2};
            // The algorithm uses the two sources by address, so they are declared before the join
            // and destroyed after it.
            HHRelationalDataSource leftSource(left, nullptr, &columnMap, 3, nullptr);
            HHRelationalDataSource rightSource(right, nullptr, &columnMap, 3, nullptr);
            DSIExtOperatorFunctorFactory comparisonContext;
            auto fallBack = std::make_unique<NBFallBackJoinAlgorithm>(&leftSource, &rightSource, AlgorithmJoinType(c.m_kind),
                                                                      64, 64, 256, &comparisonContext, &canceled);
            // A third argument of 1 is refused. With 0 the filter compares column 0 of the left
            // side with column 0 of the right.
            EXPECT_THROW(fallBack->AddFilter(0, 0, 1), SEInvalidArgumentException);
            // Filters must be added here, since fallBack is null once it has moved into the join.
            fallBack->AddFilter(0, 0, 0);
            ETConditionedJoin join(nullptr, ETRelationalExprPtr(left), ETRelationalExprPtr(right), std::move(fallBack),
                                   &canceled);
            // Twice the 256 bytes passed to the constructor, then the slave block, then a full
            // join's matched-row bits: 1536 bytes, or 5632 for a full join.
            join.AssignMemory(2 * 256 + SMALL_BLOCK + ((JoinKind::FULL == c.m_kind) ? MATCH_TRACKER_BYTES : 0));
            left->Open(ETRelationalExpr::Context{});
            right->Open(ETRelationalExpr::Context{});
            join.Open(ETRelationalExpr::Context{});
            EXPECT_EQ(Sorted(SqliteJoin(inputs, c.m_kind)), Sorted(Drain(join)));
            // The second run must find its candidates again from the start and leave none out or
            // return any twice.
            join.Reset();
            EXPECT_EQ(Sorted(SqliteJoin(inputs, c.m_kind)), Sorted(Drain(join)));
            join.Close();
            // Once the join is closed, the source has no cache left to hand over.
            EXPECT_EQ(nullptr, leftSource.ReleaseCache());
        }

        // Each join kind runs once with rows on both sides, under seeds that differ from those of
        // the suite above.
        INSTANTIATE_TEST_SUITE_P(
            Joins, NBFallBackOracleTest,
            ::testing::Values(OracleCase{"Inner", JoinKind::INNER, 21, 200, 150}, OracleCase{"Left", JoinKind::LEFT, 22, 200, 150},
                              OracleCase{"Right", JoinKind::RIGHT, 23, 150, 200}, OracleCase{"Full", JoinKind::FULL, 24, 200, 150}),
            [](const ::testing::TestParamInfo<OracleCase>& in_info) { return std::string(in_info.param.m_name); });

        using JoinTesting::TextRelation;
        using JoinTesting::TextRow;

        using JoinTesting::ReadWhole;

        TEST(NBJoinAlgorithmTest, LongValuesOfTheSlaveComeBackWholeFromSeveralBlocks)
        {
            std::string big(300000, ' ');
            for (std::size_t i = 0; i < big.size(); ++i)
            {
                // Stepping by 11 goes through all 26 letters before it repeats, so a piece that is
                // lost, doubled or out of place by anything but a multiple of 26 spoils the
                // comparison.
                big[i] = static_cast<char>('a' + (i * 11) % 26);
            }
            // The rows cover NULL, an empty string, a short value and two long ones that differ
            // only in a final "!", so a lost last byte or a mixed-up row shows. The keys must stay
            // in ascending order for the check at the end.
            const std::vector<TextRow> leftRows = {{std::string("k1"), std::nullopt}, {std::string("k2"), big},
                                                   {std::string("k3"), std::string("short")}, {std::string("k4"), big + "!"},
                                                   {std::string("k5"), std::string()}};
            auto* left = new TextRelation(DSI::RowBlockTesting::MakeColumns({{SQL_VARCHAR, 10}, {SQL_LONGVARCHAR, 1 << 30}}),
                                          leftRows);
            auto* right = new TextRelation(DSI::RowBlockTesting::MakeColumns({{SQL_VARCHAR, 10}}), {{std::string("r1")}, {std::string("r2")}});
            std::atomic<bool> canceled{false};
            // No join condition is set, so this inner join pairs each left row with each right
            // row.
            auto algorithm = std::make_unique<NBJoinAlgorithm>(left, right, JoinAlgorithmBase::INNER_JOIN, &canceled);
            NBJoinAlgorithm* nb = algorithm.get();
            ETConditionedJoin join(nullptr, ETRelationalExprPtr(left), ETRelationalExprPtr(right), std::move(algorithm), &canceled);
            // The long-data reserve is paid first; what follows holds a row per block.
            join.AssignMemory(nb->GetMemoryRequest());
            join.Open(ETRelationalExpr::Context{});
            auto textType = Metadata(SQL_VARCHAR);
            // A 300000-byte value does not fit into 70000 bytes and takes at least five reads,
            // which must continue from one another.
            textType->SetLength(70000);
            std::vector<std::pair<std::string, std::optional<std::string>>> rows;
            while (join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
            {
                // The key is never NULL in these rows, so the optional can be dereferenced; the
                // long value stays optional to tell NULL from empty.
                rows.emplace_back(*ReadWhole(join, 0, textType.get()), ReadWhole(join, 1, textType.get()));
            }
            join.Close();
            EXPECT_LT(2u, nb->GetBlocksLoaded());
            // Five left rows times two right rows make ten.
            ASSERT_EQ(2 * leftRows.size(), rows.size());
            std::sort(rows.begin(), rows.end());
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                // After sorting, the two copies of a left row are neighbours, so results 0 and 1
                // belong to k1, 2 and 3 to k2, and so on.
                const TextRow& expected = leftRows[i / 2];
                EXPECT_EQ(*expected[0], rows[i].first);
                EXPECT_EQ(expected[1], rows[i].second) << rows[i].first;
            }
        }

        // AddMemory returns how much of an offer the unit takes, and a caller may pass the rest
        // elsewhere. Offers add up over calls until the reserve and the block are both full.
        TEST(NBJoinAlgorithmTest, MemoryGoesToTheLongDataReserveThenTheBlockUpToItsCap)
        {
            struct Case
            {
                const char* m_name;
                bool m_hasLongData;
                // Offers in the order they are made, each with the bytes expected to be taken. The
                // order matters, as each answer depends on what was taken before.
                std::vector<std::pair<std::uint64_t, std::uint64_t>> m_offersAndTaken;
            };
            const std::uint64_t cap = INT32_MAX;
            const std::uint64_t chunk = DSI::LongDataCache::DEFAULT_CHUNK_SIZE;
            // With long data the unit takes 1000, then chunk, then cap - 1000, which adds up to
            // one chunk for the reserve plus the cap for the block. Without long data the sum is
            // the cap alone.
            const Case cases[] = {
                {"plain", false, {{1000, 1000}, {cap, cap - 1000}, {5, 0}}},
                {"over the cap at once", false, {{cap + 1000, cap}, {1, 0}}},
                {"long data", true, {{1000, 1000}, {chunk, chunk}, {cap, cap - 1000}, {7, 0}}},
            };
            for (const Case& c : cases)
            {
                std::unique_ptr<DSI::DSIResultSetColumns> columns =
                    c.m_hasLongData ? DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_LONGVARCHAR, 1 << 30}})
                                    : DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}});
                // The relation has no rows; its column types alone decide whether there is a
                // reserve.
                TextRelation relation(std::move(columns), {});
                InMemJoinUnit unit(&relation);
                for (const auto& [offer, taken] : c.m_offersAndTaken)
                {
                    EXPECT_EQ(taken, unit.AddMemory(offer)) << c.m_name << ", offer " << offer;
                }
            }
        }

        TEST(NBJoinAlgorithmTest, FallBackNeverMatchesNullCharacterKeys)
        {
            // NULL, empty and ordinary character keys on both sides: only equal non-NULL keys
            // pair, as in the hash partitions, whether or not empty strings count as NULL
            // elsewhere on the connection.
            const auto columns = [] { return DSI::RowBlockTesting::MakeColumns({{SQL_VARCHAR, 10}, {SQL_VARCHAR, 10}}); };
            auto* left = new TextRelation(columns(), {{std::nullopt, std::string("l1")}, {std::string(), std::string("l2")},
                                                      {std::string("a"), std::string("l3")}});
            auto* right = new TextRelation(columns(), {{std::nullopt, std::string("r1")}, {std::string(), std::string("r2")},
                                                       {std::string("a"), std::string("r3")}});
            const std::vector<std::int16_t> columnMap{0, 1, 2};
            HHRelationalDataSource leftSource(left, nullptr, &columnMap, 3, nullptr);
            HHRelationalDataSource rightSource(right, nullptr, &columnMap, 3, nullptr);
            DSIExtOperatorFunctorFactory comparisonContext;
            std::atomic<bool> canceled{false};
            auto fallBack = std::make_unique<NBFallBackJoinAlgorithm>(&leftSource, &rightSource, JoinAlgorithmBase::INNER_JOIN,
                                                                      64, 64, 256, &comparisonContext, &canceled);
            fallBack->AddFilter(0, 0, 0);
            ETConditionedJoin join(nullptr, ETRelationalExprPtr(left), ETRelationalExprPtr(right), std::move(fallBack), &canceled);
            // An inner join keeps no matched-row bits, so nothing is added for them.
            join.AssignMemory(2 * 256 + SMALL_BLOCK);
            join.Open(ETRelationalExpr::Context{});
            auto textType = Metadata(SQL_VARCHAR);
            // Enough for the two-character labels; the keys themselves are not read back.
            textType->SetLength(16);
            std::vector<std::pair<std::string, std::string>> pairs;
            while (join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}))
            {
                // Cells 1 and 3 are the labels behind the left and the right key. They are never
                // NULL, so a pair can be named even when its keys are NULL or empty.
                pairs.emplace_back(*ReadWhole(join, 1, textType.get()), *ReadWhole(join, 3, textType.get()));
            }
            join.Close();
            std::sort(pairs.begin(), pairs.end());
            // The empty keys pair with each other, as do the two "a" keys. The NULL keys pair
            // neither with each other nor with the empty ones, so l1 and r1 are absent.
            const std::vector<std::pair<std::string, std::string>> expected = {{"l2", "r2"}, {"l3", "r3"}};
            EXPECT_EQ(expected, pairs);
        }
    }
}
