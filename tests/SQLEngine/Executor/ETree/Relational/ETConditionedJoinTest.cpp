/*
 * Drives ETConditionedJoin with a scripted algorithm and checks the rows it returns, the calls it
 * passes down and the requests it refuses. ScriptedAlgorithm hands out pairs of ListUnits loaded
 * from literal rows, and the join walks master, slave and outer rows through it. Where a condition
 * is present, UnitsEqual judges a pair by reading the rows the two units currently stand on. The
 * helpers record calls in public fields, which the tests read through a raw pointer while the join
 * owns the algorithm.
 */
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"
#include "Support/SQLState.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        /// A unit over a list of one-column rows.
        class ListUnit : public IJoinUnit
        {
        public:
            // Reads with at(), so a read before the first MoveToNextRow, while the position is
            // SIZE_MAX, throws std::out_of_range.
            bool RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& io_request) override
            {
                SetInt(io_request, m_rows.at(m_position));
                return false;
            }

            bool MarkCell(std::uint16_t /*in_column*/) override
            {
                return false;
            }

            void Release() override
            {
                ++m_releases;
            }

            bool MoveToNextRow() override
            {
                // SIZE_MAX means before the first row: adding 1 wraps to 0, so the first move
                // lands on row 0 and an empty list fails at 0 >= 0. On the last row the position
                // stays put.
                if (m_position + 1 >= m_rows.size())
                {
                    return false;
                }
                ++m_position;
                return true;
            }

            void Match() override
            {
                m_matched.at(m_position) = true;
            }

            std::uint64_t Position(std::uint64_t in_key) override
            {
                return in_key;
            }

            // Loads new rows and returns to before the first one. The matched flags get the same
            // length as the rows because both use one index; m_releases is kept, so it adds up
            // over the pairs.
            void Rewind(std::vector<OptionalInt> in_rows)
            {
                m_rows = std::move(in_rows);
                m_matched.assign(m_rows.size(), false);
                m_position = SIZE_MAX;
            }

            std::vector<OptionalInt> m_rows;
            std::vector<bool> m_matched;
            std::size_t m_position = SIZE_MAX;
            int m_releases = 0;
        };

        /// A nested-loop algorithm over scripted unit pairs: master left, slave right, the
        /// left side preserved when m_leftOuter holds. It records what the join asks of it.
        class ScriptedAlgorithm : public IJoinAlgorithm
        {
        public:
            explicit ScriptedAlgorithm(std::vector<std::pair<std::vector<OptionalInt>, std::vector<OptionalInt>>> in_pairs,
                                       bool in_leftOuter = false) :
                m_pairs(std::move(in_pairs)),
                m_leftOuter(in_leftOuter)
            {
            }

            void SetMemoryAgent(MemManagerAgent* in_agent) override
            {
                m_agent = in_agent;
            }

            // Grants half of the offer, so a test can tell the algorithm's answer from the amount
            // passed in.
            std::uint64_t Assign(std::uint64_t in_bytes) override
            {
                m_assigned += in_bytes / 2;
                return in_bytes / 2;
            }

            std::uint64_t GetMemoryRequest() override
            {
                return 4096;
            }

            bool LoadNextJoinUnit(JoinUnitPair& out_pair) override
            {
                // The final failing call counts too, so draining three pairs leaves m_loads at 4.
                ++m_loads;
                if (m_next >= m_pairs.size())
                {
                    return false;
                }
                m_master.Rewind(m_pairs[m_next].first);
                m_slave.Rewind(m_pairs[m_next].second);
                ++m_next;
                m_outer = false;
                // No master row is current yet. Starting with false would make a left outer join
                // report an outer row before the first master row.
                m_masterMatched = true;
                // The same two units serve every pair, so loading a pair overwrites the rows of
                // the previous one.
                out_pair = JoinUnitPair(&m_master, &m_slave);
                return true;
            }

            bool IsMasterLeft() override
            {
                return true;
            }

            // Records the match on both units; the master flag keeps MoveToNextMasterRow from
            // adding an outer row for this master row.
            void Match() override
            {
                m_masterMatched = true;
                m_slave.Match();
                m_master.Match();
            }

            bool IsOuterRow() override
            {
                return m_outer;
            }

            bool MoveToNextMasterRow() override
            {
                // Leaving an outer row: the master unit still stands on the unmatched row and has
                // to advance below.
                if (m_outer)
                {
                    m_outer = false;
                }
                else if (m_leftOuter && !m_masterMatched)
                {
                    // The slave scan ended without a match, so the same master row is offered once
                    // more as an outer row. The unit does not advance, and setting m_masterMatched
                    // prevents a second offer.
                    m_outer = true;
                    m_masterMatched = true;
                    return true;
                }
                return m_master.MoveToNextRow();
            }

            bool MoveToNextSlaveRow() override
            {
                return m_slave.MoveToNextRow();
            }

            // Prepares the slave scan for the current master row. Without clearing m_masterMatched
            // no outer row would come up, since loading a pair leaves it true.
            void StartSlaveScan() override
            {
                m_masterMatched = false;
                m_slave.m_position = SIZE_MAX;
            }

            void Close() override
            {
                ++m_closes;
            }

            void Open(std::int32_t /*in_cursorType*/) override
            {
                ++m_opens;
            }

            // Restarts the script at the first pair; the call counters run on.
            void Reset() override
            {
                m_next = 0;
            }

            std::vector<std::pair<std::vector<OptionalInt>, std::vector<OptionalInt>>> m_pairs;
            bool m_leftOuter;
            std::size_t m_next = 0;
            ListUnit m_master;
            ListUnit m_slave;
            bool m_outer = false;
            bool m_masterMatched = true;
            MemManagerAgent* m_agent = nullptr;
            std::uint64_t m_assigned = 0;
            int m_loads = 0;
            int m_opens = 0;
            int m_closes = 0;
        };

        /// The units' current values are equal (reads the algorithm's units directly).
        class UnitsEqual : public FixedBoolean
        {
        public:
            explicit UnitsEqual(ScriptedAlgorithm* in_algorithm) : FixedBoolean(ET_UNKNOWN), m_algorithm(in_algorithm)
            {
            }

            // A NULL on either side gives ET_UNKNOWN, so two NULLs do not match.
            ETBoolean Evaluate() override
            {
                const OptionalInt left = m_algorithm->m_master.m_rows.at(m_algorithm->m_master.m_position);
                const OptionalInt right = m_algorithm->m_slave.m_rows.at(m_algorithm->m_slave.m_position);
                if (!left || !right)
                {
                    return ET_UNKNOWN;
                }
                return (*left == *right) ? ET_TRUE : ET_FALSE;
            }

            ScriptedAlgorithm* m_algorithm;
        };

        // The join takes ownership of the algorithm; the raw pointer kept for checks is valid
        // while m_join lives. m_canceled is declared before m_join, so the flag whose address the
        // join receives is constructed first and destroyed after it.
        struct ConditionedJoinFixture
        {
            explicit ConditionedJoinFixture(ScriptedAlgorithm* in_algorithm, bool in_withCondition) :
                m_algorithm(in_algorithm),
                m_join(in_withCondition ? ETBooleanExprPtr(new UnitsEqual(in_algorithm)) : nullptr,
                       ETRelationalExprPtr(new TableRelation(1, {})), ETRelationalExprPtr(new TableRelation(1, {})),
                       std::unique_ptr<IJoinAlgorithm>(in_algorithm), &m_canceled)
            {
            }

            std::atomic<bool> m_canceled{false};
            ScriptedAlgorithm* m_algorithm;
            ETConditionedJoin m_join;
        };

        const ETRelationalExpr::Context FORWARD_ONLY{};

        TEST(ConditionedJoinTest, WithoutConditionReturnsEveryOfferedPair)
        {
            // The pairs give 2 x 3, 0 x 1 and 1 x 1 rows, seven in all; the empty master side in
            // the middle must not end the drain.
            ConditionedJoinFixture f(new ScriptedAlgorithm({{{1, 2}, {5, 6, 7}}, {{}, {9}}, {{3}, {8}}}), false);
            EXPECT_EQ(2u, f.m_join.GetChildCount());
            f.m_join.Open(FORWARD_ONLY);
            EXPECT_EQ((std::vector<IntRow>{{1, 5}, {1, 6}, {1, 7}, {2, 5}, {2, 6}, {2, 7}, {3, 8}}), Drain(f.m_join));
            // Every pair was released once it was done.
            EXPECT_EQ(4, f.m_algorithm->m_loads);
            EXPECT_EQ(3, f.m_algorithm->m_master.m_releases);
        }

        TEST(ConditionedJoinTest, ResidualConditionAndOuterRows)
        {
            // Master 1 matches slave row 1 and master 2 matches slave rows 0 and 2. The NULL
            // master compares as unknown throughout, so it comes back as an outer row.
            ConditionedJoinFixture f(new ScriptedAlgorithm({{{1, 2, std::nullopt}, {2, 1, 2}}}, true), true);
            EXPECT_EQ(3u, f.m_join.GetChildCount());
            f.m_join.Open(FORWARD_ONLY);
            EXPECT_EQ((std::vector<IntRow>{{1, 1}, {2, 2}, {2, 2}, {std::nullopt, std::nullopt}}), Drain(f.m_join));
            EXPECT_EQ((std::vector<bool>{true, true, true}), f.m_algorithm->m_slave.m_matched);
        }

        TEST(ConditionedJoinTest, RefusesWhatAForwardOnlyJoinCannotDo)
        {
            ConditionedJoinFixture f(new ScriptedAlgorithm({{{1}, {1}}}), false);
            ETRelationalExpr::Context scrollable;
            scrollable.m_cursorType = 1;
            // The refusal comes before the algorithm is opened, so m_opens stays 0 and the same
            // join can still be opened forward-only.
            EXPECT_THROW(f.m_join.Open(scrollable), SEInvalidArgumentException);
            EXPECT_EQ(0, f.m_algorithm->m_opens);
            EXPECT_FALSE(f.m_join.IsOpen());
            f.m_join.Open(FORWARD_ONLY);
            EXPECT_THROW(f.m_join.Move(ETMoveRequest{DSI::DSI_DIR_NEXT + 1, 0}), SEInvalidArgumentException);
            EXPECT_EQ(0u, f.m_join.GetBookmarkSize());
            EXPECT_THROW(f.m_join.GetBookmark(), SEInvalidOperationException);
            EXPECT_THROW(f.m_join.GotoBookmark(nullptr), SEInvalidOperationException);
            ETDataRequest request(IntegerType(), false);
            // The join is open but has not moved to a row, so there is nothing to read.
            EXPECT_THROW(f.m_join.RetrieveData(0, request), SEInvalidArgumentException);
            f.m_join.Close();
            EXPECT_EQ(1, f.m_algorithm->m_closes);
        }

        TEST(ConditionedJoinTest, CancelFailsTheNextUnitPairLoad)
        {
            ConditionedJoinFixture f(new ScriptedAlgorithm({{{1}, {1}}, {{2}, {2}}}), false);
            f.m_join.Open(FORWARD_ONLY);
            const ETMoveRequest next{DSI::DSI_DIR_NEXT, 0};
            ASSERT_TRUE(f.m_join.Move(next));
            // The first pair has one row on each side, so the next Move needs the second pair. The
            // flag is checked before that load, which is why m_loads stays at 1.
            f.m_canceled = true;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { f.m_join.Move(next); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Support::DIAG_OPER_CANCELED, failure.m_state);
            EXPECT_EQ("OperationCanceled", failure.m_keyOrText);
            EXPECT_EQ(1, f.m_algorithm->m_loads);
        }

        TEST(ConditionedJoinTest, MemoryFaceForwardsToTheAlgorithm)
        {
            ConditionedJoinFixture f(new ScriptedAlgorithm({}), false);
            MemConsumer& consumer = f.m_join;
            EXPECT_EQ(4096u, consumer.GetMemRequirement());
            EXPECT_EQ(500u, consumer.AssignMemory(1000));
            EXPECT_EQ(500u, f.m_algorithm->m_assigned);
            consumer.SetMemManagerAgent(nullptr);
            EXPECT_EQ(nullptr, f.m_algorithm->m_agent);
        }
    }
}
