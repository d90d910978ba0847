/*
 * Runs the nested loop joins over in-memory relations and checks the rows, counts and bookmarks
 * they report. One parameterised test compares a join with SQLite on the same inputs, ignoring
 * order; the other row tests compare unsorted, so they also pin the order in which rows come out.
 * A join owns its operands, and the tests keep raw pointers to them in order to set counts and
 * bookmark sizes or to read the move counter while the join lives. Operands are configured before
 * the join is opened, and a second drain needs a Reset first.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Relational/ETCrossJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETFullOuterJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETLeftOuterJoin.h"
#include "Support/SQLState.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        /// A join of the kind over two relations, its condition comparing the key columns.
        std::unique_ptr<ETJoin> MakeJoin(JoinKind in_kind, TableRelation* in_left, TableRelation* in_right)
        {
            // Ownership passes in here, so a caller's raw pointers stay usable only as long as the
            // returned join lives.
            ETRelationalExprPtr left(in_left);
            ETRelationalExprPtr right(in_right);
            // Built from the raw pointers, so moving the owners into the join below does not
            // disturb it. A cross join takes no condition; for that kind the object is simply
            // dropped on return.
            ETBooleanExprPtr condition(new CellsEqual(in_left, 0, in_right, 0));
            switch (in_kind)
            {
                case JoinKind::CROSS: return std::make_unique<ETCrossJoin>(std::move(left), std::move(right));
                case JoinKind::INNER:
                    return std::make_unique<ETInnerJoin>(std::move(left), std::move(right), std::move(condition));
                case JoinKind::LEFT:
                    return std::make_unique<ETLeftOuterJoin>(std::move(left), std::move(right), std::move(condition));
                case JoinKind::RIGHT:
                    return std::make_unique<ETRightOuterJoin>(std::move(left), std::move(right), std::move(condition));
                case JoinKind::FULL:
                    return std::make_unique<ETFullOuterJoin>(std::move(left), std::move(right), std::move(condition));
            }
            // Reached only by a value outside the kinds listed above.
            return nullptr;
        }

        ETRelationalExpr::Context Forward()
        {
            return ETRelationalExpr::Context{};
        }

        // Holds no state; it only ties the parameter type to the test below.
        class NestedLoopOracleTest : public ::testing::TestWithParam<OracleCase>
        {
        };

        // Both sides are sorted because SQL promises no row order without ORDER BY. Duplicates
        // still count, since the sorted lists must agree in length as well as content.
        TEST_P(NestedLoopOracleTest, SameRowsAsSqlite)
        {
            const OracleCase& c = GetParam();
            const JoinInputs inputs = SeededInputs(c.m_seed, c.m_leftRows, c.m_rightRows);
            TableRelation* left = new TableRelation(2, inputs.m_left);
            TableRelation* right = new TableRelation(2, inputs.m_right);
            std::unique_ptr<ETJoin> join = MakeJoin(c.m_kind, left, right);
            // Two columns from each operand, the right ones following the left ones.
            ASSERT_EQ(4, join->GetColumnCount());
            join->Open(Forward());
            const std::vector<IntRow> expected = Sorted(SqliteJoin(inputs, c.m_kind));
            EXPECT_EQ(expected, Sorted(Drain(*join)));
            // A reset join gives the same rows again.
            join->Reset();
            EXPECT_EQ(expected, Sorted(Drain(*join)));
            join->Close();
            EXPECT_FALSE(join->IsOpen());
        }

        // The last two numbers are the left and right row counts, so the cross case must yield 17
        // * 13 = 221 rows. The three empty-operand cases leave an outer join with nothing but
        // padded rows. The lambda's names become part of the test names, so they must be unique
        // and hold only letters, digits or underscores.
        INSTANTIATE_TEST_SUITE_P(
            Kinds, NestedLoopOracleTest,
            ::testing::Values(OracleCase{"cross", JoinKind::CROSS, 1, 17, 13},
                              OracleCase{"inner", JoinKind::INNER, 2, 60, 45},
                              OracleCase{"left", JoinKind::LEFT, 3, 60, 45},
                              OracleCase{"right", JoinKind::RIGHT, 4, 45, 60},
                              OracleCase{"full", JoinKind::FULL, 5, 60, 45},
                              OracleCase{"fullEmptyRight", JoinKind::FULL, 6, 20, 0},
                              OracleCase{"leftEmptyRight", JoinKind::LEFT, 7, 20, 0},
                              OracleCase{"rightEmptyLeft", JoinKind::RIGHT, 8, 0, 20}),
            [](const ::testing::TestParamInfo<OracleCase>& in_info) { return std::string(in_info.param.m_name); });

        // With no left row nothing can match, so the whole result comes from the pass over
        // unmatched right rows, in the right operand's own order.
        TEST(NestedLoopJoinTest, FullOuterWithEmptyLeftReturnsEveryRightRowOfAnUnknownCount)
        {
            std::vector<IntRow> rightRows;
            for (int i = 0; i < 5000; ++i)
            {
                // Keys repeat from 0 to 6 while the second column is unique, so each row can be
                // identified: i = 9 gives (2, 9).
                rightRows.push_back({OptionalInt(i % 7), i});
            }
            TableRelation* left = new TableRelation(2, {});
            TableRelation* right = new TableRelation(2, rightRows);
            // Withholds the row count, so the join cannot learn from the operand how many right
            // rows to track.
            right->m_knowsCount = false;
            ETFullOuterJoin join(ETRelationalExprPtr(left), ETRelationalExprPtr(right),
                                 ETBooleanExprPtr(new CellsEqual(left, 0, right, 0)));
            join.Open(Forward());
            const std::vector<IntRow> rows = Drain(join);
            // Must stop the test on a mismatch, because the loop below indexes 5000 rows.
            ASSERT_EQ(5000u, rows.size());
            for (int i = 0; i < 5000; ++i)
            {
                EXPECT_EQ((IntRow{std::nullopt, std::nullopt, OptionalInt(i % 7), i}), rows[static_cast<std::size_t>(i)]);
            }
        }

        TEST(NestedLoopJoinTest, FullOuterTakesAServerRowCountAsAHintOnly)
        {
            // A right operand that announces 10^12 rows and holds three: the flags start small
            // and the result is still complete.
            TableRelation* left = new TableRelation(2, {{OptionalInt(1), 10}, {OptionalInt(5), 11}});
            TableRelation* right =
                new TableRelation(2, {{OptionalInt(1), 20}, {OptionalInt(2), 21}, {OptionalInt(1), 22}});
            // Set before Open, so the join already sees the inflated number when it prepares its
            // flags.
            right->m_announcedCount = 1000000000000ULL;
            ETFullOuterJoin join(ETRelationalExprPtr(left), ETRelationalExprPtr(right),
                                 ETBooleanExprPtr(new CellsEqual(left, 0, right, 0)));
            join.Open(Forward());
            // Checked before the first move, while the flag count still reflects only what was set
            // up from the announced number.
            EXPECT_LE(join.GetMatchedFlagCount(), ETFullOuterJoin::MAX_PRESIZED_FLAGS);
            // Left key 1 meets right rows 20 and 22, and left key 5 meets none and is padded.
            // Right row 21 was never matched, so it follows after all left rows are done.
            const std::vector<IntRow> expected{{OptionalInt(1), 10, OptionalInt(1), 20},
                                               {OptionalInt(1), 10, OptionalInt(1), 22},
                                               {OptionalInt(5), 11, std::nullopt, std::nullopt},
                                               {std::nullopt, std::nullopt, OptionalInt(2), 21}};
            EXPECT_EQ(expected, Drain(join));
        }

        // Match flags belong to one pass over the data. A flag surviving the Reset would make the
        // right row 20 vanish from the second result, as it would count as matched though no left
        // row pairs with it any more.
        TEST(NestedLoopJoinTest, FullOuterForgetsOldMatchesOnReset)
        {
            TableRelation* left = new TableRelation(2, {{OptionalInt(1), 10}});
            TableRelation* right = new TableRelation(2, {{OptionalInt(1), 20}, {OptionalInt(2), 21}});
            ETFullOuterJoin join(ETRelationalExprPtr(left), ETRelationalExprPtr(right),
                                 ETBooleanExprPtr(new CellsEqual(left, 0, right, 0)));
            join.Open(Forward());
            EXPECT_EQ((std::vector<IntRow>{{OptionalInt(1), 10, OptionalInt(1), 20},
                                           {std::nullopt, std::nullopt, OptionalInt(2), 21}}),
                      Drain(join));
            // The first right row no longer matches: it belongs to the unmatched pass now.
            right->m_table[0][0] = 3;
            join.Reset();
            EXPECT_EQ((std::vector<IntRow>{{OptionalInt(1), 10, std::nullopt, std::nullopt},
                                           {std::nullopt, std::nullopt, OptionalInt(3), 20},
                                           {std::nullopt, std::nullopt, OptionalInt(2), 21}}),
                      Drain(join));
        }

        // Right and full outer joins are left out, since they have to read the right operand even
        // when the left one is empty.
        TEST(NestedLoopJoinTest, EmptyLeftOpensButNeverMovesTheRight)
        {
            for (JoinKind kind : {JoinKind::CROSS, JoinKind::INNER, JoinKind::LEFT})
            {
                // Fresh operands for each kind, because the previous join took ownership of its
                // own.
                TableRelation* left = new TableRelation(2, {});
                TableRelation* right = new TableRelation(2, {{OptionalInt(1), 1}});
                std::unique_ptr<ETJoin> join = MakeJoin(kind, left, right);
                join->Open(Forward());
                EXPECT_TRUE(Drain(*join).empty());
                // The right operand is opened along with the join, but without a left row there is
                // no reason to advance it.
                EXPECT_TRUE(right->IsOpen());
                EXPECT_EQ(0u, right->m_moves);
            }
        }

        TEST(NestedLoopJoinTest, ConditionIsRequiredWhereTheKindHasOne)
        {
            // Wrapped in lambdas so that construction happens inside the throw check. A cross join
            // has no condition to omit, so its entry passes a null left operand instead.
            const std::vector<std::function<void()>> builds{
                [] { ETInnerJoin(ETRelationalExprPtr(new TableRelation(1, {})), ETRelationalExprPtr(new TableRelation(1, {})), nullptr); },
                [] { ETLeftOuterJoin(ETRelationalExprPtr(new TableRelation(1, {})), ETRelationalExprPtr(new TableRelation(1, {})), nullptr); },
                [] { ETRightOuterJoin(ETRelationalExprPtr(new TableRelation(1, {})), ETRelationalExprPtr(new TableRelation(1, {})), nullptr); },
                [] { ETFullOuterJoin(ETRelationalExprPtr(new TableRelation(1, {})), ETRelationalExprPtr(new TableRelation(1, {})), nullptr); },
                [] { ETCrossJoin(nullptr, ETRelationalExprPtr(new TableRelation(1, {}))); },
            };
            for (const std::function<void()>& build : builds)
            {
                EXPECT_THROW(build(), SEInvalidArgumentException);
            }
        }

        TEST(NestedLoopJoinTest, CrossJoinRowCount)
        {
            struct Case
            {
                std::optional<std::uint64_t> m_left;
                std::optional<std::uint64_t> m_right;
                std::optional<std::uint64_t> m_expected;
            };
            // 2^32 * 2^32 is 2^64, one more than 64 bits can hold, so that count is reported as
            // unknown. 2^32 * (2^32 - 1) still fits. A zero operand gives zero however large the
            // other is, but an unknown left count stays unknown even beside an empty right one.
            const std::uint64_t big = std::uint64_t(1) << 32;
            const std::vector<Case> cases{
                {3, 4, 12}, {0, 5, 0}, {5, 0, 0}, {std::nullopt, 0, std::nullopt},
                {big, big, std::nullopt}, {big, big - 1, big * (big - 1)}, {0, UINT64_MAX, 0},
            };
            for (const Case& c : cases)
            {
                TableRelation* left = new TableRelation(1, {});
                TableRelation* right = new TableRelation(1, {});
                // Only the left count is ever unknown in the table above, so the right operand
                // needs no such switch.
                left->m_knowsCount = c.m_left.has_value();
                left->m_announcedCount = c.m_left;
                right->m_announcedCount = c.m_right;
                ETCrossJoin join{ETRelationalExprPtr(left), ETRelationalExprPtr(right)};
                std::uint64_t count = 0;
                const bool known = join.GetRowCount(count);
                EXPECT_EQ(c.m_expected.has_value(), known);
                // Guards the dereference; a disagreement about whether the count is known has
                // already been reported by the check before it.
                if (known && c.m_expected)
                {
                    EXPECT_EQ(*c.m_expected, count);
                }
            }
        }

        // The condition names the right operand first, yet the output still starts with the left
        // column: column 0 comes from the left, columns 1 and 2 from the right.
        TEST(NestedLoopJoinTest, RightOuterPresentsInputOrderAndRoutesColumns)
        {
            TableRelation* left = new TableRelation(1, {{OptionalInt(1)}});
            TableRelation* right = new TableRelation(2, {{OptionalInt(1), 7}, {OptionalInt(4), 8}});
            ETRightOuterJoin join(ETRelationalExprPtr(left), ETRelationalExprPtr(right),
                                  ETBooleanExprPtr(new CellsEqual(right, 0, left, 0)));
            EXPECT_EQ(3, join.GetColumnCount());
            // Column 3 is one past the last, as numbering starts at 0.
            EXPECT_THROW(join.GetDataNeeded(3), SEInvalidArgumentException);
            join.Open(Forward());
            // Right key 4 has no partner, so the single left column is null while both right
            // columns keep their values.
            EXPECT_EQ((std::vector<IntRow>{{OptionalInt(1), OptionalInt(1), 7}, {std::nullopt, OptionalInt(4), 8}}),
                      Drain(join));
        }

        TEST(NestedLoopJoinTest, LeftOuterBookmarkRestoresTheMatchState)
        {
            TableRelation* left = new TableRelation(1, {{OptionalInt(1)}, {OptionalInt(2)}});
            TableRelation* right = new TableRelation(1, {{OptionalInt(1)}});
            ETLeftOuterJoin join(ETRelationalExprPtr(left), ETRelationalExprPtr(right),
                                 ETBooleanExprPtr(new CellsEqual(left, 0, right, 0)));
            join.Open(Forward());
            // One 64-bit value per operand. The copy below reads 16 bytes, so a different size
            // must end the test here.
            ASSERT_EQ(2 * sizeof(std::int64_t), join.GetBookmarkSize());
            const ETMoveRequest next{DSI::DSI_DIR_NEXT, 0};
            ETDataRequest request(IntegerType(), false);
            ASSERT_TRUE(join.Move(next));
            // Copies the bytes out, so the saved position does not depend on what the join does
            // with its own buffer on the next move.
            const std::vector<std::uint8_t> matched(static_cast<const std::uint8_t*>(join.GetBookmark()),
                                                    static_cast<const std::uint8_t*>(join.GetBookmark()) + 16);
            // Moves to left row 2, which has no match, so column 1, the right operand's only
            // column, reads null.
            ASSERT_TRUE(join.Move(next));
            join.RetrieveData(1, request);
            EXPECT_EQ(std::nullopt, IntOf(request));
            // Going back must also undo the padded state. If only the operands were repositioned,
            // column 1 would still read null instead of 1.
            ASSERT_TRUE(join.GotoBookmark(matched.data()));
            join.RetrieveData(1, request);
            EXPECT_EQ(OptionalInt(1), IntOf(request));
        }

        TEST(NestedLoopJoinTest, BookmarkSizes)
        {
            struct Case
            {
                std::uint32_t m_left;
                std::uint32_t m_right;
                // Zero means that the join offers no bookmark, which happens as soon as either
                // operand has none. The 16-bit limit applies to each operand, not to the sum:
                // 65535 + 1 = 65536 is accepted, while 70000 is refused.
                std::uint32_t m_join;
            };
            // A bookmark too large for the join's 16-bit sizes makes the join offer none.
            for (const Case& c : {Case{8, 8, 16}, Case{0, 8, 0}, Case{8, 0, 0}, Case{65535, 1, 65536}, Case{70000, 8, 0}})
            {
                TableRelation* left = new TableRelation(1, {});
                TableRelation* right = new TableRelation(1, {});
                left->m_bookmarkSize = c.m_left;
                right->m_bookmarkSize = c.m_right;
                ETCrossJoin join{ETRelationalExprPtr(left), ETRelationalExprPtr(right)};
                EXPECT_EQ(c.m_join, join.GetBookmarkSize()) << c.m_left << "+" << c.m_right;
                if (0 == c.m_join)
                {
                    EXPECT_THROW(join.GetBookmark(), std::runtime_error);
                }
            }
        }

        // No right key equals the left key 1, so a single move of the join would walk all 3000
        // right rows without returning. Polling for cancellation only between result rows would
        // therefore notice it too late.
        TEST(NestedLoopJoinTest, CancelIsNoticedWithinTheInnerLoop)
        {
            std::vector<IntRow> rightRows(3000, IntRow{OptionalInt(0)});
            TableRelation* left = new TableRelation(1, {{OptionalInt(1)}});
            TableRelation* right = new TableRelation(1, rightRows);
            ETInnerJoin join(ETRelationalExprPtr(left), ETRelationalExprPtr(right),
                             ETBooleanExprPtr(new CellsEqual(left, 0, right, 0)));
            // Raised before Open, which is expected to succeed all the same; only the drain is run
            // under the failure capture.
            std::atomic<bool> canceled{true};
            join.SetCancelFlag(&canceled);
            join.Open(Forward());
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { Drain(join); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Support::DIAG_OPER_CANCELED, failure.m_state);
            // The move counter shows how far the scan got before the cancel was noticed: at most
            // one polling interval.
            EXPECT_LE(right->m_moves, ETNestedLoopJoin::CANCEL_POLL_ROWS);
        }
    }
}
